#include "catalog/catalog_merge.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "catalog/catalog_format.h"
#include "catalog/disk_retry.h"
#include "catalog/entry_storage.h"
#include "catalog/rollback_journal.h"
#include "catalog/store_transaction.h"
#include "entries/keyword_dictionary.h"
#include "text/cp437.h"

namespace qlz {

bool IsOpenCatalogFile(const CatalogSession& session, const CatalogPath& chosen) {
  FileIdentity open;
  if (!session.file || session.file->Identity(open) != io::Ok) return false;
  IoResult opened = io::Ok;
  std::unique_ptr<File> file = session.files.Open(
      chosen.Dir.Str() + chosen.Name.Str() + chosen.Ext.Str(), OpenMode::Read, opened);
  FileIdentity other;
  return file && file->Identity(other) == io::Ok && other == open;
}

MergeOutcome MergeCatalogFile(CatalogSession& session, StoreEvents& events,
                              const CatalogPath& chosen, int batch) {
  MergeOutcome outcome;
  FileSystem& files = session.files;
  IoResult opened = io::Ok;
  std::unique_ptr<File> file =
      files.Open(chosen.Dir.Str() + chosen.Name.Str() + chosen.Ext.Str(), OpenMode::Read, opened);
  if (!file || opened != io::Ok) return outcome;
  // A program changing that file holds it exclusively; its records are not read meanwhile.
  if (const IoResult r = file->Lock(LockMode::Shared); r != io::Ok) {
    file->Close();
    if (r == io::LockViolation) outcome.stop = MergeStop::InUse;
    return outcome;
  }
  // A change of that file that a crash interrupted is left out, as the file's next
  // opening would put it back; the file itself is only read.
  JournalImage image;
  bool hot = false;
  RollbackJournal journal(files, file->Path());
  if (journal.ReadPending(image, hot) != io::Ok) {
    file->Close();
    return outcome;
  }
  if (hot) file = RolledBackView(std::move(file), std::move(image));
  std::uint8_t count_bytes[2] = {};
  std::uint64_t file_size = 0;
  if (file->Seek(kCatalogCountOffset) != io::Ok ||
      ReadWithRetry(events, *file, count_bytes, sizeof count_bytes) != io::Ok ||
      file->Size(file_size) != io::Ok) {
    file->Close();
    return outcome;
  }
  const int total = count_bytes[0] | (count_bytes[1] << 8);

  events.StartProgress(total, "file merge",
                       "Merging \"" + Utf8ToCp437(chosen.Name.Str() + chosen.Ext.Str()) + "\"...");
  // The adds of the batch open: their summaries, for the keywords once the batch holds.
  std::vector<const EntrySummary*> pending;
  // The keywords of the merged entries are counted batch by batch and reach the
  // dictionary in one go on every way out.
  KeywordBuild keywords(session.keywords);
  const auto write_batch = [&] {
    if (!InChange(session)) return true;
    if (EndChange(session, StoreRetryAsk(session, events)) != StoreOk) {
      pending.clear();
      return false;
    }
    outcome.merged += static_cast<int>(pending.size());
    // The dictionary gets the keywords as the catalog now holds them.
    for (const EntrySummary* summary : pending) keywords.AddList(summary->Keywords.View());
    pending.clear();
    return true;
  };
  const auto finish = [&](MergeStop stop) {
    // What was merged before the stop stays in the catalog.
    if (!write_batch()) {
      stop = MergeStop::StoreError;
      outcome.store_result = StoreWriteError;
    }
    keywords.Finish();
    events.EndProgress();
    file->Close();
    outcome.stop = stop;
    return outcome;
  };
  RetryingFileSource source(*file, events);
  RecordReader reader(source, kCatalogFirstRecord, file_size);
  if (!reader.HasBuffer()) return finish(MergeStop::NoMemory);
  for (int i = 1; i <= total; ++i) {
    if (!HasEntryMemory(session)) return finish(MergeStop::NoMemory);
    RecordInfo record;
    if (!reader.NextHeader(record)) {
      outcome.fault = reader.Fault();
      return finish(MergeStop::Damaged);
    }
    if (events.StepProgress(i)) return finish(MergeStop::Cancelled);
    EntryRecord entry;
    if (!reader.ReadBody(record) ||
        (record.payload != nullptr &&
         DecodeEntry(record.payload, record.header.PayloadLength, entry) != StoreOk)) {
      outcome.fault = reader.Fault();
      return finish(MergeStop::Damaged);
    }
    if (record.payload == nullptr) continue;  // a free record
    if (!InChange(session)) BeginChange(session);
    const StoreResult slot = AddEntry(session, events, entry);
    if (slot <= 0) {
      outcome.store_result = slot;
      return finish(MergeStop::StoreError);
    }
    pending.push_back(session.index.Slots[slot].Summary);
    if (static_cast<int>(pending.size()) >= batch && !write_batch()) {
      outcome.store_result = StoreWriteError;
      return finish(MergeStop::StoreError);
    }
  }
  return finish(MergeStop::Done);
}

}  // namespace qlz

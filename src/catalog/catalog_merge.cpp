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
  const std::string name = chosen.Dir.Str() + chosen.Name.Str() + chosen.Ext.Str();
  std::unique_ptr<File> file;
  std::string real;
  FileStatus status;
  // Opened, locked, and checked to be still the file the name leads to.
  for (int attempt = 1;; ++attempt) {
    if (files.RealPath(name, real) != io::Ok || files.Status(real, true, status) != io::Ok) {
      return outcome;
    }
    if (status.type != FileType::Regular) {
      outcome.stop = MergeStop::NotAFile;
      return outcome;
    }
    IoResult opened = io::Ok;
    file = files.Open(real, OpenMode::Read, opened);
    if (!file || opened != io::Ok) return outcome;
    // A program changing that file holds it exclusively; its records are not read
    // meanwhile.
    if (const IoResult r = file->Lock(LockMode::Shared); r != io::Ok) {
      file->Close();
      if (r == io::LockViolation) outcome.stop = MergeStop::InUse;
      return outcome;
    }
    FileIdentity locked;
    FileStatus now;
    if (file->Identity(locked) == io::Ok && files.Status(real, true, now) == io::Ok &&
        now.identity == locked && now.type == FileType::Regular) {
      status = now;
      break;
    }
    file->Close();
    if (attempt == 5) return outcome;
  }
  // A change of the source that a crash interrupted is left out, as the source's next
  // opening would roll it back: its records are then read from memory.
  std::vector<std::uint8_t> restored;
  const JournalFinding journal = InspectJournal(
      files, real, status,
      [&](std::vector<std::uint8_t>& out) -> IoResult {
        std::uint64_t size = 0;
        if (const IoResult r = file->Size(size); r != io::Ok) return r;
        if (size > kMaxCatalogFileSize) return IoResult{io::OtherError};
        out.assign(static_cast<std::size_t>(size), 0);
        if (const IoResult r = file->Seek(0); r != io::Ok) return r;
        return out.empty() ? io::Ok : ReadWithRetry(events, *file, out.data(), out.size());
      },
      restored);
  const bool in_memory = journal.state == JournalState::Hot;
  std::uint8_t count_bytes[2] = {};
  std::uint64_t file_size = 0;
  if (in_memory) {
    if (restored.size() < kCatalogFirstRecord) {
      file->Close();
      return outcome;
    }
    count_bytes[0] = restored[kCatalogCountOffset];
    count_bytes[1] = restored[kCatalogCountOffset + 1];
    file_size = restored.size();
  } else if (file->Seek(kCatalogCountOffset) != io::Ok ||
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
  RecordReader reader = in_memory
                            ? RecordReader(restored.data(), restored.size(), kCatalogFirstRecord)
                            : RecordReader(source, kCatalogFirstRecord, file_size);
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

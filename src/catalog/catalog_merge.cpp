#include "catalog/catalog_merge.h"

#include <cstdint>
#include <memory>
#include <string>

#include "catalog/catalog_format.h"
#include "catalog/disk_retry.h"
#include "catalog/entry_storage.h"
#include "entries/keyword_dictionary.h"
#include "text/cp437.h"

namespace qlz {

MergeOutcome MergeCatalogFile(CatalogSession& session, StoreEvents& events,
                              const CatalogPath& chosen) {
  MergeOutcome outcome;
  FileSystem& files = session.files;
  IoResult opened = io::Ok;
  std::unique_ptr<File> file =
      files.Open(chosen.Dir.Str() + chosen.Name.Str() + chosen.Ext.Str(), OpenMode::Read, opened);
  if (!file || opened != io::Ok) return outcome;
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
  // The keywords of the merged entries reach the dictionary in one go on every way out.
  KeywordBuild keywords(session.keywords);
  const auto finish = [&](MergeStop stop) {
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
    const StoreResult slot = AddEntry(session, events, entry);
    if (slot <= 0) {
      outcome.store_result = slot;
      return finish(MergeStop::StoreError);
    }
    ++outcome.merged;
    // The dictionary gets the keywords as the catalog now holds them.
    const EntrySummary* summary = session.index.Slots[slot].Summary;
    keywords.AddList(summary ? summary->Keywords.View() : entry.Field(KeywordsField).View());
  }
  return finish(MergeStop::Done);
}

}  // namespace qlz

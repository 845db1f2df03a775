#include "catalog/catalog_merge.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "catalog/catalog_format.h"
#include "catalog/disk_retry.h"
#include "catalog/entry_storage.h"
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

namespace {

// How one pass over the records of the file to merge ended.
struct PassEnd {
  int records = 0;  // records taken in, from the first
  MergeStop stop = MergeStop::Done;
  StoreResult store_result = StoreOk;
  RecordFault fault;
  bool write_failed = false;   // take failed: the change cannot be kept
  bool rest_appended = false;  // planning ended here: the later entries are all appended
};

// True when the index holds a free record.
bool HasFreeRecord(const CatalogIndex& index) {
  if (index.FreeSlotsKnown) return !index.FreeSlots.empty();
  for (int i = 1; i <= index.RecordCount; ++i) {
    if (index.Slots[i].Kind == kFreeRecordKind) return true;
  }
  return false;
}

// Adds the entries of the first `limit` records of file to the open change, one by one as
// AddEntry places them, handing the writes of each add to take and forgetting them. The
// records are counted on the events (which may cancel) and the reserve of memory is
// checked before each one, except when planning: then the pass ends as soon as the
// catalog has no free record left (rest_appended).
template <typename OpenReader>
PassEnd AddRecords(CatalogSession& s, StoreEvents& events, const OpenReader& open_reader, int limit,
                   bool planning, const std::function<IoResult(const CatalogChange&)>& take,
                   std::vector<const EntrySummary*>& added) {
  PassEnd end;
  RecordReader reader = open_reader();
  if (!reader.HasBuffer()) {
    end.stop = MergeStop::NoMemory;
    return end;
  }
  for (int i = 1; i <= limit; ++i, end.records = i - 1) {
    if (!planning && !HasEntryMemory(s)) {
      end.stop = MergeStop::NoMemory;
      return end;
    }
    RecordInfo record;
    if (!reader.NextHeader(record)) {
      end.fault = reader.Fault();
      end.stop = MergeStop::Damaged;
      return end;
    }
    if (!planning && events.StepProgress(i)) {
      end.stop = MergeStop::Cancelled;
      return end;
    }
    EntryRecord entry;
    if (!reader.ReadBody(record) ||
        (record.payload != nullptr &&
         DecodeEntry(record.payload, record.header.PayloadLength, entry) != StoreOk)) {
      end.fault = reader.Fault();
      end.stop = MergeStop::Damaged;
      return end;
    }
    if (record.payload == nullptr) continue;  // a free record
    const StoreResult slot = AddEntry(s, events, std::move(entry));
    if (slot <= 0) {
      end.stop = MergeStop::StoreError;
      end.store_result = slot;
      return end;
    }
    added.push_back(s.index.Slots[slot].Summary);
    CatalogChange& writes = PendingWrites(s);
    const IoResult r = take(writes);
    writes.Clear();
    if (r != io::Ok) {
      end.records = i;
      end.stop = MergeStop::StoreError;
      end.store_result = StoreWriteError;
      end.write_failed = true;
      return end;
    }
    if (planning && !HasFreeRecord(s.index)) {
      end.records = i;
      end.rest_appended = true;
      return end;
    }
  }
  end.records = limit;
  return end;
}

}  // namespace

MergeOutcome MergeCatalogFile(CatalogSession& session, StoreEvents& events,
                              const CatalogPath& chosen) {
  MergeOutcome outcome;
  FileSystem& files = session.files;
  if (!session.CatalogOpen || !session.file || !session.journal || InChange(session)) {
    return outcome;
  }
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
  std::uint8_t count_bytes[2] = {};
  std::uint64_t file_size = 0;
  std::uint64_t catalog_size = 0;
  if (file->Seek(kCatalogCountOffset) != io::Ok ||
      ReadWithRetry(events, *file, count_bytes, sizeof count_bytes) != io::Ok ||
      file->Size(file_size) != io::Ok || session.file->Size(catalog_size) != io::Ok) {
    file->Close();
    return outcome;
  }
  const int total = count_bytes[0] | (count_bytes[1] << 8);

  RetryingFileSource source(*file, events);
  // The records of the file from the first, for each pass.
  const auto open_reader = [&] { return RecordReader(source, kCatalogFirstRecord, file_size); };
  events.StartProgress(total, "file merge",
                       "Merging \"" + Utf8ToCp437(chosen.Name.Str() + chosen.Ext.Str()) + "\"...");
  const auto finish = [&](const PassEnd& end) {
    events.EndProgress();
    file->Close();
    outcome.stop = end.stop;
    outcome.store_result = end.store_result;
    outcome.fault = end.fault;
    return outcome;
  };

  // The whole merge is one change of the catalog. Its journal needs the original bytes
  // of what it writes over in the file as it stands, the free records it fills, and the
  // record count; the records appended past the end go again by cutting the file to its
  // old size. When the catalog has free records, a first pass places the entries as the
  // merge will (until none is left), keeping only which bytes get written over, and is
  // thrown away. Then the change is made for real, its writes streamed to the file as
  // they come, the journal made durable before the first of them.
  std::vector<JournalRegion> regions = {JournalRegion{kCatalogCountOffset, 2}};
  std::vector<const EntrySummary*> added;
  PassEnd plan;
  plan.records = total;
  bool planned = HasFreeRecord(session.index);
  if (planned) {
    BeginChange(session);
    plan = AddRecords(
        session, events, open_reader, total, true,
        [&](const CatalogChange& writes) {
          for (const CatalogChange::Piece& piece : writes.Pieces()) {
            if (piece.offset < catalog_size) {
              regions.push_back(JournalRegion{piece.offset, piece.Length()});
            }
          }
          return io::Ok;
        },
        added);
    AbandonChange(session);
    // From where no free record was left on, every entry is appended.
    if (plan.rest_appended) {
      planned = false;
      plan.records = total;
    }
  }

  const RetryAsk ask = StoreRetryAsk(session, events);
  for (;;) {
    added.clear();
    BeginChange(session);
    StreamedChange stream(*session.file, *session.journal, ask);
    bool begun = false;
    // No further than a first pass went: the journal covers exactly that much.
    PassEnd end = AddRecords(
        session, events, open_reader, plan.records, false,
        [&](const CatalogChange& change) {
          if (!begun) {
            if (const IoResult r = stream.Begin(regions); r != io::Ok) return r;
            begun = true;
          }
          return stream.Put(change);
        },
        added);
    if (planned && !end.write_failed && end.stop == MergeStop::Done) end = plan;
    if (!begun) {
      // Nothing was written: nothing was added, or the journal could not be made.
      AbandonChange(session);
      return finish(end);
    }
    // What was merged up to a stop (a cancel, a damaged record, a full catalog) is kept;
    // a change that cannot be written merges nothing.
    bool rewrite = false;
    IoResult r = io::OtherError;
    if (!end.write_failed) {
      CatalogChange count;
      PutRecordCount(count, session.index.RecordCount);
      r = stream.Put(count);
      if (r == io::Ok) r = stream.Commit(rewrite);
    }
    if (r != io::Ok) {
      stream.RollBack();
      AbandonChange(session);
      if (rewrite) continue;
      PassEnd failed;
      failed.stop = MergeStop::StoreError;
      failed.store_result = StoreWriteError;
      return finish(failed);
    }
    SettleChange(session);
    outcome.merged = static_cast<int>(added.size());
    // The dictionary gets the keywords as the catalog now holds them.
    KeywordBuild keywords(session.keywords);
    for (const EntrySummary* summary : added) keywords.AddList(summary->Keywords.View());
    keywords.Finish();
    return finish(end);
  }
}

}  // namespace qlz

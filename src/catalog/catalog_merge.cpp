#include "catalog/catalog_merge.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "catalog/catalog_format.h"
#include "catalog/catalog_index.h"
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

namespace {

// How one pass over the records of the file to merge ended.
struct PassEnd {
  int records = 0;  // records taken in, from the first
  MergeStop stop = MergeStop::Done;
  StoreResult store_result = StoreOk;
  RecordFault fault;
  bool write_failed = false;  // take failed: the change cannot be kept
};

// Adds the entries of the first `limit` records of file to the open change, one by one as
// AddEntry places them, handing the writes of each add to take and forgetting them. The
// records are counted on the events (which may cancel) and the reserve of memory is
// checked before each one, except when planning. stored_as keeps, from the first pass for
// the next, the length of each record's entry when it goes in as it is stored (0: encoded
// anew).
template <typename OpenReader>
PassEnd AddRecords(CatalogSession& s, StoreEvents& events, const OpenReader& open_reader, int limit,
                   bool planning, const std::function<IoResult(const CatalogChange&)>& take,
                   std::vector<const EntrySummary*>& added, std::vector<std::uint16_t>& stored_as) {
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
    if (!reader.ReadBody(record)) {
      end.fault = reader.Fault();
      end.stop = MergeStop::Damaged;
      return end;
    }
    const auto known = static_cast<std::size_t>(i) <= stored_as.size();
    if (!known) stored_as.push_back(0);
    if (record.payload == nullptr) continue;  // a free record
    // An entry stored as this program stores it goes in as it is; any other is decoded
    // and stored anew. A later pass takes the first one's finding for a record whose
    // encoding still ends there.
    std::size_t n = stored_as[static_cast<std::size_t>(i - 1)];
    if (!known) {
      n = CanonicalEncodingLength(record.payload, record.header.PayloadLength);
      stored_as.back() = static_cast<std::uint16_t>(n);
    } else if (n != 0 && EncodedLength(record.payload, record.header.PayloadLength) != n) {
      n = CanonicalEncodingLength(record.payload, record.header.PayloadLength);
    }
    StoreResult slot = StoreOk;
    if (n != 0) {
      slot = AddEncodedEntry(s, events, std::span(record.payload, n));
    } else {
      EntryRecord entry;
      if (DecodeEntry(record.payload, record.header.PayloadLength, entry) != StoreOk) {
        end.fault = reader.Fault();
        end.stop = MergeStop::Damaged;
        return end;
      }
      slot = AddEntry(s, events, std::move(entry));
    }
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
  std::uint64_t catalog_size = 0;
  if (session.file->Size(catalog_size) != io::Ok) {
    file->Close();
    return outcome;
  }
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

  RetryingFileSource source(*file, events);
  // The records of the file from the first, for each pass.
  const auto open_reader = [&] {
    return in_memory ? RecordReader(restored.data(), restored.size(), kCatalogFirstRecord)
                     : RecordReader(source, kCatalogFirstRecord, file_size);
  };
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

  // The whole merge is one change of the catalog. Its journal is written by a pass that
  // places every entry as the merge will and hands the journal, one add at a time, the
  // regions of the file as it stands that get written over (the free records filled, and
  // the record count) and the bytes the change writes, the bytes of every record count
  // it can end with among them (a cancel keeps what was merged so far); the journal holds
  // what appends past the end only as checksums. The change is then made for real, its
  // writes streamed to the file as they come, no further than that pass went.
  PassEnd plan;
  std::vector<const EntrySummary*> added;
  std::vector<std::uint16_t> stored_as;
  const JournalProducer produce = [&](JournalWriter& to_journal) -> IoResult {
    to_journal.Overwrites(JournalRegion{kCatalogCountOffset, 2});
    IoResult written = io::Ok;
    std::vector<const EntrySummary*> planned;
    bool count_bytes_seen[2][256] = {};
    BeginChange(session);
    plan = AddRecords(
        session, events, open_reader, total, true,
        [&](const CatalogChange& writes) {
          for (const CatalogChange::Piece& piece : writes.Pieces()) {
            if (piece.offset < catalog_size) {
              to_journal.Overwrites(JournalRegion{piece.offset, piece.Length()});
            }
            written =
                to_journal.Written(piece.offset, piece.bytes.empty() ? nullptr : piece.bytes.data(),
                                   static_cast<std::size_t>(piece.Length()));
            if (written != io::Ok) return written;
          }
          // The journal tells a torn catalog by the bytes each place may hold: a count
          // goes to it only when it brings a byte not yet among them.
          const std::uint16_t records = session.index.RecordCount;
          const std::uint8_t count[2] = {static_cast<std::uint8_t>(records & 0xFF),
                                         static_cast<std::uint8_t>(records >> 8)};
          if (!count_bytes_seen[0][count[0]] || !count_bytes_seen[1][count[1]]) {
            count_bytes_seen[0][count[0]] = count_bytes_seen[1][count[1]] = true;
            written = to_journal.Written(kCatalogCountOffset, count, sizeof count);
          }
          return written;
        },
        planned, stored_as);
    AbandonChange(session);
    return written;
  };

  const RetryAsk ask = StoreRetryAsk(session, events);
  // A write-protected catalog meets the write-protect condition before the merge writes
  // anything (lifting it reopens the file the stream writes to); given up, the merge
  // merges nothing.
  struct Counted final : JournalWriter {
    IoResult Written(std::uint64_t, const std::uint8_t*, std::size_t) override {
      ++writes;
      return io::Ok;
    }
    void Overwrites(JournalRegion) override {}
    int writes = 0;
  };
  Counted counted;
  if (session.write_protection != WriteProtection::None && produce(counted) == io::Ok &&
      counted.writes > 0 && !RemoveWriteProtection(session, ask)) {
    PassEnd refused;
    refused.stop = MergeStop::StoreError;
    refused.store_result = StoreWriteError;
    return finish(refused);
  }
  for (;;) {
    added.clear();
    StreamedChange stream(*session.file, *session.journal, ask);
    // The journal's pass makes and abandons a change of its own: it goes first.
    if (stream.Begin(produce) != io::Ok) {
      // The journal could not be made: nothing was written.
      PassEnd failed;
      failed.stop = MergeStop::StoreError;
      failed.store_result = StoreWriteError;
      return finish(failed);
    }
    BeginChange(session);
    // No further than the journal's pass went: the journal covers exactly that much.
    PassEnd end = AddRecords(
        session, events, open_reader, plan.records, false,
        [&](const CatalogChange& change) { return stream.Put(change); }, added, stored_as);
    if (!end.write_failed && end.stop == MergeStop::Done) end = plan;
    if (added.empty()) {
      // Nothing was written to the catalog: the journal only ends.
      session.journal->Invalidate();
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
    for (const EntrySummary* summary : added) {
      keywords.AddStoredList(summary->Keywords.Stored(), summary->Keywords.StoredSize());
    }
    keywords.Finish();
    return finish(end);
  }
}

}  // namespace qlz

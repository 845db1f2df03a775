/*
 * Keeps a snapshot of the catalog index while operations change it in memory, then either commits
 * their gathered writes together or puts the snapshot back. The state lives in the session's
 * pending transaction, whose depth counter lets changes nest: the first BeginChange takes the
 * snapshot, and the EndChange that finds no outer level open does the writing. Summaries made or
 * dropped in between are noted, so that the end can release the set that the outcome leaves
 * unused.
 */
#include "catalog/store_transaction.h"

#include <algorithm>

#include "catalog/catalog_format.h"
#include "catalog/catalog_index.h"
#include "catalog/disk_retry.h"

namespace qlz {
namespace {

void Reset(StoreTransaction& t) {
  t = StoreTransaction{};
}

// The index as it was at BeginChange; the summaries made since are given back.
void Restore(CatalogSession& s) {
  StoreTransaction& t = s.pending;
  CatalogIndex& index = s.index;
  // Slots past the saved count must be emptied too: with 10 records saved and 12 now, slots 1 to
  // 12 are cleared and 1 to 10 copied back.
  const int top = std::max<int>(index.RecordCount, t.saved_count);
  std::fill(index.Slots + 1, index.Slots + top + 1, IndexSlot{});
  std::copy(t.saved_slots.begin(), t.saved_slots.end(), index.Slots + 1);
  index.RecordCount = t.saved_count;
  index.EntryCount = t.saved_entries;
  index.FreeSlotsKnown = false;
  for (int i = 1; i <= index.RecordCount; ++i) {
    if (index.Slots[i].Summary != nullptr)
      index.Slots[i].Summary->Slot = static_cast<std::uint16_t>(i);
  }
  s.HeaderDirty = t.saved_dirty;
  // Released once no slot refers to them. The dropped summaries are kept, because the restored
  // slots point to them again.
  for (EntrySummary* summary : t.added) s.summaries->Release(summary);
  Reset(t);
}

}  // namespace

RetryAsk StoreRetryAsk(StoreEvents& events, std::string path) {
  // The count lives in the closure, so a newly made RetryAsk starts again at attempt 1. events is
  // held by reference and must outlive it.
  return [&events, path = std::move(path), attempt = 0](IoResult r, bool writing) mutable {
    if (!(writing ? RetriedOnWrite(r) : RetriedOnRead(r))) return false;
    return events.RetryDeviceError(r, writing, path, ++attempt);
  };
}

RetryAsk StoreRetryAsk(CatalogSession& s, StoreEvents& events) {
  return StoreRetryAsk(events, s.path.Dir.Str() + s.path.Name.Str() + s.path.Ext.Str());
}

void BeginChange(CatalogSession& s) {
  StoreTransaction& t = s.pending;
  if (t.depth++ > 0) return;
  const CatalogIndex& index = s.index;
  t.saved_slots.assign(index.Slots + 1, index.Slots + 1 + index.RecordCount);
  t.saved_count = index.RecordCount;
  t.saved_entries = index.EntryCount;
  t.saved_dirty = s.HeaderDirty;
}

StoreResult EndChange(CatalogSession& s, const RetryAsk& ask) {
  StoreTransaction& t = s.pending;
  if (t.depth > 1) {
    --t.depth;
    return StoreOk;
  }
  // Every change writes the record count with it.
  PutRecordCount(t.change, s.index.RecordCount);
  // This value stands when the file or the journal is not there, so that case too restores the
  // index and gives StoreWriteError.
  IoResult r = io::FileNotOpen;
  // A write-protected catalog meets the write-protect condition before its first write.
  if (!RemoveWriteProtection(s, ask)) {
    r = io::WriteProtected;
  } else if (s.file && s.journal) {
    r = ApplyChange(*s.file, *s.journal, t.change, ask);
  }
  if (r != io::Ok) {
    Restore(s);
    return StoreWriteError;
  }
  for (EntrySummary* summary : t.dropped) s.summaries->Release(summary);
  s.HeaderDirty = false;
  Reset(t);
  return StoreOk;
}

StoreResult EndChange(CatalogSession& s, StoreEvents& events) {
  if (s.pending.depth > 1) return EndChange(s, RetryAsk());
  return EndChange(s, StoreRetryAsk(s, events));
}

void SettleChange(CatalogSession& s) {
  StoreTransaction& t = s.pending;
  for (EntrySummary* summary : t.dropped) s.summaries->Release(summary);
  s.HeaderDirty = false;
  Reset(t);
}

void AbandonChange(CatalogSession& s) {
  // Restore sets the depth to 0, which closes the outer levels as well; they must not call
  // EndChange for this change afterwards.
  if (s.pending.depth > 0) Restore(s);
}

bool InChange(const CatalogSession& s) {
  return s.pending.depth > 0;
}

void NoteNewSummary(CatalogSession& s, EntrySummary* summary) {
  s.pending.added.push_back(summary);
}

void NoteDroppedSummary(CatalogSession& s, EntrySummary* summary) {
  // A summary made in this change and dropped in it again goes with the change either way.
  std::vector<EntrySummary*>& added = s.pending.added;
  if (const auto it = std::find(added.begin(), added.end(), summary); it != added.end()) {
    added.erase(it);
    s.summaries->Release(summary);
    return;
  }
  s.pending.dropped.push_back(summary);
}

CatalogChange& PendingWrites(CatalogSession& s) {
  return s.pending.change;
}

void PutRecordCount(CatalogChange& change, std::uint16_t count) {
  // Low byte first: a count of 300 is written as 44, then 1.
  const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(count & 0xFF),
                                 static_cast<std::uint8_t>(count >> 8)};
  change.Write(kCatalogCountOffset, bytes, sizeof bytes);
}

// The length stored is the slot's less 3, so 100 gives 97. RecordLength must not be below
// kCatalogRecordHeaderSize, or the length of the zero run would wrap.
void PutFreeRecord(CatalogChange& change, const IndexSlot& slot) {
  std::uint8_t raw[kCatalogRecordHeaderSize];
  WriteRecordHeader(
      RecordHeader{static_cast<std::uint16_t>(slot.RecordLength - 3u), kFreeRecordKind}, raw);
  change.Write(slot.FilePosition, raw, sizeof raw);
  change.WriteZeros(std::uint64_t{slot.FilePosition} + kCatalogRecordHeaderSize,
                    slot.RecordLength - kCatalogRecordHeaderSize);
}

}  // namespace qlz

#include "catalog/entry_storage.h"

#include <algorithm>

#include "catalog/catalog_format.h"
#include "catalog/catalog_index.h"
#include "catalog/disk_retry.h"
#include "catalog/record_reader.h"

namespace qlz {
namespace {

// Adding keeps this much memory back.
constexpr std::size_t kAddReserve = 3197;
// A free record split off must be able to hold a record header and a little more.
constexpr int kMinRest = 5;

bool ValidEntrySlot(const CatalogIndex& index, int slot) {
  return slot >= 1 && slot <= index.RecordCount && index.Slots[slot].Kind == kEntryRecordKind &&
         index.Slots[slot].Summary != nullptr;
}

// The summary of the entry as it was encoded (trailing blanks gone).
EntrySummary* BuildSummary(CatalogSession& s, const std::uint8_t* payload, std::size_t length) {
  EntrySummary* summary = s.summaries->Allocate();
  if (summary != nullptr) ReadSummaryFields(payload, length, *summary);
  return summary;
}

// Writes the record (header and payload, `needed` bytes) at position.
bool WriteRecordAt(CatalogSession& s, StoreEvents& events, std::uint32_t position,
                   const std::uint8_t* data, std::size_t needed) {
  return s.file->Seek(position) == io::Ok &&
         WriteWithRetry(events, *s.file, data, needed) == io::Ok;
}

StoreResult FillFreeRecord(CatalogSession& s, StoreEvents& events, int slot, std::uint8_t* record,
                           std::uint16_t needed) {
  CatalogIndex& index = s.index;
  const IndexSlot old = index.Slots[slot];
  int rest = old.RecordLength - needed;
  std::uint16_t length = needed;
  if (rest >= kMinRest) {
    if (index.RecordCount >= kMaxRecords) return StoreCatalogFull;
  } else {
    // The few bytes left over stay inside the entry record as slack.
    length = old.RecordLength;
    rest = 0;
    WriteRecordHeader(RecordHeader{static_cast<std::uint16_t>(length - 3u), kEntryRecordKind},
                      record);
  }
  const IndexSlot remainder{old.FilePosition + needed, static_cast<std::uint16_t>(rest), nullptr,
                            kFreeRecordKind};
  if (rest > 0) {
    if (const StoreResult r = WriteFreeRecord(s, events, remainder); r != StoreOk) return r;
  }
  EntrySummary* summary = BuildSummary(s, record + 3, needed - 3u);
  if (summary == nullptr) return StoreNoMemory;
  if (!WriteRecordAt(s, events, old.FilePosition, record, needed)) {
    // Put the free record back whole, so the catalog stands as before.
    WriteFreeRecord(s, events, old);
    s.summaries->Release(summary);
    return StoreWriteError;
  }
  index.Slots[slot] = IndexSlot{old.FilePosition, length, summary, kEntryRecordKind};
  ++index.EntryCount;
  if (rest > 0) {
    IndexSlot* slots = index.Slots;
    std::copy_backward(slots + slot + 1, slots + index.RecordCount + 1,
                       slots + index.RecordCount + 2);
    slots[slot + 1] = remainder;
    ++index.RecordCount;
  }
  return CommitCatalog(s, events);
}

StoreResult AppendRecord(CatalogSession& s, StoreEvents& events, const std::uint8_t* record,
                         std::uint16_t needed) {
  CatalogIndex& index = s.index;
  const int slot = index.RecordCount + 1;
  EntrySummary* summary = BuildSummary(s, record + 3, needed - 3u);
  if (summary == nullptr) return StoreNoMemory;
  const IndexSlot& last = index.Slots[slot - 1];
  const std::uint32_t position =
      slot == 1 ? kCatalogFirstRecord : last.FilePosition + last.RecordLength;
  if (!WriteRecordAt(s, events, position, record, needed)) {
    s.summaries->Release(summary);
    return StoreWriteError;
  }
  index.Slots[slot] = IndexSlot{position, needed, summary, kEntryRecordKind};
  ++index.EntryCount;
  ++index.RecordCount;
  return CommitCatalog(s, events);
}

// Joins below the load bound, so a joined record is at most 32767 bytes.
bool CanMergeFree(const CatalogIndex& index, int a) {
  return a < index.RecordCount && index.Slots[a].Kind == kFreeRecordKind &&
         index.Slots[a + 1].Kind == kFreeRecordKind &&
         index.Slots[a].RecordLength + index.Slots[a + 1].RecordLength < 32768;
}

void MergeFree(CatalogIndex& index, int a) {
  IndexSlot* slots = index.Slots;
  slots[a].RecordLength =
      static_cast<std::uint16_t>(slots[a].RecordLength + slots[a + 1].RecordLength);
  std::copy(slots + a + 2, slots + index.RecordCount + 1, slots + a + 1);
  slots[index.RecordCount] = IndexSlot{};
  --index.RecordCount;
}

// Walks the record headers of the file from offset 120 to `end` and counts them; false
// when they do not form an unbroken stream that ends exactly there. Bytes after `end` (left
// by a failed cut or a partly written append) belong to no record and are not counted.
bool CountRecordsOnDisk(CatalogSession& s, StoreEvents& events, std::uint64_t end,
                        std::uint16_t& count) {
  RetryingFileSource source(*s.file, events);
  RecordReader reader(source, kCatalogFirstRecord, end);
  if (!reader.HasBuffer()) return false;
  std::uint32_t found = 0;
  while (!reader.AtEnd()) {
    RecordInfo record;
    if (!reader.NextHeader(record) || !reader.SkipBody(record)) return false;
    if (++found > 0xFFFF) return false;
  }
  count = static_cast<std::uint16_t>(found);
  return true;
}

// A free record could not be written while deleting: the index already shows the joined
// records, and the file holds either the old records or the new one. Committing the
// count of the index could then hide records at the end of the file, which a later add
// would overwrite. The count is set to what the file holds as it stands, and the catalog
// is closed without any further commit, so that the next load reads the file as it is.
// Joins keep the extent of the records, so the index still knows where the last one ends.
void AbandonAfterFailedDelete(CatalogSession& s, StoreEvents& events) {
  s.HeaderDirty = false;
  const IndexSlot& last = s.index.Slots[s.index.RecordCount];
  const std::uint64_t end = std::uint64_t{last.FilePosition} + last.RecordLength;
  std::uint16_t on_disk = 0;
  if (CountRecordsOnDisk(s, events, end, on_disk)) {
    std::uint8_t bytes[2] = {static_cast<std::uint8_t>(on_disk & 0xFF),
                             static_cast<std::uint8_t>(on_disk >> 8)};
    if (s.file->Seek(kCatalogCountOffset) == io::Ok &&
        WriteWithRetry(events, *s.file, bytes, sizeof bytes) == io::Ok) {
      s.file->Sync();
    }
  }
  ClearCatalog(s, events);
}

}  // namespace

StoreResult AddEntry(CatalogSession& s, StoreEvents& events, EntryRecord entry) {
  if (!s.CatalogOpen || !s.file) return StoreWriteError;
  std::uint8_t record[kEncodeBufferSize];
  const int payload = EncodeEntry(entry, record + kCatalogRecordHeaderSize);
  const auto needed = static_cast<std::uint16_t>(payload + 3);
  WriteRecordHeader(RecordHeader{static_cast<std::uint16_t>(payload), kEntryRecordKind}, record);

  CatalogIndex& index = s.index;
  int chosen = 0;
  for (int i = 1; i <= index.RecordCount; ++i) {
    if (index.Slots[i].Kind == kFreeRecordKind && index.Slots[i].RecordLength >= needed) {
      chosen = i;
      break;
    }
  }
  if (chosen == 0) {
    if (index.RecordCount >= kMaxRecords) return StoreCatalogFull;
    // Unknown free space (negative) counts as a full disk.
    if (!(needed < s.files.SpaceOf(s.path.Dir.View()).free)) return StoreDiskFull;
    chosen = index.RecordCount + 1;
  }
  s.HeaderDirty = true;
  const StoreResult r = index.Slots[chosen].Kind == kFreeRecordKind
                            ? FillFreeRecord(s, events, chosen, record, needed)
                            : AppendRecord(s, events, record, needed);
  return r == StoreOk ? static_cast<StoreResult>(chosen) : r;
}

StoreResult DeleteEntry(CatalogSession& s, StoreEvents& events, int& slot) {
  CatalogIndex& index = s.index;
  if (!s.CatalogOpen || !s.file || !ValidEntrySlot(index, slot)) return StoreWriteError;
  s.HeaderDirty = true;
  IndexSlot& gone = index.Slots[slot];
  s.summaries->Release(gone.Summary);
  gone.Summary = nullptr;
  gone.Kind = kFreeRecordKind;
  --index.EntryCount;
  if (slot > 1 && CanMergeFree(index, slot - 1)) {
    MergeFree(index, slot - 1);
    --slot;
  }
  if (CanMergeFree(index, slot)) MergeFree(index, slot);

  if (slot < index.RecordCount) {
    // The lowered count reaches the file with the next commit.
    if (WriteFreeRecord(s, events, index.Slots[slot]) != StoreOk) {
      AbandonAfterFailedDelete(s, events);
      return StoreWriteError;
    }
    return StoreOk;
  }
  const std::uint32_t end = index.Slots[slot].FilePosition;
  index.Slots[slot] = IndexSlot{};
  --index.RecordCount;
  // A failed cut leaves only deleted and free bytes past the new end; they are never read
  // and the next append writes over them.
  if (s.file->Truncate(end) != io::Ok) return StoreWriteError;
  return CommitCatalog(s, events);
}

StoreResult ReadEntry(CatalogSession& s, StoreEvents& events, int slot, EntryRecord& entry) {
  const CatalogIndex& index = s.index;
  if (!s.file || slot < 1 || slot > index.RecordCount ||
      index.Slots[slot].Kind != kEntryRecordKind) {
    return StoreReadError;
  }
  const IndexSlot& at = index.Slots[slot];
  if (at.RecordLength < kCatalogRecordHeaderSize + kMinEncodedEntry ||
      at.RecordLength > kMaxEntryRecord) {
    return StoreReadError;
  }
  std::uint8_t record[kMaxEntryRecord];
  if (s.file->Seek(at.FilePosition) != io::Ok ||
      ReadWithRetry(events, *s.file, record, at.RecordLength) != io::Ok) {
    return StoreReadError;
  }
  if (DecodeEntry(record + kCatalogRecordHeaderSize, at.RecordLength - kCatalogRecordHeaderSize,
                  entry) != StoreOk) {
    return StoreReadError;
  }
  return StoreOk;
}

bool HasEntryMemory(const CatalogSession& s) {
  return !s.largest_free_block || s.largest_free_block() > kAddReserve;
}

}  // namespace qlz

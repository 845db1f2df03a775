/*
 * Places, removes, rewrites and reads the entries of the open catalog. A change edits the index at
 * once, between BeginChange and EndChange, while its bytes are only queued in PendingWrites;
 * changes nest, which lets ReplaceEntry run a delete and an add as one. An add fills the first
 * free record long enough or goes past the last record, and a delete joins the freed space with
 * its free neighbours. Reading goes record by record through ReadEntry, or through EntryReader,
 * which holds a block of the file and falls back to ReadEntry; ListedEntries uses that block to
 * fetch a whole list in file order.
 */
#include "catalog/entry_storage.h"

#include <algorithm>
#include <new>
#include <vector>

#include "catalog/catalog_format.h"
#include "catalog/catalog_index.h"
#include "catalog/disk_retry.h"
#include "catalog/store_transaction.h"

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

// Joins below the load bound, so a joined record is at most 32767 bytes.
bool CanMergeFree(const CatalogIndex& index, int a) {
  // The first test makes sure that slot a + 1 is in use. Free records of 20000 and 12767 bytes
  // join to 32767; with 12768 they stay apart.
  return a < index.RecordCount && index.Slots[a].Kind == kFreeRecordKind &&
         index.Slots[a + 1].Kind == kFreeRecordKind &&
         index.Slots[a].RecordLength + index.Slots[a + 1].RecordLength < 32768;
}

// The free list after slots from `from` on moved by delta.
void ShiftFreeList(CatalogIndex& index, int from, int delta) {
  // Adding the same delta to every number from the first one not below from keeps the list
  // ascending: 3, 7, 9 with from 7 and delta 1 becomes 3, 8, 10. A shift by -1 needs from - 1 to
  // be off the list already, or two items would name one slot.
  if (!index.FreeSlotsKnown) return;
  std::vector<std::uint16_t>& list = index.FreeSlots;
  for (auto it = std::lower_bound(list.begin(), list.end(), from); it != list.end(); ++it) {
    *it = static_cast<std::uint16_t>(*it + delta);
  }
}

void AddToFreeList(CatalogIndex& index, int slot) {
  if (!index.FreeSlotsKnown) return;
  std::vector<std::uint16_t>& list = index.FreeSlots;
  // Inserted in its sorted place, because the binary searches and the first fit depend on
  // ascending order.
  list.insert(std::lower_bound(list.begin(), list.end(), slot), static_cast<std::uint16_t>(slot));
}

void DropFromFreeList(CatalogIndex& index, int slot) {
  if (!index.FreeSlotsKnown) return;
  std::vector<std::uint16_t>& list = index.FreeSlots;
  const auto it = std::lower_bound(list.begin(), list.end(), slot);
  // For a slot that is not listed, lower_bound yields the next higher one, which must stay.
  if (it != list.end() && *it == slot) list.erase(it);
}

// The slot numbers the summaries of slots from..to carry, after those slots moved.
void RenumberSummaries(CatalogIndex& index, int from, int to) {
  for (int i = from; i <= to; ++i) {
    if (index.Slots[i].Summary != nullptr)
      index.Slots[i].Summary->Slot = static_cast<std::uint16_t>(i);
  }
}

// Joins free slot a + 1 into a, whose file position stays the start of the joined extent;
// CanMergeFree must have agreed. With 8 records and a = 4, slots 6 to 8 move to 5 to 7, slot 8 is
// cleared and the count becomes 7.
void MergeFree(CatalogIndex& index, int a) {
  IndexSlot* slots = index.Slots;
  slots[a].RecordLength =
      static_cast<std::uint16_t>(slots[a].RecordLength + slots[a + 1].RecordLength);
  std::copy(slots + a + 2, slots + index.RecordCount + 1, slots + a + 1);
  slots[index.RecordCount] = IndexSlot{};
  --index.RecordCount;
  RenumberSummaries(index, a + 1, index.RecordCount);
  // The swallowed slot leaves the list before the later ones move down, as ShiftFreeList requires.
  DropFromFreeList(index, a + 1);
  ShiftFreeList(index, a + 2, -1);
}

// The first free slot of at least needed bytes, 0 when there is none: a walk over the
// free slots only, the list built first when a change that moved slots dropped it.
int FirstFit(CatalogIndex& index, std::uint16_t needed) {
  if (!index.FreeSlotsKnown) {
    index.FreeSlots.clear();
    for (int i = 1; i <= index.RecordCount; ++i) {
      if (index.Slots[i].Kind == kFreeRecordKind) {
        index.FreeSlots.push_back(static_cast<std::uint16_t>(i));
      }
    }
    index.FreeSlotsKnown = true;
  }
  for (const std::uint16_t i : index.FreeSlots) {
    // The earliest fit wins, not the tightest: with free records of 400 and 120 bytes in that
    // order, a need of 100 takes the one of 400.
    if (index.Slots[i].RecordLength >= needed) return i;
  }
  return 0;
}

// Whether needed more bytes fit on the catalog's drive. Inside a change the drive is
// asked once, and what the change appends is counted off that answer.
bool HasDiskRoom(CatalogSession& s, std::uint16_t needed) {
  // The comparison below is strict: with 300 bytes left, a record of 300 is refused, while one of
  // 299 fits.
  StoreTransaction& t = s.pending;
  if (t.depth == 0 || !t.space_known) {
    t.space_left = s.files.SpaceOf(s.path.Dir.View()).free;
    t.space_known = t.depth > 0;
  }
  // Unknown free space (negative) counts as a full disk.
  if (!(needed < t.space_left)) return false;
  if (t.depth > 0) t.space_left -= needed;
  return true;
}

}  // namespace

// Encodes the entry on the stack and leaves the placing to AddEncodedEntry, so decoded entries and
// ready-made bytes take the same path.
StoreResult AddEntry(CatalogSession& s, StoreEvents& events, EntryRecord entry) {
  if (!s.CatalogOpen || !s.file) return StoreWriteError;
  std::uint8_t payload[kMaxEncodedEntry];
  const int length = EncodeEntry(entry, payload);
  return AddEncodedEntry(s, events, std::span(payload, static_cast<std::size_t>(length)));
}

// Returns the slot the entry went to, 1 or higher; callers take a result of 0 or less as a
// failure. Every refusal up to the summary's allocation comes before BeginChange, so it alters no
// slot and queues no write.
StoreResult AddEncodedEntry(CatalogSession& s, StoreEvents& events,
                            std::span<const std::uint8_t> encoded) {
  if (!s.CatalogOpen || !s.file) return StoreWriteError;
  if (encoded.size() < kMinEncodedEntry || encoded.size() > kMaxEncodedEntry)
    return StoreWriteError;
  std::uint8_t record[kEncodeBufferSize];
  std::copy(encoded.begin(), encoded.end(), record + kCatalogRecordHeaderSize);
  const auto payload = static_cast<int>(encoded.size());
  // The 3 is the record header: a payload of 100 bytes needs 103 in the file.
  const auto needed = static_cast<std::uint16_t>(payload + 3);
  WriteRecordHeader(RecordHeader{static_cast<std::uint16_t>(payload), kEntryRecordKind}, record);

  CatalogIndex& index = s.index;
  int chosen = FirstFit(index, needed);
  if (chosen == 0) {
    if (index.RecordCount >= kMaxRecords) return StoreCatalogFull;
    // Asked only for an append, as filling a free record does not lengthen the file.
    if (!HasDiskRoom(s, needed)) return StoreDiskFull;
    chosen = index.RecordCount + 1;
  }
  // For an append this slot lies above RecordCount and must be zero: its kind is then not free,
  // and fill comes out false.
  const IndexSlot old = index.Slots[chosen];
  const bool fill = old.Kind == kFreeRecordKind;
  // An entry needing 103 bytes leaves 7 of a free record of 110, which become a free record of
  // their own. Of one of 107 it leaves 4, less than kMinRest, so the entry record takes all 107
  // and its header gives a payload of 104.
  int rest = fill ? old.RecordLength - needed : 0;
  std::uint16_t length = needed;
  if (fill && rest < kMinRest) {
    // The few bytes left over stay inside the entry record as slack.
    length = old.RecordLength;
    rest = 0;
    WriteRecordHeader(RecordHeader{static_cast<std::uint16_t>(length - 3u), kEntryRecordKind},
                      record);
  }
  // Splitting adds a record, so a full index refuses it even though the entry itself would fit; a
  // fill without a remainder still goes through.
  if (rest > 0 && index.RecordCount >= kMaxRecords) return StoreCatalogFull;
  EntrySummary* summary = BuildSummary(s, record + 3, needed - 3u);
  if (summary == nullptr) return StoreNoMemory;

  // From here on nothing can fail before the writes; they go out at the end of the change.
  BeginChange(s);
  NoteNewSummary(s, summary);
  s.HeaderDirty = true;
  CatalogChange& writes = PendingWrites(s);
  if (fill) {
    const IndexSlot remainder{old.FilePosition + needed, static_cast<std::uint16_t>(rest), nullptr,
                              kFreeRecordKind};
    if (rest > 0) PutFreeRecord(writes, remainder);
    // Only the needed bytes are written, even when the header covers slack after them.
    writes.Write(old.FilePosition, record, needed);
    index.Slots[chosen] = IndexSlot{old.FilePosition, length, summary, kEntryRecordKind};
    if (rest > 0) {
      IndexSlot* slots = index.Slots;
      // The ranges overlap and move up, so the copy runs from the end; running forward it would
      // overwrite slots not yet moved. The check of RecordCount above keeps the last target inside
      // the array.
      std::copy_backward(slots + chosen + 1, slots + index.RecordCount + 1,
                         slots + index.RecordCount + 2);
      slots[chosen + 1] = remainder;
      ++index.RecordCount;
      RenumberSummaries(index, chosen + 2, index.RecordCount);
      // The remainder takes the filled slot's place in the free list, one slot on.
      ShiftFreeList(index, chosen, 1);
    } else {
      DropFromFreeList(index, chosen);
    }
  } else {
    // In an empty catalog this is the unused Slots[0], hence the fixed position for slot 1.
    const IndexSlot& last = index.Slots[chosen - 1];
    const std::uint32_t position =
        chosen == 1 ? kCatalogFirstRecord : last.FilePosition + last.RecordLength;
    writes.Write(position, record, needed);
    index.Slots[chosen] = IndexSlot{position, needed, summary, kEntryRecordKind};
    ++index.RecordCount;
  }
  // RenumberSummaries starts behind the remainder, so the new summary gets its number here.
  summary->Slot = static_cast<std::uint16_t>(chosen);
  ++index.EntryCount;
  const StoreResult r = EndChange(s, events);
  return r == StoreOk ? static_cast<StoreResult>(chosen) : r;
}

// On success slot receives the place of the freed extent, which is one lower when the record
// before it was free too: deleting slot 5 after a free slot 4 gives 4. When the end of the file
// was cut off, it is one above the new RecordCount. A failure leaves slot as it was.
StoreResult DeleteEntry(CatalogSession& s, StoreEvents& events, int& slot) {
  CatalogIndex& index = s.index;
  if (!s.CatalogOpen || !s.file || !ValidEntrySlot(index, slot)) return StoreWriteError;
  BeginChange(s);
  s.HeaderDirty = true;
  int at = slot;
  IndexSlot& gone = index.Slots[at];
  NoteDroppedSummary(s, gone.Summary);
  gone.Summary = nullptr;
  gone.Kind = kFreeRecordKind;
  // Listed before the joins, because MergeFree takes the swallowed slot off the list and expects
  // the surviving one to be on it.
  AddToFreeList(index, at);
  --index.EntryCount;
  // The join with the record before comes first and moves at along. With slots 4 and 6 free and 5
  // deleted, 5 goes into 4, the old 6 becomes 5, and the second join takes that in as well.
  if (at > 1 && CanMergeFree(index, at - 1)) {
    MergeFree(index, at - 1);
    --at;
  }
  if (CanMergeFree(index, at)) MergeFree(index, at);

  CatalogChange& writes = PendingWrites(s);
  // Tested only after the joins, as they change both at and RecordCount.
  if (at < index.RecordCount) {
    // Its whole, possibly joined, extent becomes one zero-filled free record.
    PutFreeRecord(writes, index.Slots[at]);
  } else {
    // The last record: the file ends where it began.
    writes.CutAt(index.Slots[at].FilePosition);
    DropFromFreeList(index, at);
    index.Slots[at] = IndexSlot{};
    --index.RecordCount;
  }
  const StoreResult r = EndChange(s, events);
  if (r == StoreOk) slot = at;
  return r;
}

// The outer change makes the delete and the add one, so a failed add also takes back the delete.
// The add already sees the freed space, but may choose an earlier free record or the end; the
// result is the new slot, which can differ from the one passed in.
StoreResult ReplaceEntry(CatalogSession& s, StoreEvents& events, int slot, EntryRecord entry) {
  if (!s.CatalogOpen || !s.file || !ValidEntrySlot(s.index, slot)) return StoreWriteError;
  BeginChange(s);
  // A copy, since DeleteEntry changes the slot it is given.
  int at = slot;
  if (const StoreResult r = DeleteEntry(s, events, at); r != StoreOk) {
    AbandonChange(s);
    return r;
  }
  const StoreResult added = AddEntry(s, events, std::move(entry));
  if (added <= 0) {
    AbandonChange(s);
    return added;
  }
  const StoreResult r = EndChange(s, events);
  return r == StoreOk ? added : r;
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
  // The length check above keeps the read within this buffer.
  std::uint8_t record[kMaxEntryRecord];
  if (s.file->Seek(at.FilePosition) != io::Ok ||
      ReadWithRetry(events, *s.file, record, at.RecordLength) != io::Ok) {
    return StoreReadError;
  }
  // The length handed over includes slack, so it can exceed that of the encoded entry.
  if (DecodeEntry(record + kCatalogRecordHeaderSize, at.RecordLength - kCatalogRecordHeaderSize,
                  entry) != StoreOk) {
    return StoreReadError;
  }
  return StoreOk;
}

// Returns a pointer into the buffer, good only until a later Record or Read has to fill it again.
// The bytes are not decoded here; null means that the record cannot be served from a block.
const std::uint8_t* EntryReader::Record(int slot) {
  const CatalogIndex& index = session_.index;
  if (!session_.file || buffer_ == nullptr || slot < 1 || slot > index.RecordCount ||
      index.Slots[slot].Kind != kEntryRecordKind) {
    return nullptr;
  }
  const IndexSlot& at = index.Slots[slot];
  // Below single_until_ a block read has failed before. Such records are not tried as a block
  // again, which would repeat the device error for each of them.
  if (at.FilePosition < single_until_ ||
      at.RecordLength < kCatalogRecordHeaderSize + kMinEncodedEntry ||
      at.RecordLength > kMaxEntryRecord) {
    return nullptr;
  }
  const std::uint64_t position = at.FilePosition;
  // The whole record must lie in the block. If bytes 1000 to 5000 are held, a record of 200 at
  // 4900 makes Fill read anew from 4900.
  const bool held = position >= start_ && position + at.RecordLength <= start_ + length_;
  if (!held && !Fill(position, at.RecordLength)) return nullptr;
  return buffer_.get() + (position - start_);
}

// Copies the listed records into memory up front, so that Read can follow the list's order without
// moving about in the file.
ListedEntries::ListedEntries(CatalogSession& session, StoreEvents& events,
                             std::span<const EntrySummary* const> list)
    : session_(session), events_(events) {
  const CatalogIndex& index = session.index;
  slots_.reserve(list.size());
  std::size_t total = 0;
  for (const EntrySummary* summary : list) {
    const int slot = SlotOfSummary(index, summary);
    slots_.push_back(slot);
    if (slot != 0) total += index.Slots[slot].RecordLength;
  }
  offsets_.assign(list.size(), kNotHeld);
  // Positions in the list, sorted by slot and thus by place in the file, so the reader's blocks
  // advance. Slots 9, 2, 5 give the order 1, 2, 0.
  std::vector<std::size_t> order(list.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return slots_[a] < slots_[b]; });
  bytes_.reserve(total);
  EntryReader reader(session, events);
  for (const std::size_t i : order) {
    if (slots_[i] == 0) continue;
    const std::uint8_t* record = reader.Record(slots_[i]);
    // Its offset stays kNotHeld, and Read later fetches this record by itself.
    if (record == nullptr) continue;
    offsets_[i] = static_cast<std::uint32_t>(bytes_.size());
    bytes_.insert(bytes_.end(), record, record + index.Slots[slots_[i]].RecordLength);
  }
}

StoreResult ListedEntries::Read(std::size_t i, EntryRecord& entry) {
  if (i >= slots_.size() || slots_[i] == 0) return StoreReadError;
  const int slot = slots_[i];
  if (offsets_[i] == kNotHeld) return ReadEntry(session_, events_, slot, entry);
  // The slots and bytes date from the constructor, but this length comes from the index as it is
  // now: the catalog must not change in between.
  const std::uint16_t length = session_.index.Slots[slot].RecordLength;
  return DecodeEntry(bytes_.data() + offsets_[i] + kCatalogRecordHeaderSize,
                     length - kCatalogRecordHeaderSize, entry) == StoreOk
             ? StoreOk
             : StoreReadError;
}

bool HasEntryMemory(const CatalogSession& s) {
  // Strictly more than the reserve is needed: a largest block of 3197 bytes is refused, one of
  // 3198 is enough.
  return !s.largest_free_block || s.largest_free_block() > kAddReserve;
}

// Keeps the record's position and length, so no other slot moves and the free list stays as it is.
// An encoding too long for the record is refused with StoreCatalogFull before anything changes.
StoreResult RewriteEntryInPlace(CatalogSession& s, StoreEvents& events, int slot,
                                EntryRecord entry) {
  if (!s.CatalogOpen || !s.file || !ValidEntrySlot(s.index, slot)) return StoreWriteError;
  IndexSlot& at = s.index.Slots[slot];
  // Zeroed because the write covers the record's full length: a payload of 80 in a record of 103
  // is followed by 20 zero bytes, and the header still says 100.
  std::uint8_t record[kMaxEntryRecord] = {};
  const int payload = EncodeEntry(entry, record + kCatalogRecordHeaderSize);
  if (static_cast<std::size_t>(payload) + kCatalogRecordHeaderSize > at.RecordLength)
    return StoreCatalogFull;
  WriteRecordHeader(
      RecordHeader{static_cast<std::uint16_t>(at.RecordLength - 3u), kEntryRecordKind}, record);
  EntrySummary* summary = BuildSummary(s, record + 3, static_cast<std::size_t>(payload));
  if (summary == nullptr) return StoreNoMemory;
  BeginChange(s);
  NoteNewSummary(s, summary);
  // The old summary is noted before its pointer is replaced, while the slot still leads to it.
  NoteDroppedSummary(s, at.Summary);
  at.Summary = summary;
  PendingWrites(s).Write(at.FilePosition, record, at.RecordLength);
  const StoreResult r = EndChange(s, events);
  return r == StoreOk ? static_cast<StoreResult>(slot) : r;
}

// Closes the gaps left by free records and cuts the file after the last entry. An entry of 100
// bytes, a free record of 40 and an entry of 60 become two records over 160 bytes, with figures
// showing 1 free record of 40. After a failure figures holds whatever was counted until then.
StoreResult CompactCatalog(CatalogSession& s, StoreEvents& events, CompactFigures& figures) {
  figures = CompactFigures{};
  if (!s.CatalogOpen || !s.file) return StoreReadError;
  CatalogIndex& index = s.index;
  BeginChange(s);
  // Once one record has moved, every later one moves too and lands right after it: the
  // moved records form one run, written as one piece.
  std::vector<std::uint8_t> moved;
  std::uint64_t moved_from = 0;
  std::uint64_t position = kCatalogFirstRecord;
  int kept = 0;
  for (int i = 1; i <= index.RecordCount; ++i) {
    // A copy, because the slots are packed within the same array; kept never passes i, so no
    // unread slot is overwritten.
    const IndexSlot slot = index.Slots[i];
    if (slot.Kind != kEntryRecordKind) {
      ++figures.free_records;
      figures.free_bytes += slot.RecordLength;
      continue;
    }
    if (slot.FilePosition != position) {
      if (moved.empty()) moved_from = position;
      const std::size_t at = moved.size();
      moved.resize(at + slot.RecordLength);
      // The move is queued only after the loop, so each record is still read from its old place.
      if (slot.RecordLength > kMaxEntryRecord || s.file->Seek(slot.FilePosition) != io::Ok ||
          ReadWithRetry(events, *s.file, moved.data() + at, slot.RecordLength) != io::Ok) {
        AbandonChange(s);
        return StoreReadError;
      }
    }
    IndexSlot& placed = index.Slots[++kept];
    placed = slot;
    placed.FilePosition = static_cast<std::uint32_t>(position);
    position += slot.RecordLength;
  }
  std::fill(index.Slots + kept + 1, index.Slots + index.RecordCount + 1, IndexSlot{});
  index.RecordCount = static_cast<std::uint16_t>(kept);
  CatalogChange& change = PendingWrites(s);
  if (!moved.empty()) change.Write(moved_from, moved.data(), moved.size());
  // Without any entry, position is still kCatalogFirstRecord and all records go.
  change.CutAt(position);
  s.HeaderDirty = true;
  return EndChange(s, events);
}

// Without a buffer the reader still works: Record yields null and Read goes through ReadEntry.
EntryReader::EntryReader(CatalogSession& session, StoreEvents& events)
    : session_(session), events_(events), buffer_(NewAlignedBlock(kBlock)) {}

EntryReader::~EntryReader() = default;

// Reads from position up to the end of the last record, but no more than kBlock and no less than
// the record asked for. Callers have checked their slot, so there is at least one record.
bool EntryReader::Fill(std::uint64_t position, std::size_t at_least) {
  const CatalogIndex& index = session_.index;
  const IndexSlot& last = index.Slots[index.RecordCount];
  const std::uint64_t end = std::uint64_t{last.FilePosition} + last.RecordLength;
  const auto length = static_cast<std::size_t>(
      std::clamp<std::uint64_t>(end > position ? end - position : 0, at_least, kBlock));
  // Nothing counts as held during the read, since a failed one may have overwritten part of the
  // buffer.
  length_ = 0;
  if (session_.file->Seek(position) != io::Ok ||
      ReadWithRetry(events_, *session_.file, buffer_.get(), length) != io::Ok) {
    single_until_ = position + length;
    return false;
  }
  start_ = position;
  length_ = length;
  return true;
}

// Serves the record from the block where it can and otherwise hands it to ReadEntry, which also
// turns down impossible lengths. A record that was read but does not decode is not read a second
// time.
StoreResult EntryReader::Read(int slot, EntryRecord& entry) {
  const CatalogIndex& index = session_.index;
  if (!session_.file || slot < 1 || slot > index.RecordCount ||
      index.Slots[slot].Kind != kEntryRecordKind) {
    return StoreReadError;
  }
  const IndexSlot& at = index.Slots[slot];
  if (buffer_ == nullptr || at.FilePosition < single_until_ ||
      at.RecordLength < kCatalogRecordHeaderSize + kMinEncodedEntry ||
      at.RecordLength > kMaxEntryRecord) {
    return ReadEntry(session_, events_, slot, entry);
  }
  const std::uint64_t position = at.FilePosition;
  const bool held = position >= start_ && position + at.RecordLength <= start_ + length_;
  if (!held && !Fill(position, at.RecordLength)) return ReadEntry(session_, events_, slot, entry);
  const std::uint8_t* record = buffer_.get() + (position - start_);
  if (DecodeEntry(record + kCatalogRecordHeaderSize, at.RecordLength - kCatalogRecordHeaderSize,
                  entry) != StoreOk) {
    return StoreReadError;
  }
  return StoreOk;
}

}  // namespace qlz

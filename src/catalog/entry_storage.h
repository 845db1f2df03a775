// Adding, deleting and reading single entries of the open catalog, reusing free space,
// and reading them one after the other with a read-ahead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "catalog/aligned_block.h"
#include "catalog/catalog_session.h"
#include "catalog/store_result.h"
#include "entries/entry_record.h"

namespace qlz {

class StoreEvents;

// Stores the entry in the first free record large enough (splitting off a rest of 5
// bytes or more), or else at the end of the file, as one atomic change (or as part of
// the change open, store_transaction.h). Gives the new slot number
// (1 to 2500) or StoreWriteError, StoreNoMemory, StoreDiskFull, StoreCatalogFull. The
// keywords are the caller's to bring up to date.
StoreResult AddEntry(CatalogSession& session, StoreEvents& events, EntryRecord entry);
// AddEntry of an entry already encoded: encoded is the payload EncodeEntry gave for it
// (so that a caller checking many entries before it adds any encodes each once).
StoreResult AddEncodedEntry(CatalogSession& session, StoreEvents& events,
                            std::span<const std::uint8_t> encoded);

// Turns entry slot `slot` into free space joined with free neighbours; the last record of
// the file is cut off instead. On StoreOk slot is lowered by one when the record joined
// the one before it, and the entry's summary is released. On StoreWriteError nothing has
// changed: the file, the index and the summary are as before.
StoreResult DeleteEntry(CatalogSession& session, StoreEvents& events, int& slot);

// Deletes the entry of slot and adds entry as one atomic change: gives the new entry's
// slot (1 or more), or a negative StoreResult with the file, the index and the summaries
// exactly as before. The keywords are the caller's to update, as with AddEntry. On
// success the old entry's summary is released.
StoreResult ReplaceEntry(CatalogSession& session, StoreEvents& events, int slot, EntryRecord entry);

// Reads and decodes the entry of slot. StoreOk or StoreReadError.
StoreResult ReadEntry(CatalogSession& session, StoreEvents& events, int slot, EntryRecord& entry);

// Writes entry over the entry of slot in that record, as one atomic change (or part of
// the change open), for a catalog whose records are all taken: the record keeps its place
// and length and the bytes after the encoding are zero slack. Gives slot, or
// StoreCatalogFull when the encoding is longer than the record, StoreNoMemory,
// StoreWriteError (then nothing has changed). On success the old summary is released.
StoreResult RewriteEntryInPlace(CatalogSession& session, StoreEvents& events, int slot,
                                EntryRecord entry);

// What CompactCatalog took out.
struct CompactFigures {
  int free_records = 0;
  std::uint64_t free_bytes = 0;
};

// Rewrites the open catalog without its free records, in place, as one atomic change: the
// entry records (slack included) move down to lie back to back from offset 120 in the
// order they have, the record count follows, and the file ends after the last entry. The
// file keeps its name, links, permissions and owner. StoreOk with the index describing the
// new file; StoreReadError or StoreWriteError with the file and the index as before.
StoreResult CompactCatalog(CatalogSession& session, StoreEvents& events, CompactFigures& figures);

// Reads and decodes entries in ascending slot order. Slots lie in file order, so the
// records are read ahead in blocks; a block that cannot be read is passed over and the
// entries inside it are read one by one, so only a record that cannot be read itself is
// lost. Every read goes through the retrying read of the store. Valid while the index
// does not change.
class EntryReader {
 public:
  static constexpr std::size_t kBlock = 64 * 1024;

  EntryReader(CatalogSession& session, StoreEvents& events);
  ~EntryReader();
  EntryReader(const EntryReader&) = delete;
  EntryReader& operator=(const EntryReader&) = delete;

  // The entry of slot. StoreOk or StoreReadError.
  StoreResult Read(int slot, EntryRecord& entry);
  // The whole record of slot as it lies in the file (RecordLength bytes), valid until the
  // next call; null when it cannot be read as part of a block.
  const std::uint8_t* Record(int slot);

 private:
  bool Fill(std::uint64_t position, std::size_t at_least);

  CatalogSession& session_;
  StoreEvents& events_;
  AlignedBlock buffer_;
  std::uint64_t start_ = 0;
  std::size_t length_ = 0;
  // Records before this position are read singly: a block read over them failed.
  std::uint64_t single_until_ = 0;
};

// The entries of a list of summaries in the list's own order (a report's), read ahead
// once in file order through the block reader: every record is read by a block read and
// held as it is until handed out, and only an entry whose block cannot be read is read on
// its own (with the store's messages) when its turn comes. Valid while the index does not
// change.
class ListedEntries {
 public:
  ListedEntries(CatalogSession& session, StoreEvents& events,
                std::span<const EntrySummary* const> list);
  // The entry of list[i]. StoreOk or StoreReadError (also when it is no longer in the
  // catalog).
  StoreResult Read(std::size_t i, EntryRecord& entry);

 private:
  static constexpr std::uint32_t kNotHeld = 0xFFFFFFFF;
  CatalogSession& session_;
  StoreEvents& events_;
  std::vector<int> slots_;              // per list item, 0 when not in the catalog
  std::vector<std::uint32_t> offsets_;  // into bytes_, or kNotHeld
  std::vector<std::uint8_t> bytes_;
};

// True when there is memory for one more entry (the reserve kept before adding one).
bool HasEntryMemory(const CatalogSession& session);

}  // namespace qlz

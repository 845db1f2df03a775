// The open catalog: its file, the in-memory index of its records, its keywords, its
// location and the two state flags. One instance lives for the whole run (made by main on
// the heap: the index is a fixed array of 2500 slots) and is passed to every operation
// that reads or changes the catalog.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "catalog/catalog_change.h"
#include "catalog/catalog_format.h"
#include "catalog/rollback_journal.h"
#include "entries/keyword_dictionary.h"
#include "platform/file_system.h"
#include "text/cp437.h"
#include "text/short_string.h"

namespace qlz {

constexpr int kMaxRecords = 2500;
// IndexSlot Kind of a slot above RecordCount (entry and free slots carry the record kinds
// kEntryRecordKind and kFreeRecordKind).
constexpr std::uint8_t kNoRecordKind = 0;

// Where the current catalog lives: the file is Dir + Name + Ext. Dir, Name and Ext are
// host text of at most 79, 8 and 4 characters (not bytes); the Comment is screen text.
struct CatalogPath {
  ShortString Dir{HostCapacity(79)};  // absolute, ending with '/' once set
  ShortString Name{HostCapacity(8)};
  ShortString Ext{HostCapacity(4)};  // ".QLX" once set, in the letter case the file has on disk
  ShortString Comment{40};
};

// What searching, sorting and the match list need of an entry; the rest stays on disk.
// Summaries never move while their entry is in the index, so others may keep pointers.
struct EntrySummary {
  std::uint16_t Category = 0;
  ShortString Title{60};
  std::uint8_t IssueNo = 0;
  ShortString Keywords{60};
  // The slot holding it, kept current wherever slots shift, so that finding an entry's
  // slot takes no scan.
  std::uint16_t Slot = 0;
};

// One record of the file.
struct IndexSlot {
  std::uint32_t FilePosition = 0;     // offset of the record header
  std::uint16_t RecordLength = 0;     // header included
  EntrySummary* Summary = nullptr;    // owned; set exactly for entry slots
  std::uint8_t Kind = kNoRecordKind;  // 0 none, 1 entry, 2 free
};

// Slots[1] to Slots[RecordCount] describe the records in file order; Slots[0] is unused
// so that slot numbers index the array directly. Slots above RecordCount are zero.
struct CatalogIndex {
  IndexSlot Slots[kMaxRecords + 1] = {};
  std::uint16_t RecordCount = 0;
  std::uint16_t EntryCount = 0;
  // The free slots in ascending order, for first fit without a walk over every slot;
  // only when FreeSlotsKnown (changes that move slots about simply drop it, and the next
  // add builds it again).
  std::vector<std::uint16_t> FreeSlots;
  bool FreeSlotsKnown = false;
};

// Gives EntrySummaries out one by one; null when no memory is left, never an exception.
// Tests substitute one that runs out.
class SummaryAllocator {
 public:
  virtual ~SummaryAllocator() = default;
  virtual EntrySummary* Allocate() = 0;
  virtual void Release(EntrySummary* summary) = 0;
  // Every summary given out is about to be released (the index is emptied), so that one
  // that keeps references to summaries can drop them all at once.
  virtual void ReleasingAll() {}
};

// Summaries from blocks of many at a time, so that a load makes a dozen allocations, not
// one per entry. A released summary is given out again first; the blocks go back to the
// heap with the pool. A block the heap refuses makes Allocate yield null.
class SummaryPool : public SummaryAllocator {
 public:
  static constexpr std::size_t kPerBlock = 256;
  using BlockSource = void* (*)(std::size_t size);  // null when no memory is left
  using BlockRelease = void (*)(void* block);
  SummaryPool() = default;
  SummaryPool(BlockSource source, BlockRelease release) : source_(source), release_(release) {}
  SummaryPool(const SummaryPool&) = delete;
  SummaryPool& operator=(const SummaryPool&) = delete;
  ~SummaryPool() override;
  EntrySummary* Allocate() override;
  void Release(EntrySummary* summary) override;

 private:
  union Cell {
    Cell() {}
    ~Cell() {}
    EntrySummary summary;
    Cell* next_free;
  };
  struct Block {
    Block* next;
    Cell cells[kPerBlock];
  };
  BlockSource source_ = &DefaultKeywordAlloc;
  BlockRelease release_ = &DefaultKeywordRelease;
  Block* blocks_ = nullptr;
  std::size_t used_in_block_ = kPerBlock;  // cells of the newest block given out so far
  Cell* free_ = nullptr;
};

// Why the open catalog is only read: opening it for writing, or making its journal beside
// it, was refused. Such a catalog is read and indexed as it stands; the first write of a
// change asks for the protection to be removed (the write-protect condition) and then
// tries once more to open the file for writing.
enum class WriteProtection {
  None,
  NoPermission,   // the file or its folder may not be written (the permissions)
  ReadOnlyMedia,  // the file system is mounted read-only
};

// The change of the catalog in progress (store_transaction.h): its writes, and what puts
// the index back when they fail.
struct StoreTransaction {
  int depth = 0;
  CatalogChange change;
  std::vector<IndexSlot> saved_slots;  // slots 1 to saved_count as they were
  std::uint16_t saved_count = 0;
  std::uint16_t saved_entries = 0;
  bool saved_dirty = false;
  // The free space of the drive, asked once per change and lowered by what it appends.
  std::int64_t space_left = 0;
  bool space_known = false;
  std::vector<EntrySummary*> added;    // released when the change fails
  std::vector<EntrySummary*> dropped;  // released when it holds
};

struct CatalogSession {
  explicit CatalogSession(FileSystem& fs) : files(fs) {}
  CatalogSession(const CatalogSession&) = delete;
  CatalogSession& operator=(const CatalogSession&) = delete;
  // Summaries still held are given back; the file closes without a commit (the program
  // commits through CloseCatalogAtExit before this).
  ~CatalogSession();

  FileSystem& files;
  // The open catalog file while CatalogOpen: opened for reading and writing with an
  // exclusive lock, or, write-protected, for reading with a shared lock (and then read as
  // a journal left beside it would put it back, the file itself untouched).
  std::unique_ptr<File> file;
  WriteProtection write_protection = WriteProtection::None;
  std::unique_ptr<RollbackJournal> journal;  // beside it
  StoreTransaction pending;
  CatalogIndex index;
  KeywordDictionary keywords;
  CatalogPath path;
  bool CatalogOpen = false;
  bool HeaderDirty = false;
  // The journal that stopped the last load (StoreJournalBlocked).
  std::string blocked_journal;

  SummaryPool summary_pool;
  SummaryAllocator* summaries = &summary_pool;
  // The size of the largest free block of memory, for the reserves kept before loading
  // or adding an entry. Unset: this host has no such measure and the reserve always holds.
  std::function<std::size_t()> largest_free_block;
};

}  // namespace qlz

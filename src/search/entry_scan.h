// The scans that fill the match list, and the reader they use to go through the entries
// of the open catalog one at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "catalog/catalog_session.h"
#include "catalog/store_events.h"
#include "catalog/store_result.h"
#include "entries/entry_record.h"
#include "search/search_state.h"

namespace qlz {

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
  std::unique_ptr<std::uint8_t[]> buffer_;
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

// True when any of the twelve text fields, as decoded, contains term (A-Z folded).
bool EntryContainsText(const EntryRecord& entry, std::string_view term);

// The scans. Each sets SearchMode, empties the match list and appends the summaries of
// the matching entry slots in slot order. Term 1 of the search terms is the text searched
// for; the keyword scan tries terms 1..Count. All but the first report each entry slot
// done to the events' progress (the caller has started it), and give false when the user
// cancelled there (the matches found so far stay in the list).
void CollectAllEntries(const CatalogSession& session, SearchState& search);
bool CollectTitleMatches(const CatalogSession& session, StoreEvents& events, SearchState& search);
bool CollectKeywordMatches(const CatalogSession& session, StoreEvents& events, SearchState& search);
// These two read every entry; one that cannot be read is passed over without a message
// or a progress step.
bool CollectAuthorMatches(CatalogSession& session, StoreEvents& events, SearchState& search);
bool CollectContainsMatches(CatalogSession& session, StoreEvents& events, SearchState& search);

}  // namespace qlz

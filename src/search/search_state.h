// What the searches leave behind for the browser, the viewer and the report: the match
// list of references to entry summaries, how it was filled and in which order it is.
// References, never slot numbers: slots shift when records are split or joined. A
// summary is released only through SearchSummaryAllocator, which drops every reference
// here first, so the list never holds a released summary.
#pragma once

#include <cstdint>

#include "catalog/catalog_session.h"
#include "text/short_string.h"

namespace qlz {

// The kind of scan that filled the match list (what each does: search_modes.h).
enum class SearchMode : std::uint8_t {
  AllEntries = 0,
  TitleSearch = 1,
  AuthorSearch = 2,
  KeywordSearch = 3,
  ContainsSearch = 4,
};
using enum SearchMode;

// The order of the match list and the grouping of the browser.
enum class ListOrder : std::uint8_t { ByTitle = 0, ByIssue = 1, ByCategory = 2 };
using enum ListOrder;

constexpr int kMaxSearchTerms = 14;
constexpr int kSearchTermCapacity = 20;

// Terms[1] to Terms[Count]; Terms[0] is unused so that term numbers index directly.
struct TermList {
  ShortString Terms[kMaxSearchTerms + 1] = {
      ShortString{kSearchTermCapacity}, ShortString{kSearchTermCapacity},
      ShortString{kSearchTermCapacity}, ShortString{kSearchTermCapacity},
      ShortString{kSearchTermCapacity}, ShortString{kSearchTermCapacity},
      ShortString{kSearchTermCapacity}, ShortString{kSearchTermCapacity},
      ShortString{kSearchTermCapacity}, ShortString{kSearchTermCapacity},
      ShortString{kSearchTermCapacity}, ShortString{kSearchTermCapacity},
      ShortString{kSearchTermCapacity}, ShortString{kSearchTermCapacity},
      ShortString{kSearchTermCapacity}};
  std::uint8_t Count = 0;
};

struct SearchState {
  // MatchList[1] to MatchList[MatchCount]; MatchList[0] is unused.
  const EntrySummary* MatchList[kMaxRecords + 1] = {};
  std::uint16_t MatchCount = 0;
  qlz::SearchMode SearchMode = AllEntries;
  TermList SearchTerms;
  qlz::ListOrder ListOrder = ByTitle;

  // Removes every reference to summary, the others closing up in their order.
  void DropReferences(const EntrySummary* summary);
  // Empties the match list.
  void DropAllReferences();
};

// The summaries of the program's catalog session: from a pool, and a summary given back
// is first removed from the match list (all of them at once when the index is emptied).
class SearchSummaryAllocator : public SummaryAllocator {
 public:
  explicit SearchSummaryAllocator(SearchState& search) : search_(search) {}
  EntrySummary* Allocate() override { return pool_.Allocate(); }
  void Release(EntrySummary* summary) override {
    search_.DropReferences(summary);
    pool_.Release(summary);
  }
  void ReleasingAll() override { search_.DropAllReferences(); }

 private:
  SearchState& search_;
  SummaryPool pool_;
};

}  // namespace qlz

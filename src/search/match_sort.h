// Ordering the match list: the three orders of the browser and the in-place sort over
// the references.
#pragma once

#include <cstdint>

#include "catalog/catalog_session.h"
#include "search/search_state.h"

namespace qlz {

// True when x belongs after y in the order:
//   ByTitle    titles ascending (A-Z folded, first 60 characters); equal titles: higher
//              issue number first.
//   ByIssue    issue numbers descending (0, no number, last); equal issues: titles ascending.
//   ByCategory category words ascending, 0 (uncategorized) last; equal: titles ascending.
bool After(const EntrySummary& x, const EntrySummary& y, ListOrder order);

// Sorts list[1..count] in place with a Shell sort over Knuth's gaps (1, 4, 13, 40, ...).
// Moves references only and allocates nothing. Not stable.
void SortMatches(const EntrySummary** list, int count, ListOrder order);

// Sorts MatchList[1..MatchCount] of the state.
void SortMatchList(SearchState& search, ListOrder order);

// The first position (1..MatchCount) holding summary, 0 when none does.
int FindInMatchList(const SearchState& search, const EntrySummary* summary);

}  // namespace qlz

/*
 * Puts the match list in one of its orders by moving pointers, with After as the sole judge of
 * order; an entry can then be found again by its pointer.
 */
#include "search/match_sort.h"

#include "text/text_ops.h"

namespace qlz {

bool After(const EntrySummary& x, const EntrySummary& y, ListOrder order) {
  const int c = CompareNoCase(x.Title.View(), y.Title.View(), 1, 1, 60);
  switch (order) {
    case ByIssue:
      return x.IssueNo < y.IssueNo || (x.IssueNo == y.IssueNo && c == 1);
    case ByCategory:
      if (x.Category == y.Category) return c == 1;
      // An uncategorized x goes after a categorized y; the test of y.Category below covers the
      // reverse case.
      if (x.Category == 0) return true;
      return y.Category != 0 && x.Category > y.Category;
    case ByTitle:
    default:
      return c == 1 || (c == 0 && x.IssueNo < y.IssueNo);
  }
}

void SortMatches(const EntrySummary** list, int count, ListOrder order) {
  // The first loop overshoots count and the second divides before use: for 10 items h grows to 13,
  // and the passes run with 4 and 1.
  int h = 1;
  do {
    h = 3 * h + 1;
  } while (h <= count);
  do {
    h /= 3;
    for (int i = h + 1; i <= count; ++i) {
      const EntrySummary* v = list[i];
      int j = i;
      while (j > h && After(*list[j - h], *v, order)) {
        list[j] = list[j - h];
        j -= h;
      }
      list[j] = v;
    }
  } while (h != 1);
}

void SortMatchList(SearchState& search, ListOrder order) {
  SortMatches(search.MatchList, search.MatchCount, order);
}

int FindInMatchList(const SearchState& search, const EntrySummary* summary) {
  for (int i = 1; i <= search.MatchCount; ++i) {
    if (search.MatchList[i] == summary) return i;
  }
  return 0;
}

}  // namespace qlz

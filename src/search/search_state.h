// What the last browse or search found and how it was asked for: the match list of
// references to the open catalog's entry summaries, the kind of scan that filled it, the
// search terms and the order of the list. One instance lives for the whole run.
#pragma once

#include <cstdint>

#include "catalog/catalog_session.h"
#include "text/short_string.h"

namespace qlz {

// The kind of scan that filled the match list.
enum SearchModeValue : std::uint8_t {
  AllEntries = 0,
  TitleSearch = 1,
  AuthorSearch = 2,
  KeywordSearch = 3,
  ContainsSearch = 4,
};

// The order of the match list, which is also the grouping of the browser.
enum ListOrderValue : std::uint8_t {
  ByTitle = 0,
  ByIssue = 1,
  ByCategory = 2,
};

constexpr int kMaxSearchTerms = 14;
constexpr int kSearchTermCapacity = 20;

struct SearchTerms {
  ShortString Terms[kMaxSearchTerms] = {
      ShortString(kSearchTermCapacity), ShortString(kSearchTermCapacity),
      ShortString(kSearchTermCapacity), ShortString(kSearchTermCapacity),
      ShortString(kSearchTermCapacity), ShortString(kSearchTermCapacity),
      ShortString(kSearchTermCapacity), ShortString(kSearchTermCapacity),
      ShortString(kSearchTermCapacity), ShortString(kSearchTermCapacity),
      ShortString(kSearchTermCapacity), ShortString(kSearchTermCapacity),
      ShortString(kSearchTermCapacity), ShortString(kSearchTermCapacity)};
  std::uint8_t Count = 0;

  // Term i, 1..14.
  ShortString& Term(int i) { return Terms[i - 1]; }
  const ShortString& Term(int i) const { return Terms[i - 1]; }
};

struct SearchState {
  // MatchList[1..MatchCount]; index 0 is unused so that positions index it directly.
  EntrySummary* MatchList[kMaxRecords + 1] = {};
  std::uint16_t MatchCount = 0;
  std::uint8_t SearchMode = AllEntries;
  SearchTerms Terms;
  std::uint8_t ListOrder = ByTitle;

  // Remembered choices of the menus and bars of browsing and searching.
  int menu_line = 1;
  int keyword_bar_option = 2;
  int browser_bar_option = 1;
  int viewer_bar_option = 1;
};

// Empties the match list. Every path that releases entry summaries calls it (or removes
// the references it knows of) before the summaries go.
inline void ForgetMatches(SearchState& search) {
  for (int i = 1; i <= search.MatchCount; ++i) search.MatchList[i] = nullptr;
  search.MatchCount = 0;
}

// Removes the reference at position pos (1..MatchCount); the later ones move down.
inline void RemoveMatchAt(SearchState& search, int pos) {
  if (pos < 1 || pos > search.MatchCount) return;
  for (int i = pos; i < search.MatchCount; ++i) search.MatchList[i] = search.MatchList[i + 1];
  search.MatchList[search.MatchCount] = nullptr;
  --search.MatchCount;
}

}  // namespace qlz

// The search modes, one row each: the scan that fills the match list, the words of the
// match list's heading, what the viewer marks in an entry found, and the part of a report's
// title that names the search. Everything that differs between searches is read from here.
#pragma once

#include <string>
#include <string_view>

#include "catalog/catalog_session.h"
#include "catalog/store_events.h"
#include "search/search_state.h"

namespace qlz {

// What the entry viewer marks, in the highlight colour, in an entry the search found.
enum class MatchMarks : std::uint8_t {
  None,
  TermInText,       // term 1 wherever it occurs in MarkedField (every text field for 0)
  TermsInKeywords,  // each term that is one of the entry's keywords
};

struct SearchModeRow {
  SearchMode Mode;
  // Empties the match list and fills it; false when the user cancelled.
  bool (*Scan)(CatalogSession& session, StoreEvents& events, SearchState& search);
  // The heading after the match count, for one match and for several: Head, then with
  // HeadingQuotesTerm term 1 in double quotes and Tail.
  std::string_view HeadOne;
  std::string_view HeadMany;
  bool HeadingQuotesTerm;
  std::string_view TailOne;
  std::string_view TailMany;
  MatchMarks Marks;
  int MarkedField;
  // The report title's part after the catalog's name: TitleWords, then with
  // TitleQuotesTerm term 1 and a closing quote and parenthesis.
  std::string_view TitleWords;
  bool TitleQuotesTerm;
};

// The row of mode; nullptr for a value that is no mode.
const SearchModeRow* SearchModeOf(SearchMode mode);

// The heading of a match list of count entries found by mode for text (term 1), cut to
// 80 characters.
std::string SearchHeading(std::string_view text, SearchMode mode, int count);

}  // namespace qlz

/*
 * Ties each search mode to its scan and its wording through one constant table. SearchModeOf looks
 * a row up by mode, and SearchHeading builds on that lookup to put a heading together from the
 * row's pieces. Nothing here changes between calls, so the results depend on the arguments alone.
 */
#include "search/search_modes.h"

#include "entries/entry_record.h"
#include "search/entry_scan.h"

namespace qlz {
namespace {

bool ScanAll(CatalogSession& session, StoreEvents&, SearchState& search) {
  CollectAllEntries(session, search);
  // Reports completion unconditionally: this scan has no cancelled outcome to pass on.
  return true;
}

constexpr std::string_view kContainsOne = "entry contains ";
constexpr std::string_view kContainsMany = "entries contain ";

constexpr SearchModeRow kSearchModes[] = {
    {AllEntries, ScanAll, "total entries", "total entries", false, "", "", MatchMarks::None, 0,
     " (All entries)", false},
    {TitleSearch,
     [](CatalogSession& session, StoreEvents& events, SearchState& search) {
       return CollectTitleMatches(session, events, search);
     },
     kContainsOne, kContainsMany, true, " in its Title field", " in their Title field",
     MatchMarks::TermInText, TitleField, " (Title contains \"", true},
    {AuthorSearch, CollectAuthorMatches, kContainsOne, kContainsMany, true, " in its Author field",
     " in their Author field", MatchMarks::TermInText, AuthorField, " (Author contains \"", true},
    {KeywordSearch,
     [](CatalogSession& session, StoreEvents& events, SearchState& search) {
       return CollectKeywordMatches(session, events, search);
     },
     "entry has a matching keyword", "entries have a matching keyword", false, "", "",
     MatchMarks::TermsInKeywords, KeywordsField, " (Keyword search)", false},
    {ContainsSearch, CollectContainsMatches, kContainsOne, kContainsMany, true, "", "",
     MatchMarks::TermInText, 0, " (Entry contains \"", true},
};

}  // namespace

const SearchModeRow* SearchModeOf(SearchMode mode) {
  for (const SearchModeRow& row : kSearchModes) {
    // The pointer leads into the constant table, so it stays valid for the whole run and must not
    // be freed.
    if (row.Mode == mode) return &row;
  }
  return nullptr;
}

std::string SearchHeading(std::string_view text, SearchMode mode, int count) {
  const SearchModeRow* row = SearchModeOf(mode);
  if (row == nullptr) return {};
  // Zero takes the plural words, like two or more.
  const bool one = count == 1;
  std::string heading(one ? row->HeadOne : row->HeadMany);
  // Two title matches for chess give: entries contain "chess" in their Title field. The count
  // itself is not part of the text.
  if (row->HeadingQuotesTerm) {
    heading += '"';
    heading += text;
    heading += '"';
    heading += one ? row->TailOne : row->TailMany;
  }
  // The cut falls on the finished heading, so a very long text loses the tail first.
  if (heading.size() > 80) heading.resize(80);
  return heading;
}

}  // namespace qlz

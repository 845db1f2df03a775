// The browse and search submenu and its commands: browsing every entry in one of the
// three orders, the title, author and entry-text searches, and the keyword search.
#pragma once

#include <cstdint>
#include <string_view>

#include "search/search_context.h"
#include "search/search_modes.h"

namespace qlz {

// Runs the submenu until the user leaves it (main menu item 5).
void BrowseSearchMenu(SearchContext& ctx);
void BrowseAllEntries(SearchContext& ctx, ListOrder order);
// row is the screen row of the chosen menu line (11, 13 or 19); mode TitleSearch,
// AuthorSearch or ContainsSearch.
void SearchByText(SearchContext& ctx, int row, SearchMode mode);
void SearchByKeywords(SearchContext& ctx);

// Draws the chosen terms in rows 6..19 from column 7.
void ShowSearchTerms(Ui& ui, const TermList& terms);
// Adds the keyword as a term, or takes it out when it is one; full is set when the list
// has just become full. A fifteenth term is refused with a message.
void ToggleSearchTerm(Ui& ui, TermList& terms, std::string_view keyword, bool& full);

}  // namespace qlz

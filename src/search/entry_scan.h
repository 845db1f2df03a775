// The scans that fill the match list; they go through the entries with the store's
// EntryReader.
#pragma once

#include <string_view>

#include "catalog/catalog_session.h"
#include "catalog/entry_storage.h"
#include "catalog/store_events.h"
#include "catalog/store_result.h"
#include "entries/entry_record.h"
#include "search/search_state.h"

namespace qlz {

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

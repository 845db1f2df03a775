// The entry viewer and the commands on the entry under the browser's bar: view, edit,
// print and delete, keeping the catalog, the keyword dictionary and the match list in step.
#pragma once

#include "catalog/catalog_session.h"
#include "entries/entry_record.h"
#include "search/search_context.h"
#include "widgets/scrolling_list.h"

namespace qlz {

// The end keys of the viewer's option bar; the first eight are the keys of its options.
inline constexpr KeyList ViewerKeys =
    MakeKeyList(keys::PgUp, keys::PgDn, keys::F1, keys::F2, keys::F4, keys::F5, keys::F6, keys::F8,
                keys::F10, keys::Enter, keys::Esc, keys::Del);

// Runs the viewer from the browser's current item (browser keys F2 and Enter). Leaves
// Current on the entry last viewed; 0 when no entry at or before it could be loaded.
void ViewEntries(SearchContext& ctx, IndexList& list, ListOrder order);
// The browser's F4, F5, Del and F8.
void EditCurrentEntry(SearchContext& ctx, IndexList& list, ListOrder order);
void PrintCurrentEntry(SearchContext& ctx, IndexList& list);
void DeleteCurrentEntry(SearchContext& ctx, IndexList& list);

// Finds and reads the entry behind summary; shows why when it cannot.
bool LoadMatchEntry(SearchContext& ctx, const EntrySummary* summary, int& slot, EntryRecord& entry);
// Draws the entry in the form (the form screen first, with clear) and marks the matches.
void ShowEntry(SearchContext& ctx, const EntryRecord& entry, bool clear);
// Edits and stores the shown entry; the match list follows (sorted again in order, the
// bar on the entry), and slot becomes the slot of the stored version. False when nothing
// was stored: entry may then hold what the form was left with, not what the catalog holds.
bool EditShownEntry(SearchContext& ctx, IndexList& list, ListOrder order, int& slot,
                    EntryRecord& entry);
// Asks, deletes the entry, and takes it out of the match list and the keyword dictionary.
void DeleteShownEntry(SearchContext& ctx, IndexList& list, int slot);
// The viewer's option bar; gives the key of the chosen option.
KeyCode RunViewerBar(SearchContext& ctx);

// Recolours the matched text of the entry on the form in Colors[7]: every occurrence of
// term 1 in the title (title search), the author (author search) or every text field
// (contains search); each keyword term once in the Keywords field (keyword search).
void HighlightMatches(Ui& ui, const SearchState& search, const EntryRecord& entry);

}  // namespace qlz

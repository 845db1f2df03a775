// Storing what the entry form accepts, and the add command that runs the form for one new
// entry after another.
#pragma once

#include <cstdint>

#include "catalog/catalog_session.h"
#include "entries/entry_record.h"
#include "widgets/ui.h"

namespace qlz {

// Runs the form over entry and writes each accepted version into the catalog, keeping the
// keyword dictionary in step; after a failed store the form comes back with the changes
// in it. is_existing tells that entry is the one stored in slot; otherwise slot is 0 and
// entry is new. Gives the slot of the stored entry, or 0 when nothing in the catalog
// changed. On return changed tells whether the last run of the form ended with an
// accepted change (true after a successful store); the caller sets it false before.
std::int16_t EditAndStoreEntry(CatalogSession& session, Ui& ui, bool is_existing, int slot,
                               EntryRecord& entry, bool& changed);

// Main menu item 4: blank forms one after another until one is left without an accepted
// change.
void AddEntriesCommand(CatalogSession& session, Ui& ui);

}  // namespace qlz

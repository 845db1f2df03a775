// Storing what the entry form accepts, and the add command that runs the form for one new
// entry after another.
#pragma once

#include <cstdint>
#include <string_view>

#include "catalog/catalog_session.h"
#include "dialogs/command_context.h"
#include "entries/entry_record.h"
#include "widgets/ui.h"

namespace qlz {

namespace entry_text {
// Shown when the new version of a stored entry could not be written (the second line ends
// in ten blanks).
inline constexpr std::string_view kEditedNotWritten1 =
    "A disk error occurred while writing to the catalog file.";
inline constexpr std::string_view kEditedNotWritten2 =
    "The edited entry could not be written to disk.          ";
}  // namespace entry_text

// Runs the form over entry and writes each accepted version into the catalog, keeping the
// keyword dictionary in step; after a failed store the form comes back with the changes
// in it. is_existing tells that entry is the one stored in slot, which the accepted
// version replaces as one atomic change; otherwise slot is 0 and entry is added. Gives
// the slot of the stored entry, or 0 when nothing in the catalog changed: a failed store
// that the user abandons leaves the old version where it was. On return changed tells whether the
// last run of the form ended with an accepted change (true after a successful store); the caller
// sets it false before. The form's bar reopens on ctx.choices.form_bar.
std::int16_t EditAndStoreEntry(const CommandContext& ctx, bool is_existing, int slot,
                               EntryRecord& entry, bool& changed);

// Main menu item 4: blank forms one after another until one is left without an accepted
// change.
void AddEntriesCommand(const CommandContext& ctx);

}  // namespace qlz

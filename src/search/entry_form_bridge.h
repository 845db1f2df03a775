// Editing and storing the shown entry through the entry editor.
#pragma once

#include "search/search_context.h"

namespace qlz {

// The slot of the stored entry (> 0), 0 when nothing was stored, -1 when the old entry
// was gone and nothing could be stored.
int EditAndStoreShownEntry(SearchContext& ctx, int slot, EntryRecord& entry, bool& changed);

}  // namespace qlz

#include "search/entry_form_bridge.h"

#include "editor/entry_form.h"

namespace qlz {

// Runs the form over the entry; storing comes with the store of the entry editor.
int EditAndStoreShownEntry(SearchContext& ctx, int, EntryRecord& entry, bool& changed) {
  EditEntryForm(ctx.ui, entry, changed);
  return 0;
}

}  // namespace qlz

// The entry form as the viewer uses it: drawing an entry, editing and storing it, and
// where the text fields stand.
#pragma once

#include "search/search_context.h"

namespace qlz {

struct TextFieldPlace {
  int pos;    // form position 1..18
  int field;  // EntryRecord text field 1..12
  int row;
  int col;
};

// The text fields of the form in form order.
extern const TextFieldPlace kTextFieldPlaces[12];

void DrawEntryOnForm(Ui& ui, const EntryRecord& entry);
// The slot of the stored entry (> 0), 0 when nothing was stored, -1 when the old entry
// was gone and nothing could be stored.
int EditAndStoreShownEntry(SearchContext& ctx, int slot, EntryRecord& entry, bool& changed);

}  // namespace qlz

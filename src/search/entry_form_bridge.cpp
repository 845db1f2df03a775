#include "search/entry_form_bridge.h"

#include "screen/text_screen.h"
#include "text/text_ops.h"

namespace qlz {

const TextFieldPlace kTextFieldPlaces[12] = {{1, 1, 3, 17},    {2, 4, 5, 17},    {3, 2, 6, 17},
                                             {4, 5, 7, 17},    {6, 3, 10, 17},   {7, 6, 12, 17},
                                             {8, 7, 13, 17},   {9, 8, 14, 17},   {14, 9, 16, 17},
                                             {15, 10, 17, 17}, {16, 11, 18, 17}, {17, 12, 19, 17}};

void DrawEntryOnForm(Ui& ui, const EntryRecord& entry) {
  for (const TextFieldPlace& place : kTextFieldPlaces) {
    const int width = place.row >= 12 && place.row <= 14 ? 32 : 60;
    ui.screen.WriteText(
        place.row, place.col, ui.colors.Colors[5],
        PadRight(entry.Field(place.field).View(), static_cast<std::uint8_t>(width)).View());
  }
}

int EditAndStoreShownEntry(SearchContext&, int, EntryRecord&, bool& changed) {
  changed = false;
  return 0;
}

}  // namespace qlz

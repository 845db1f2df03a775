// The vertical selection list of the browse and search menu and the category menus.
#pragma once

#include <cstdint>
#include <string_view>

#include "screen/cell.h"
#include "widgets/ui.h"

namespace qlz {

// Item i is row row + i - 1, columns col .. col + width - 1; the cursor stands in column
// col + cursor_col of the current row. hot_letters has one character per row; Up and Down
// pass over rows whose letter is blank. Runs until a key of end_keys; choice is the current
// row in and out, key the key that ended it. On return no row is highlighted.
void PickList(Ui& ui, int row, int col, int cursor_col, int width, std::string_view hot_letters,
              const KeyList& end_keys, int& choice, KeyCode& key, std::uint8_t normal_attr,
              std::uint8_t highlight_attr);

}  // namespace qlz

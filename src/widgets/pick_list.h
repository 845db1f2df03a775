// The vertical selection list of the browse and search menu and the category menus.
#pragma once

#include <cstdint>
#include <string_view>

#include "screen/cell.h"
#include "widgets/ui.h"

namespace qlz {

struct PickListOptions {
  // Item i is row Row + i - 1, columns Col .. Col + Width - 1; the cursor stands in column
  // Col + CursorCol of the current row.
  int Row = 1;
  int Col = 1;
  int CursorCol = 0;
  int Width = 1;
  // One character per row; Up and Down pass over rows whose letter is blank.
  std::string_view HotLetters;
  KeyList EndKeys{};
  std::uint8_t NormalAttr = 0;
  std::uint8_t HighlightAttr = 0;
};

// Runs until a key of EndKeys and gives it back; choice is the current row in and out. On
// return no row is highlighted.
KeyCode PickList(Ui& ui, int& choice, const PickListOptions& options);

}  // namespace qlz

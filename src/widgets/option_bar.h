// The option bar: the one selection widget of menus and command bars. Items lie in a grid
// over a picture the caller has drawn; the widget only changes attributes (and draws
// pointer marks on monochrome palettes).
#pragma once

#include <cstdint>
#include <string_view>

#include "screen/cell.h"
#include "screen/widget_items.h"
#include "widgets/leave_directions.h"
#include "widgets/ui.h"

namespace qlz {

// Top-left cell of item i.
int OptionItemRow(const OptionBarLayout& layout, int item);
int OptionItemCol(const OptionBarLayout& layout, int item);

struct OptionBarOptions {
  OptionBarLayout Layout{};
  // One character per item (its length is the number of items; a blank is skipped by
  // movement).
  std::string_view HotLetters;
  LeaveDirections Leave = kNoLeave;
  KeyList EndKeys{};
  std::uint8_t NormalAttr = 0;
  std::uint8_t HighlightAttr = 0;
};

// Runs the bar until an end key or an allowed leave direction ends it and gives that key
// back. choice (1..n) is the highlighted item in and out. On return no item is highlighted.
KeyCode OptionBar(Ui& ui, int& choice, const OptionBarOptions& options);

}  // namespace qlz

// The option bar: the one selection widget of menus and command bars. Items lie in a grid
// over a picture the caller has drawn; the widget only changes attributes (and draws
// pointer marks on monochrome palettes).
#pragma once

#include <cstdint>
#include <string_view>

#include "screen/cell.h"
#include "widgets/leave_directions.h"
#include "widgets/ui.h"

namespace qlz {

// Item i (1-based) has its top-left cell at
//   row = TopRow + ((i - 1) mod RowsPerColumn) * (ItemHeight + RowGap),
//   col = LeftCol + ((i - 1) div RowsPerColumn) * (ItemWidth + ColGap).
struct OptionBarLayout {
  std::uint8_t TopRow = 1;
  std::uint8_t LeftCol = 1;
  std::uint8_t RowsPerColumn = 1;
  std::uint8_t ItemHeight = 1;
  std::uint8_t ItemWidth = 1;
  std::uint8_t RowGap = 1;
  std::uint8_t ColGap = 1;
  std::uint8_t CursorRowOffset = 0;
  std::uint8_t CursorColOffset = 0;
};

// The bars of the program.
namespace bars {
inline constexpr OptionBarLayout kMainMenu{12, 3, 3, 3, 23, 1, 3, 1, 2};
inline constexpr OptionBarLayout kStatistics{22, 3, 1, 1, 23, 1, 3, 0, 5};
inline constexpr OptionBarLayout kKeywordSearch{23, 2, 1, 1, 17, 1, 3, 0, 7};
inline constexpr OptionBarLayout kEntryViewer{22, 2, 2, 1, 17, 1, 3, 0, 7};
inline constexpr OptionBarLayout kMatchList{23, 2, 1, 1, 13, 1, 3, 0, 5};
inline constexpr OptionBarLayout kReportDialog{19, 2, 1, 1, 23, 1, 4, 0, 7};
inline constexpr OptionBarLayout kCreateCatalog{20, 3, 1, 1, 21, 1, 6, 0, 5};
inline constexpr OptionBarLayout kEntryForm{23, 2, 1, 1, 23, 1, 4, 0, 5};
inline constexpr OptionBarLayout kHelpViewer{24, 4, 1, 1, 22, 1, 3, 0, 7};
}  // namespace bars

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

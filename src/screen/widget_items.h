// The screen-library items the widgets themselves draw, and the shapes every caller's items
// take: an option bar's item grid and a help topic's pages. The dialogs' own items are in
// library_items.h, which the widgets do not include.
#pragma once

#include <cstdint>
#include <string_view>

namespace qlz {

// Item i (1-based) of an option bar has its top-left cell at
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

// A count and that many help page numbers (screen library pictures).
struct HelpTopic {
  std::uint8_t count = 0;
  std::uint8_t pages[9] = {};
};

namespace pictures {
inline constexpr int kProgressPanel = 17;
inline constexpr int kHelpBackground = 18;
inline constexpr int kHelpViewerBar = 19;
inline constexpr int kHelpPageBar = 20;
}  // namespace pictures

namespace bars {
inline constexpr OptionBarLayout kHelpViewer{24, 4, 1, 1, 22, 1, 3, 0, 7};
}  // namespace bars

// The markers of a scrolling list over its first and under its last row: more items lie
// above, more below, or none (blanks of the same width).
inline constexpr std::string_view kMoreAbove = "\x18 MORE \x18";
inline constexpr std::string_view kMoreBelow = "\x19 MORE \x19";
inline constexpr std::string_view kNoMore = "        ";

}  // namespace qlz

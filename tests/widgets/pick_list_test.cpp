/*
 * Runs PickList on one fixed menu, checking first where keys take the choice and then how rows are
 * painted. The choice goes in as the starting row and comes back as the final one, while the
 * return value is the key that ended the list.
 */
#include "widgets/pick_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "widget_rig.h"

namespace qlz {
namespace {

using testing::CellOf;
using testing::WidgetRig;

constexpr std::uint8_t kNormal = 0x1B;
constexpr std::uint8_t kHigh = 0x4E;
// One character per list row, counted from 1; a blank marks a row the highlight passes over. The
// rows that can be chosen are 1, 3, 5, 9, 11, 13, 17 and 20.
const std::string kBrowseMenu = "B B B   S S S   S  R";
const KeyList kEndKeys = MakeKeyList(keys::Enter, keys::Esc, keys::F1);
// The browse and search menu's list at rows 3.., columns 4..29.
const PickListOptions kBrowseList{.Row = 3,
                                  .Col = 4,
                                  .CursorCol = 3,
                                  .Width = 26,
                                  .HotLetters = kBrowseMenu,
                                  .EndKeys = kEndKeys,
                                  .NormalAttr = kNormal,
                                  .HighlightAttr = kHigh};
constexpr KeyCode kS = 0x1F73;  // s
constexpr KeyCode kR = 0x1352;  // R
constexpr KeyCode kQ = 0x1071;  // q

struct PickCase {
  int start;
  std::vector<KeyCode> keys;
  int choice;
};

// Movement skips blank rows and wraps between 20 and 1. A letter is matched without regard to
// case, searching from the row after the current one and round, so repeated s from row 1 gives 9,
// 11, 13, 17, 9, and R on row 20 finds itself again. Space does not match the blank rows.
TEST(PickList, BrowseMenuMovement) {
  const PickCase cases[] = {
      {1, {keys::Down}, 3},
      {17, {keys::Down}, 20},
      {20, {keys::Down}, 1},
      {1, {keys::Up}, 20},
      {3, {keys::Up}, 1},
      {9, {keys::PadUp}, 5},
      {5, {keys::PadDown}, 9},
      {1, {kS}, 9},
      {1, {kS, kS}, 11},
      {1, {kS, kS, kS}, 13},
      {1, {kS, kS, kS, kS}, 17},
      {1, {kS, kS, kS, kS, kS}, 9},
      {1, {kR}, 20},
      {20, {kR}, 20},
      {5, {kQ, keys::Space, keys::Left}, 5},
      {9, {keys::Home}, 1},
      {9, {keys::PadEnd}, 20},
  };
  for (const auto& c : cases) {
    WidgetRig rig(false);
    for (KeyCode k : c.keys) rig.terminal.PressKey(k);
    rig.terminal.PressKey(keys::Enter);
    int choice = c.start;
    const KeyCode key = PickList(rig.ui, choice, kBrowseList);
    EXPECT_EQ(choice, c.choice) << "from " << c.start << " with " << c.keys.size() << " keys";
    EXPECT_EQ(key, keys::Enter);
    EXPECT_EQ(rig.terminal.PendingKeys(), 0u);
  }
}

TEST(PickList, HighlightsOneRowAndLeavesNoneOnReturn) {
  for (const bool color : {true, false}) {
    WidgetRig rig(false);
    rig.library.SetUseColor(color);
    rig.FillBackground();
    const auto before = rig.Snapshot();
    rig.terminal.PressKeys({keys::Down, keys::F1});
    int choice = 1;
    const KeyCode key = PickList(rig.ui, choice, kBrowseList);
    ASSERT_EQ(choice, 3);
    EXPECT_EQ(key, keys::F1);
    // At the last key read row 3 of the list (screen row 5) was the current one.
    EXPECT_EQ(rig.terminal.CursorRow(), 5);
    // The cursor offset counts from the list's left column: 4 + 3 = 7.
    EXPECT_EQ(rig.terminal.CursorCol(), 7);
    for (int c = 3; c <= 30; ++c) {
      const Cell& was = CellOf(before, 5, c);
      Cell want = was;
      if (c >= 4 && c <= 29) want.attr = kHigh;
      if (!color && c == 4) want = Cell{0x10, kHigh | 0x80};
      if (!color && c == 29) want = Cell{0x11, kHigh | 0x80};
      EXPECT_EQ(rig.terminal.CellAt(5, c), want) << "colour " << color << " col " << c;
    }
    // Row 1 was un-highlighted when it was left; every list row is normal on return.
    for (int r = 3; r <= 22; ++r) {
      for (int c = 4; c <= 29; ++c) {
        const Cell& was = CellOf(before, r, c);
        // Down from row 1 passes over blank row 2, so screen row 4 must keep its background; only
        // rows that held the highlight are repainted.
        const bool touched = r == 3 || r == 5;
        const bool edge = c == 4 || c == 29;
        Cell want = was;
        // In monochrome the triangles replaced the edge characters, so those cells come back as
        // blanks; in colour the characters survive.
        if (touched) want = Cell{(!color && edge) ? std::uint8_t{' '} : was.ch, kNormal};
        EXPECT_EQ(rig.Now(r, c), want) << "colour " << color << " at " << r << "," << c;
      }
    }
  }
}

}  // namespace
}  // namespace qlz

#include "widgets/option_bar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen/library_items.h"
#include "widget_rig.h"

namespace qlz {
namespace {

using testing::CellOf;
using testing::WidgetRig;

constexpr std::uint8_t kNormal = 0x17;
constexpr std::uint8_t kHigh = 0x71;
constexpr KeyCode kA = 0x1E61;  // a
constexpr KeyCode kCapA = 0x1E41;
constexpr KeyCode kZ = 0x2C7A;
constexpr KeyCode kC = 0x2E43;

struct Bar {
  const char* name;
  OptionBarLayout layout;
  std::string hot;
  LeaveDirections leave;
  KeyList end_keys;
};

const Bar kMainMenu{"main menu", bars::kMainMenu, "CLMABAHAL", kNoLeave,
                    MakeKeyList(keys::Enter, keys::F1, keys::Esc)};
const Bar kViewer{"viewer", bars::kEntryViewer, "PNHLEPRD", LeaveDirections{1, 0, 0, 0},
                  MakeKeyList(keys::PgUp, keys::PgDn, keys::F1, keys::Enter, keys::Esc)};
const Bar kOneRow{"one row", bars::kEntryForm, "HSC", kLeaveUpDown,
                  MakeKeyList(keys::F1, keys::F4, keys::Esc, keys::Enter)};
const Bar kOneRowRight{"one row, right", bars::kEntryForm, "HSC", LeaveDirections{0, 1, 0, 1},
                       MakeKeyList(keys::Esc)};
const Bar kGap{"blank item", bars::kEntryForm, "A B", kNoLeave, MakeKeyList(keys::Esc)};
const Bar kBlankEnd{"blank last", bars::kEntryForm, "AB ", LeaveDirections{0, 1, 0, 0},
                    MakeKeyList(keys::Esc)};
const Bar kBlankFirst{"blank first", bars::kEntryForm, " AB", kNoLeave, MakeKeyList(keys::Esc)};

// The bar's options in the test colours.
OptionBarOptions Options(const Bar& bar) {
  return {.Layout = bar.layout,
          .HotLetters = bar.hot,
          .Leave = bar.leave,
          .EndKeys = bar.end_keys,
          .NormalAttr = kNormal,
          .HighlightAttr = kHigh};
}

struct MoveCase {
  const Bar* bar;
  int start;
  std::vector<KeyCode> keys;  // the bar must end on the last one
  int choice;
  KeyCode key;
};

void PrintTo(const MoveCase& c, std::ostream* os) {
  *os << c.bar->name << " from " << c.start << " with " << c.keys.size() << " keys";
}

class OptionBarMoves : public ::testing::TestWithParam<MoveCase> {};

TEST_P(OptionBarMoves, EndsWithChoiceAndKey) {
  const MoveCase& c = GetParam();
  WidgetRig rig(false);
  for (KeyCode k : c.keys) rig.terminal.PressKey(k);
  int choice = c.start;
  const KeyCode key = OptionBar(rig.ui, choice, Options(*c.bar));
  EXPECT_EQ(choice, c.choice);
  EXPECT_EQ(key, c.key);
  EXPECT_EQ(rig.terminal.PendingKeys(), 0u) << "the bar ended early";
}

INSTANTIATE_TEST_SUITE_P(
    Rules, OptionBarMoves,
    ::testing::Values(
        // Main menu: three columns of three, wrapping through all items.
        MoveCase{&kMainMenu, 3, {keys::Down, keys::Esc}, 4, keys::Esc},
        MoveCase{&kMainMenu, 1, {keys::Up, keys::Enter}, 9, keys::Enter},
        MoveCase{&kMainMenu, 9, {keys::Down, keys::Esc}, 1, keys::Esc},
        MoveCase{&kMainMenu, 8, {keys::Right, keys::Esc}, 2, keys::Esc},
        MoveCase{&kMainMenu, 2, {keys::Left, keys::Esc}, 8, keys::Esc},
        MoveCase{&kMainMenu, 5, {keys::Right, keys::Esc}, 8, keys::Esc},
        MoveCase{&kMainMenu, 5, {keys::Left, keys::Esc}, 2, keys::Esc},
        MoveCase{&kMainMenu, 3, {keys::PadDown, keys::PadRight, keys::Esc}, 7, keys::Esc},
        MoveCase{&kMainMenu, 5, {keys::Home, keys::F1}, 1, keys::F1},
        MoveCase{&kMainMenu, 5, {keys::PadEnd, keys::F1}, 9, keys::F1},
        // Hot letters: upper-cased, searched from the next item round, never ending.
        MoveCase{&kMainMenu, 6, {kA, keys::Esc}, 8, keys::Esc},
        MoveCase{&kMainMenu, 8, {kCapA, keys::Esc}, 4, keys::Esc},
        MoveCase{&kMainMenu, 1, {kC, keys::Esc}, 1, keys::Esc},
        MoveCase{&kMainMenu, 4, {kZ, keys::Esc}, 4, keys::Esc},
        // Neither movement, hot letter nor end key: ignored.
        MoveCase{&kMainMenu, 4, {keys::Space, keys::Backspace, keys::Tab, keys::Esc}, 4, keys::Esc},
        // Viewer bar: Up leaves from the top row only.
        MoveCase{&kViewer, 1, {keys::Up}, 1, keys::Up},
        MoveCase{&kViewer, 3, {keys::Up}, 3, keys::Up},
        MoveCase{&kViewer, 5, {keys::PadUp}, 5, keys::PadUp},
        MoveCase{&kViewer, 7, {keys::Up}, 7, keys::Up},
        MoveCase{&kViewer, 2, {keys::Up, keys::Esc}, 1, keys::Esc},
        MoveCase{&kViewer, 4, {keys::Up, keys::Esc}, 3, keys::Esc},
        MoveCase{&kViewer, 8, {keys::Up, keys::Esc}, 7, keys::Esc},
        MoveCase{&kViewer, 2, {keys::Down, keys::Esc}, 3, keys::Esc},
        MoveCase{&kViewer, 8, {keys::Down, keys::Esc}, 1, keys::Esc},
        // One-row bars: Up and Down end wherever the highlight is.
        MoveCase{&kOneRow, 2, {keys::Up}, 2, keys::Up},
        MoveCase{&kOneRow, 3, {keys::Down}, 3, keys::Down},
        MoveCase{&kOneRow, 1, {keys::Left, keys::Esc}, 3, keys::Esc},
        MoveCase{&kOneRow, 3, {keys::Right, keys::Esc}, 1, keys::Esc},
        MoveCase{&kOneRowRight, 3, {keys::Right}, 3, keys::Right},
        MoveCase{&kOneRowRight, 1, {keys::Left}, 1, keys::Left},
        MoveCase{&kOneRowRight, 1, {keys::Right, keys::Right, keys::Esc}, 3, keys::Esc},
        // Blank hot letters are passed over by movement.
        MoveCase{&kGap, 1, {keys::Right, keys::Esc}, 3, keys::Esc},
        MoveCase{&kGap, 3, {keys::Left, keys::Esc}, 1, keys::Esc},
        MoveCase{&kGap, 3, {keys::Up, keys::Esc}, 1, keys::Esc},
        MoveCase{&kBlankEnd, 1, {keys::End, keys::Esc}, 2, keys::Esc},
        MoveCase{&kBlankFirst, 3, {keys::Home, keys::Esc}, 2, keys::Esc},
        // A leave met while passing over a blank item ends the bar on the item it left.
        MoveCase{&kBlankEnd, 2, {keys::Right}, 2, keys::Right}));

TEST(OptionBar, HighlightCursorAndNormalOnReturn) {
  WidgetRig rig(false);
  rig.FillBackground();
  const auto before = rig.Snapshot();
  // Main menu item 5: rows 16-18, columns 29-51; cursor offset (1, 2).
  rig.terminal.PressKeys({keys::Esc});
  int choice = 5;
  OptionBar(rig.ui, choice, Options(kMainMenu));
  for (int r = 15; r <= 19; ++r) {
    for (int c = 28; c <= 52; ++c) {
      const bool inside = r >= 16 && r <= 18 && c >= 29 && c <= 51;
      const Cell& was = CellOf(before, r, c);
      // While it waited: highlighted, characters untouched on colour palettes.
      EXPECT_EQ(rig.terminal.CellAt(r, c), inside ? (Cell{was.ch, kHigh}) : was) << r << "," << c;
      // On return: normal attribute, the first and last column blanked.
      const bool edge = inside && (c == 29 || c == 51);
      const Cell want = !inside ? was : Cell{edge ? std::uint8_t{' '} : was.ch, kNormal};
      EXPECT_EQ(rig.Now(r, c), want) << r << "," << c;
    }
  }
  EXPECT_EQ(rig.terminal.CursorRow(), 17);
  EXPECT_EQ(rig.terminal.CursorCol(), 31);
}

TEST(OptionBar, MonochromeTrianglesBlinkAndMoveWithTheHighlight) {
  WidgetRig rig(false);
  rig.library.SetUseColor(false);
  rig.FillBackground();
  // Main menu: item 1 at rows 12-14, columns 3-25; item 2 at rows 16-18.
  rig.terminal.PressKeys({keys::Down, keys::Esc});
  int choice = 1;
  OptionBar(rig.ui, choice, Options(kMainMenu));
  ASSERT_EQ(choice, 2);
  // The terminal shows the grid of the last key read: item 2 marked, item 1 cleared.
  for (int r = 16; r <= 18; ++r) {
    EXPECT_EQ(rig.terminal.CellAt(r, 3), (Cell{0x10, kHigh | 0x80})) << r;
    EXPECT_EQ(rig.terminal.CellAt(r, 25), (Cell{0x11, kHigh | 0x80})) << r;
    EXPECT_EQ(rig.terminal.CellAt(r, 4).attr, kHigh);
  }
  for (int r = 12; r <= 14; ++r) {
    EXPECT_EQ(rig.terminal.CellAt(r, 3), (Cell{' ', kNormal})) << r;
    EXPECT_EQ(rig.terminal.CellAt(r, 25), (Cell{' ', kNormal})) << r;
  }
  for (int r = 16; r <= 18; ++r) {
    EXPECT_EQ(rig.Now(r, 3), (Cell{' ', kNormal})) << r;
    EXPECT_EQ(rig.Now(r, 25), (Cell{' ', kNormal})) << r;
  }
}

TEST(OptionBar, ItemPositionsFollowTheLayout) {
  // Viewer: two rows per column, items 1 x 17 with column gap 3.
  EXPECT_EQ(OptionItemRow(bars::kEntryViewer, 1), 22);
  EXPECT_EQ(OptionItemRow(bars::kEntryViewer, 2), 24);
  EXPECT_EQ(OptionItemCol(bars::kEntryViewer, 3), 22);
  EXPECT_EQ(OptionItemCol(bars::kEntryViewer, 8), 62);
  // Main menu: rows 12, 16, 20; columns 3, 29, 55.
  EXPECT_EQ(OptionItemRow(bars::kMainMenu, 6), 20);
  EXPECT_EQ(OptionItemCol(bars::kMainMenu, 7), 55);
}

}  // namespace
}  // namespace qlz

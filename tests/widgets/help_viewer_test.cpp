/*
 * Drives the help viewer, the single help page and the prompt line on a simulated terminal and
 * checks the cells they leave. The viewer tests queue their keys first, because the call returns
 * only after reading one that ends it. Two grids are then compared: the terminal's, which still
 * holds what was shown at the last key read, and the rig's own, which must be back to the snapshot
 * taken before the call.
 */
#include "widgets/help_viewer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen/library_items.h"
#include "widget_rig.h"
#include "widgets/prompt_line.h"

namespace qlz {
namespace {

using testing::CellOf;
using testing::kBarAttr;
using testing::kHelpAttr;
using testing::kPageAttr;
using testing::WidgetRig;

constexpr KeyCode kE = 0x1265;  // e

class HelpViewerTest : public ::testing::Test {
 protected:
  // The snapshot comes last so that it includes the filled background. The colours differ from
  // each other so a check can tell which entry was used: 0x2E for the page line's text, 0x3C for
  // its two end characters, 0x70 for the highlighted item.
  HelpViewerTest() {
    rig.ui.colors.HelpColors[2] = 0x2E;
    rig.ui.colors.HelpColors[3] = 0x3C;
    rig.ui.colors.Colors[0] = 0x07;
    rig.ui.colors.Colors[1] = 0x70;
    rig.FillBackground();
    rig.screen.SetCursor(9, 33);
    before = rig.Snapshot();
  }

  // The page the terminal showed at the last key read (pages are filled with their
  // number), and the digit of the page line.
  char PageShown() const { return static_cast<char>(rig.terminal.CellAt(4, 7).ch); }
  // The page line starts at column 7 with its end character, a blank, "Page" and another blank, so
  // the digit falls on 7 + 7 = 14.
  char CounterShown() const { return static_cast<char>(rig.terminal.CellAt(22, 14).ch); }

  // The cursor is packed with the row in the high byte and the column in the low one, so 9, 33
  // reads back as 2337. No pending keys means the viewer did not end before the last queued key.
  void ExpectRestored() {
    EXPECT_EQ(rig.Snapshot(), before);
    EXPECT_EQ(rig.screen.GetCursor(), (9 << 8) | 33);
    EXPECT_EQ(rig.terminal.PendingKeys(), 0u);
  }

  WidgetRig rig;
  std::vector<Cell> before;
};

TEST_F(HelpViewerTest, PageLineAndFirstPage) {
  rig.terminal.PressKey(keys::Esc);
  HelpViewer(rig.ui, help::kMainMenu);
  EXPECT_EQ(rig.terminal.CellAt(4, 7), (Cell{'1', kPageAttr}));
  EXPECT_EQ(rig.terminal.CellAt(6, 26), (Cell{'1', kPageAttr}));
  EXPECT_EQ(rig.terminal.CellAt(7, 7), (Cell{'h', kHelpAttr})) << "help background around it";
  EXPECT_EQ(rig.terminal.RowText(22, 7, 15), "\xB4 Page 1 of 3 \xC3");
  EXPECT_EQ(rig.terminal.CellAt(22, 7).attr, 0x3C);
  EXPECT_EQ(rig.terminal.CellAt(22, 21).attr, 0x3C);
  for (int c = 8; c <= 20; ++c) EXPECT_EQ(rig.terminal.CellAt(22, c).attr, 0x2E) << c;
  EXPECT_EQ(rig.terminal.CellAt(22, 22), (Cell{'h', kHelpAttr}));
  // The viewer's bar (picture 19) with Next highlighted: items at columns 4, 29, 54.
  EXPECT_EQ(rig.terminal.CellAt(24, 30), (Cell{'v', 0x70}));
  EXPECT_EQ(rig.terminal.CellAt(24, 5).ch, 'v');
  EXPECT_EQ(rig.terminal.CellAt(24, 2), (Cell{'v', kBarAttr}));
  EXPECT_EQ(rig.terminal.CursorRow(), 24);
  EXPECT_EQ(rig.terminal.CursorCol(), 36);
  ExpectRestored();
}

struct PageCase {
  const char* name;
  std::vector<KeyCode> keys;  // before the final Esc
  char page;
};

// With three pages, PgDn three times goes 1, 2, 3, 1, and PgUp on page 1 gives 3. The letter P
// only moves the highlight; the Enter after it turns the page.
TEST_F(HelpViewerTest, PagesWrapBothWays) {
  const PageCase cases[] = {
      {"PgDn", {keys::PgDn}, '2'},
      {"PgDn past the last", {keys::PgDn, keys::PgDn, keys::PgDn}, '1'},
      {"PgUp on the first", {keys::PgUp}, '3'},
      {"Enter on Next", {keys::Enter}, '2'},
      {"P then Enter", {0x1970, keys::Enter}, '3'},
  };
  for (const auto& c : cases) {
    // All cases share one rig and help_choice outlives a call, so each case is put back on Next;
    // "Enter on Next" relies on it.
    rig.ui.help_choice = 2;
    for (KeyCode k : c.keys) rig.terminal.PressKey(k);
    rig.terminal.PressKey(keys::Esc);
    HelpViewer(rig.ui, help::kMainMenu);
    EXPECT_EQ(PageShown(), c.page) << c.name;
    EXPECT_EQ(CounterShown(), c.page) << c.name;
    ExpectRestored();
  }
}

TEST_F(HelpViewerTest, ExitItemLeavesAndIsRemembered) {
  rig.terminal.PressKeys({kE, keys::Enter});
  HelpViewer(rig.ui, help::kStatistics);
  ExpectRestored();
  EXPECT_EQ(rig.ui.help_choice, 3);
  // The next viewer opens on Exit: Enter alone leaves.
  rig.terminal.PressKeys({keys::Enter});
  HelpViewer(rig.ui, help::kMatchList);
  ExpectRestored();
}

TEST_F(HelpViewerTest, OnePageTopicKeepsItsPage) {
  // Picture 27 is filled with '2', yet the page line must say 1 of 1: the counter follows the
  // position within the topic, not the picture. PgDn and PgUp both wrap onto the same page.
  const HelpTopic one{1, {27}};
  rig.terminal.PressKeys({keys::PgDn, keys::PgUp, keys::Esc});
  HelpViewer(rig.ui, one);
  EXPECT_EQ(PageShown(), '2');
  EXPECT_EQ(rig.terminal.RowText(22, 7, 15), "\xB4 Page 1 of 1 \xC3");
  ExpectRestored();
}

TEST_F(HelpViewerTest, ShowHelpPageRestoresScreenAndCursor) {
  rig.terminal.PressKey(keys::F1);
  ShowHelpPage(rig.ui, 28);
  EXPECT_EQ(rig.terminal.CellAt(4, 7), (Cell{'3', kPageAttr}));
  EXPECT_EQ(rig.terminal.CellAt(1, 1), (Cell{'h', kHelpAttr}));
  EXPECT_EQ(rig.terminal.CellAt(24, 40), (Cell{'s', kBarAttr}));
  EXPECT_EQ(rig.terminal.CellAt(22, 14), (Cell{'h', kHelpAttr})) << "no page line";
  EXPECT_EQ(rig.terminal.CursorRow(), 24);
  EXPECT_EQ(rig.terminal.CursorCol(), 26);
  ExpectRestored();
}

TEST(ShowPromptLine, BlanksFromColumnThroughSeventyNine) {
  WidgetRig rig(false);
  rig.ui.colors.Colors[2] = 0x30;
  rig.ui.colors.Colors[3] = 0x3F;
  rig.FillBackground();
  const auto before = rig.Snapshot();
  // The literal is split because a hex escape takes in every hex digit after it, and F and 1 would
  // both be read as part of \x02.
  ShowPromptLine(rig.ui, 25, 23,
                 "Press \x02"
                 "F1\x02 for help.");
  for (int c = 1; c <= 80; ++c) {
    const Cell& was = CellOf(before, 25, c);
    if (c < 23 || c == 80) {
      EXPECT_EQ(rig.Now(25, c), was) << c;
      continue;
    }
    const std::string text = "Press F1 for help.";
    const int i = c - 23;
    const char want = i < static_cast<int>(text.size()) ? text[static_cast<std::size_t>(i)] : ' ';
    // "Press " fills offsets 0 to 5, so the switched attribute covers offsets 6 and 7, columns 29
    // and 30.
    const std::uint8_t attr = (i == 6 || i == 7) ? 0x3F : 0x30;
    EXPECT_EQ(rig.Now(25, c), (Cell{static_cast<std::uint8_t>(want), attr})) << c;
  }
  for (int r = 1; r <= 24; ++r) EXPECT_EQ(rig.Now(r, 40), CellOf(before, r, 40)) << r;
}

TEST(ShowPromptLine, TooLongTextStopsBeforeColumnEighty) {
  WidgetRig rig(false);
  rig.ui.colors.Colors[2] = 0x30;
  rig.ui.colors.Colors[3] = 0x3F;
  rig.FillBackground();
  const Cell corner = rig.Now(25, 80);
  // 60 cells from column 22 would end in column 81; the switches take no cell.
  const std::string text = std::string(57, 'p') + "\x02" + "xyz";
  ShowPromptLine(rig.ui, 25, 22, text);
  // The 57 letters fill columns 22 to 78, which leaves column 79 for the x; y and z are dropped.
  EXPECT_EQ(rig.RowText(25, 22, 58), std::string(57, 'p') + "x");
  EXPECT_EQ(rig.Now(25, 79), (Cell{'x', 0x3F}));
  EXPECT_EQ(rig.Now(25, 80), corner);
}

}  // namespace
}  // namespace qlz

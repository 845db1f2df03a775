/*
 * Checks the message box and the two yes/no questions, down to single cells, cursor position and
 * beeps. Box kinds that wait for a key close themselves and restore the screen, so their picture
 * is read from rig.terminal as of the last key read; the others stay open and are read from
 * rig.screen. An open box is tracked in rig.ui.box until a call with MessageKind::Close brings
 * back the saved screen and cursor. AskYesNo uses such a box, while AskYesNoInline writes into an
 * existing row and leaves its text there.
 */
#include "widgets/message_box.h"

#include <gtest/gtest.h>

#include <string>

#include "widget_rig.h"

namespace qlz {
namespace {

using testing::CellOf;
using testing::WidgetRig;

constexpr std::uint8_t kBoxAttr = 0x4F;

// One box with its expected place. The top row is 10 in every case and is therefore not a member.
// With an empty prompt the two columns after it are not used.
struct BoxCase {
  std::string line1;
  std::string line2;
  MessageKind kind;
  int col;
  int width;
  int height;
  std::string prompt;  // empty: none
  int prompt_col;
  int cursor_col;
};

// Keeps failure messages readable: GoogleTest would otherwise print the parameter as raw bytes.
void PrintTo(const BoxCase& c, std::ostream* os) {
  *os << "kind " << static_cast<int>(c.kind) << " '" << c.line1 << "' / '" << c.line2 << "'";
}

class MessageBoxGeometry : public ::testing::TestWithParam<BoxCase> {};

// Checks the box as the terminal showed it when the widget waited for a key (kinds 2 and
// 5) or as it stands after the call (the kinds that stay open).
TEST_P(MessageBoxGeometry, FrameTextsPromptAndCursor) {
  const BoxCase& c = GetParam();
  WidgetRig rig(false);
  rig.FillBackground();
  const bool waits = c.kind == MessageKind::PressAnyKey || c.kind == MessageKind::PressAnyKeyQuiet;
  // Only the kinds that wait get a key, which has to be queued before the call. For the others it
  // would stay in the queue unread.
  if (waits) rig.terminal.PressKey(keys::F1);
  const auto before = rig.Snapshot();
  MessageBox(rig.ui, c.line1, c.line2, c.kind, kBoxAttr);

  // Hides the two sources from the checks below. A box that waited is gone by now, so only the
  // terminal still has its picture.
  auto cell = [&](int r, int col) -> Cell {
    return waits ? rig.terminal.CellAt(r, col) : rig.screen.CellAt(r, col);
  };
  const int last_row = 10 + c.height - 1;
  const int last_col = c.col + c.width - 1;
  EXPECT_EQ(cell(10, c.col), (Cell{0xC9, kBoxAttr}));
  EXPECT_EQ(cell(10, last_col), (Cell{0xBB, kBoxAttr}));
  EXPECT_EQ(cell(last_row, c.col), (Cell{0xC8, kBoxAttr}));
  EXPECT_EQ(cell(last_row, last_col), (Cell{0xBC, kBoxAttr}));
  EXPECT_EQ(cell(11, c.col), (Cell{0xBA, kBoxAttr}));
  EXPECT_EQ(cell(10, c.col + 1), (Cell{0xCD, kBoxAttr}));
  // Left of the box and above it nothing changed.
  EXPECT_EQ(cell(10, c.col - 1), CellOf(before, 10, c.col - 1));
  EXPECT_EQ(cell(9, c.col), CellOf(before, 9, c.col));

  // Line 1 centred on row 12 over the whole screen width, line 2 on row 13.
  auto row_text = [&](int r, int from, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s.push_back(static_cast<char>(cell(r, from + i).ch));
    return s;
  };
  const int l1 = static_cast<int>(c.line1.size());
  // Columns count from 1 and the division rounds down: 30 characters start at 26, and the 5 of
  // "Save?" at 38.
  EXPECT_EQ(row_text(12, (80 - l1) / 2 + 1, l1), c.line1);
  EXPECT_EQ(cell(12, (80 - l1) / 2 + 1).attr, kBoxAttr);
  if (!c.line2.empty()) {
    const int l2 = static_cast<int>(c.line2.size());
    EXPECT_EQ(row_text(13, (80 - l2) / 2 + 1, l2), c.line2);
  }

  // The prompt stands two rows above the bottom border: a box 7 high ends on row 16 and has it on
  // row 14, one 8 high on row 15.
  const int prompt_row = c.height + 7;
  if (!c.prompt.empty()) {
    EXPECT_EQ(row_text(prompt_row, c.prompt_col, static_cast<int>(c.prompt.size())), c.prompt);
    EXPECT_EQ(cell(prompt_row, c.prompt_col).attr, kBoxAttr);
    EXPECT_EQ(cell(prompt_row, c.prompt_col - 1).ch, ' ');
    // GetCursor packs the row into the high byte and the column into the low one.
    const int row = waits ? rig.terminal.CursorRow() : rig.screen.GetCursor() >> 8;
    const int col = waits ? rig.terminal.CursorCol() : rig.screen.GetCursor() & 0xFF;
    EXPECT_EQ(row, prompt_row);
    EXPECT_EQ(col, c.cursor_col);
  } else {
    for (int r = 11; r < last_row; ++r) {
      // Rows 12 and 13 are left out because they belong to the message lines. The rest of the
      // inside must be blank, which shows that no prompt was drawn.
      if (r == 12 || r == 13) continue;
      EXPECT_EQ(row_text(r, c.col + 1, c.width - 2),
                std::string(static_cast<std::size_t>(c.width - 2), ' '));
    }
  }

  if (waits) {
    EXPECT_EQ(rig.terminal.PendingKeys(), 0u);
    EXPECT_EQ(rig.Snapshot(), before) << "a box that closes itself restores the screen";
    // Of the two waiting kinds only PressAnyKey sounds, and just once.
    EXPECT_EQ(rig.terminal.BeepCount(), c.kind == MessageKind::PressAnyKey ? 1 : 0);
    EXPECT_FALSE(rig.ui.box.open);
  } else {
    EXPECT_TRUE(rig.ui.box.open);
    EXPECT_EQ(rig.terminal.BeepCount(), 0);
  }
}

const std::string k30(30, 'x');

// Where the message decides the width it is the longer line plus 6: 30 gives 36, 45 gives 51 and
// 72 gives 78. With a short message the prompt decides, as for "Save?" with 21 and "Note" with 35.
// A second line makes the box 8 high instead of 7. The cursor follows the dots directly, 27 + 28 =
// 55, but after a colon one blank comes first: 32 + 13 + 1 = 46.
INSTANTIATE_TEST_SUITE_P(
    Kinds, MessageBoxGeometry,
    ::testing::Values(
        BoxCase{k30, "", MessageKind::PressAnyKey, 23, 36, 7, "Press any key to continue...", 27,
                55},
        BoxCase{"Clearing previous file from memory.", "", MessageKind::PleaseWait, 20, 41, 7,
                "Please Wait...", 34, 48},
        BoxCase{"Searching for QLZ INDEXER files in directory:", "\"C:\\QLZ\\\"",
                MessageKind::PleaseWait, 15, 51, 8, "Please Wait...", 34, 48},
        BoxCase{"Save?", "", MessageKind::YesNoPrompt, 30, 21, 7, "Press Y or N:", 32, 46},
        BoxCase{"Go", "two", MessageKind::EscPrompt, 27, 27, 8, "Press ESC to abort:", 32, 52},
        BoxCase{"Note", "", MessageKind::PressAnyKeyQuiet, 23, 35, 7,
                "Press any key to continue...", 27, 55},
        BoxCase{"Hi", "", MessageKind::NoPrompt, 37, 8, 7, "", 0, 0},
        BoxCase{std::string(72, 'w'), "", MessageKind::NoPrompt, 2, 78, 7, "", 0, 0}));

TEST(MessageBox, ShadowCellsAndCloseRestoresScreenAndCursor) {
  WidgetRig rig(false);
  rig.FillBackground();
  rig.screen.SetCursor(3, 4);
  const auto before = rig.Snapshot();
  // 30 characters: box at column 23, 36 wide, rows 10-16.
  MessageBox(rig.ui, std::string(30, 'm'), "", MessageKind::NoPrompt, kBoxAttr);
  for (int c = 1; c <= 80; ++c) {
    // One row more than box and shadow on either side, so that drawing too far up or down is
    // noticed.
    for (int r = 9; r <= 18; ++r) {
      const Cell& was = CellOf(before, r, c);
      const Cell& now = rig.screen.CellAt(r, c);
      const bool in_box = r >= 10 && r <= 16 && c >= 23 && c <= 58;
      // The shadow is shifted two columns right and one row down. Row 17 is therefore dark from 25
      // to 60, and columns 59 and 60 only from row 11 on.
      const bool shadow =
          (r == 17 && c >= 25 && c <= 60) || (r >= 11 && r <= 16 && (c == 59 || c == 60));
      if (in_box) continue;
      if (shadow) {
        // A shadow changes the attribute to 8 and keeps the character, so the text underneath
        // stays readable.
        EXPECT_EQ(now, (Cell{was.ch, 8})) << "shadow at " << r << "," << c;
      } else {
        EXPECT_EQ(now, was) << "untouched at " << r << "," << c;
      }
    }
  }
  // Close uses neither the text nor the attribute it is given; it only undoes the open box.
  MessageBox(rig.ui, "ignored", "", MessageKind::Close, 0);
  EXPECT_EQ(rig.Snapshot(), before);
  EXPECT_EQ(rig.screen.GetCursor(), (3 << 8) | 4);
  EXPECT_FALSE(rig.ui.box.open);
}

// Colour is switched off in the library in both runs, so the adapter alone makes the difference.
// The two cells tested lie in the bottom and the right part of the shadow.
TEST(MessageBox, NoShadowOnMonoAdapterButShadowWithMonoPalettes) {
  for (const bool mono_adapter : {true, false}) {
    WidgetRig rig(false);
    rig.terminal.SetMonochrome(mono_adapter);
    rig.screen.DetectVideo();
    rig.library.SetUseColor(false);
    rig.FillBackground();
    const auto before = rig.Snapshot();
    MessageBox(rig.ui, std::string(30, 'm'), "", MessageKind::NoPrompt, kBoxAttr);
    const std::uint8_t expected = mono_adapter ? CellOf(before, 17, 31).attr : 8;
    EXPECT_EQ(rig.screen.CellAt(17, 31).attr, expected) << "mono adapter " << mono_adapter;
    EXPECT_EQ(rig.screen.CellAt(12, 60).attr, mono_adapter ? CellOf(before, 12, 60).attr : 8);
  }
}

// If the second call saved the screen afresh, it would save the first box too and bring it back at
// the end. The screen from before the first box has to be kept. PressAnyKey closes on the Enter,
// so the final Close must then leave the screen as it is.
TEST(MessageBox, OpeningASecondBoxStillRestoresTheOriginalScreen) {
  WidgetRig rig(false);
  rig.FillBackground();
  const auto before = rig.Snapshot();
  MessageBox(rig.ui, "Working on something long", "", MessageKind::PleaseWait, kBoxAttr);
  rig.terminal.PressKey(keys::Enter);
  MessageBox(rig.ui, "Short", "", MessageKind::PressAnyKey, kBoxAttr);
  MessageBox(rig.ui, "", "", MessageKind::Close, 0);
  EXPECT_EQ(rig.Snapshot(), before);
}

struct YesNoCase {
  std::vector<KeyCode> keys;
  bool answer;
};

// Each list ends with the one key that may answer. An empty queue afterwards shows that the keys
// before it were read and passed over, and that Enter does not count as a yes.
TEST(AskYesNo, OnlyYNOrEscAnswerAndTheBoxCloses) {
  const YesNoCase cases[] = {
      {{0x1579}, true},                                           // y
      {{0x1559}, true},                                           // Y
      {{0x316E}, false},                                          // n
      {{keys::Esc}, false},                                       //
      {{keys::F1, keys::Enter, 0x2D78, keys::Up, 0x1579}, true},  // ignored keys, then y
      {{keys::F1, keys::Space, 0x314E}, false},
  };
  for (const auto& c : cases) {
    WidgetRig rig(false);
    rig.FillBackground();
    rig.screen.SetCursor(5, 6);
    const auto before = rig.Snapshot();
    for (KeyCode k : c.keys) rig.terminal.PressKey(k);
    EXPECT_EQ(AskYesNo(rig.ui, "Really?", "", kBoxAttr), c.answer) << c.keys.size() << " keys";
    EXPECT_EQ(rig.terminal.PendingKeys(), 0u);
    // While waiting the prompt was shown.
    EXPECT_EQ(rig.terminal.RowText(14, 32, 13), "Press Y or N:");
    EXPECT_EQ(rig.Snapshot(), before);
    EXPECT_EQ(rig.screen.GetCursor(), (5 << 8) | 6);
    // Ignored keys are passed over without a beep.
    EXPECT_EQ(rig.terminal.BeepCount(), 0);
  }
}

TEST(AskYesNoInline, WritesCharactersOnlyAndPlacesCursor) {
  WidgetRig rig(false);
  rig.FillBackground();
  const auto before = rig.Snapshot();
  rig.terminal.PressKeys({keys::Enter, 0x1579});
  EXPECT_TRUE(AskYesNoInline(rig.ui, 24, "IS THIS ENTRY CORRECT?"));
  // The question has 22 characters, so it starts at (71 - 22) div 2 + 1 = 25. The suffix adds 8
  // cells, which fills columns 25 to 54 and leaves the cursor on 55.
  EXPECT_EQ(rig.RowText(24, 25, 30), "IS THIS ENTRY CORRECT? (Y/N)  ");
  EXPECT_EQ(rig.terminal.CursorRow(), 24);
  EXPECT_EQ(rig.terminal.CursorCol(), 55);
  for (int c = 1; c <= 80; ++c) {
    const Cell& was = CellOf(before, 24, c);
    // The row keeps its colours over its full width, under the question as well, since only
    // characters are written.
    EXPECT_EQ(rig.screen.CellAt(24, c).attr, was.attr) << c;
    if (c < 25 || c > 54) {
      EXPECT_EQ(rig.screen.CellAt(24, c).ch, was.ch) << c;
    }
  }

  // The first question is still on the row here. The second is longer and covers it completely,
  // from column 9 to 71.
  rig.terminal.PressKey(keys::Esc);
  EXPECT_FALSE(
      AskYesNoInline(rig.ui, 24, "Are you sure you want to permanently DELETE this entry?"));
  // 55 characters: (71 - 55) div 2 + 1 = 9.
  EXPECT_EQ(rig.RowText(24, 9, 8), "Are you ");
  EXPECT_EQ(rig.terminal.CursorCol(), 9 + 55 + 8);
}

}  // namespace
}  // namespace qlz

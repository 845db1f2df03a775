/*
 * Checks how TextScreen draws, saves, clips, scrolls, reads keys and makes sound, using a
 * MemoryTerminal that records what it is sent. The drawing tests put known cells on the screen,
 * make the call under test and read the cells back through CellAt, Grid or Row, without involving
 * the terminal. Delay, KeyPressed and ReadKey push pending changes out, so the tests of that path
 * compare the terminal's contents and PresentCount around those calls. Screen rows and columns
 * count from 1, but the results of Grid and Row are indexed from 0, hence the subtractions of 1.
 */
#include "screen/text_screen.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "support/memory_terminal.h"

namespace qlz {
namespace {

class TextScreenTest : public ::testing::Test {
 protected:
  // Fills every cell with a distinct character/attribute pattern, so that a misplaced
  // copy shows.
  void Pattern() {
    // One step right changes both the character and the attribute; one step down adds 1 to the
    // letter and 3 to the attribute. Cell (1,1) gets 'C' with attribute 4. At (25,80) the sum 155
    // is masked to 27, so bit 7 stays clear. The characters stay within 'A' to 'Z', so a blank or
    // a '.' can't be mistaken for a pattern cell.
    for (int r = 1; r <= kScreenRows; ++r) {
      for (int c = 1; c <= kScreenCols; ++c) {
        screen.FillRect(r, c, 1, 1, static_cast<std::uint8_t>((r * 3 + c) & 0x7F),
                        static_cast<std::uint8_t>('A' + (r + c) % 26));
      }
    }
  }
  // Takes a snapshot in row order, so cell (r,c) is at index (r - 1) * 80 + c - 1. Tests that look
  // up single cells in a snapshot repeat this formula and depend on the loop order here.
  std::vector<Cell> Grid() const {
    std::vector<Cell> cells;
    for (int r = 1; r <= kScreenRows; ++r)
      for (int c = 1; c <= kScreenCols; ++c) cells.push_back(screen.CellAt(r, c));
    return cells;
  }
  // Returns the row's 80 raw character bytes without attributes. Column c is at index c - 1, so
  // substr(2, 4) covers columns 3 to 6.
  std::string Row(int row) {
    std::string text;
    for (int c = 1; c <= kScreenCols; ++c)
      text.push_back(static_cast<char>(screen.CellAt(row, c).ch));
    return text;
  }

  // Must be declared before screen: members are built in declaration order, and screen is
  // constructed from this object.
  MemoryTerminal terminal;
  TextScreen screen{terminal};
};

TEST_F(TextScreenTest, StartsBlankInLightGrey) {
  // The extra parentheses around the Cell are needed because the preprocessor would otherwise
  // split the macro argument at the comma inside the braces.
  for (const Cell& cell : Grid()) EXPECT_EQ(cell, (Cell{' ', 7}));
}

TEST_F(TextScreenTest, KeepAttrWritesCharactersOnly) {
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas capture nothing, so the screen has to
    // be passed in as a parameter.
    void (*draw)(TextScreen&, std::uint8_t attr);
  };
  // The three calls cover the same cells, row 3, columns 5 to 7, so one set of checks serves them.
  // For WriteCentered, the field 3 to 9 is 7 wide, and 3 + (7 - 3) / 2 gives column 5.
  const Case cases[] = {
      {"WriteText", [](TextScreen& s, std::uint8_t a) { s.WriteText(3, 5, a, "xyz"); }},
      {"WriteCentered", [](TextScreen& s, std::uint8_t a) { s.WriteCentered(3, 3, 9, a, "xyz"); }},
      {"FillRect", [](TextScreen& s, std::uint8_t a) { s.FillRect(3, 5, 1, 3, a, 'x'); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    screen.FillRect(1, 1, 25, 80, 0x1E, '.');
    c.draw(screen, KeepAttr);
    // Columns 4 and 8 are the neighbours on either side of the text, so this also catches a write
    // that is one cell too wide.
    for (int col = 4; col <= 8; ++col) EXPECT_EQ(screen.CellAt(3, col).attr, 0x1E) << col;
    EXPECT_EQ(screen.CellAt(3, 5).ch, 'x');
    c.draw(screen, 0x4F);
    EXPECT_EQ(screen.CellAt(3, 5).attr, 0x4F);
    // A real attribute must stop at the edge of the text: column 4 keeps the background's 0x1E.
    EXPECT_EQ(screen.CellAt(3, 4).attr, 0x1E);
  }
  // WriteChars takes no attribute. Row 10 still has 0x1E from the fill in the last loop pass, and
  // 'c' lands there with it.
  screen.WriteChars(10, 1, "abc");
  EXPECT_EQ(screen.CellAt(10, 3), (Cell{'c', 0x1E}));
}

TEST_F(TextScreenTest, EmptyAndZeroSizedOperationsChangeNothing) {
  Pattern();
  const auto before = Grid();
  screen.WriteText(5, 5, 0x70, "");
  screen.WriteChars(5, 5, "");
  screen.WriteCentered(5, 1, 80, 0x70, "");
  screen.FillRect(5, 5, 0, 10, 0x70, 'x');
  screen.FillRect(5, 5, 10, 0, 0x70, 'x');
  screen.PaintRect(5, 5, 0, 10, 0x70);
  screen.PaintRect(5, 5, 10, 0, 0x70);
  // Covers the whole screen, but with KeepAttr there is no attribute to set, and PaintRect doesn't
  // touch characters.
  screen.PaintRect(1, 1, 25, 80, KeepAttr);
  EXPECT_EQ(Grid(), before);
}

TEST_F(TextScreenTest, PaintRectChangesAttributesOnly) {
  Pattern();
  const auto before = Grid();
  screen.PaintRect(4, 10, 3, 23, 0x70);
  for (int r = 1; r <= kScreenRows; ++r) {
    for (int c = 1; c <= kScreenCols; ++c) {
      const Cell& was = before[static_cast<std::size_t>((r - 1) * 80 + c - 1)];
      // Height 3 from row 4 ends at row 6, and width 23 from column 10 ends at column 32; both
      // ends are included.
      const bool inside = r >= 4 && r <= 6 && c >= 10 && c <= 32;
      EXPECT_EQ(screen.CellAt(r, c), (Cell{was.ch, inside ? std::uint8_t{0x70} : was.attr}))
          << r << "," << c;
    }
  }
}

// The start column is first + floor((width - length) / 2), so an odd leftover space goes to the
// right. For 10 to 20 and "abcd", the width is 11, floor(7 / 2) is 3, and the text starts at
// column 13.
TEST_F(TextScreenTest, WriteCenteredStartColumn) {
  struct Case {
    int first, last;
    const char* text;
    int start;
  };
  // The table stores only the c_str() pointer, so this string has to outlive the loop that reads
  // the table.
  static const std::string full_width(80, 'x');
  const Case cases[] = {
      {1, 80, "ab", 40},     // floor((80 - 2) / 2) + 1
      {1, 80, "abc", 39},    // floor(78 / 2)
      {1, 80, "a", 40},      // floor(80 / 2)
      {10, 20, "abcd", 13},  // floor(27 / 2)
      {1, 80, full_width.c_str(), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Blanks the row so that remains of the previous case can't be found as the first non-space
    // character.
    screen.FillRect(2, 1, 1, 80, 7, ' ');
    screen.WriteCentered(2, c.first, c.last, 0x0F, c.text);
    const std::size_t n = std::strlen(c.text);
    // Adding 1 turns the string index into a column. If nothing was drawn, npos + 1 wraps to 0,
    // which matches no expected start.
    EXPECT_EQ(Row(2).find_first_not_of(' ') + 1, static_cast<std::size_t>(c.start));
    EXPECT_EQ(screen.CellAt(2, c.start + static_cast<int>(n) - 1).attr, 0x0F);
  }
}

TEST_F(TextScreenTest, DrawFrameSets) {
  struct Case {
    const char* name;
    const FrameChars& frame;
    const char* top;
    const char* middle;
    const char* bottom;
  };
  // The group set mixes the other two: its top and left edges use the bytes of the single frame,
  // its right and bottom edges those of the double one.
  const Case cases[] = {
      {"single", SingleFrame, "\xDA\xC4\xC4\xBF", "\xB3  \xB3", "\xC0\xC4\xC4\xD9"},
      {"double", DoubleFrame, "\xC9\xCD\xCD\xBB", "\xBA  \xBA", "\xC8\xCD\xCD\xBC"},
      {"group", GroupFrame, "\xDA\xC4\xC4\xB7", "\xB3  \xBA", "\xD4\xCD\xCD\xBC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // strlen needs a terminating zero, so a frame set has to hold nine nonzero characters followed
    // by that zero.
    EXPECT_EQ(std::strlen(c.frame), 9u);
    screen.FillRect(1, 1, 25, 80, 0x07, '.');
    // The arguments are row, column, height, width, interior attribute, border attribute and
    // characters. This frame covers rows 2 to 5 and columns 3 to 6, leaving a 2 x 2 interior.
    screen.DrawFrame(2, 3, 4, 4, 0x1F, 0x4E, c.frame);
    EXPECT_EQ(Row(1).substr(0, 8), "........");
    // Takes columns 2 to 7, one more than the frame on each side, to show that the dots next to it
    // survive.
    EXPECT_EQ(Row(2).substr(1, 6), std::string(".") + c.top + ".");
    EXPECT_EQ(Row(3).substr(2, 4), c.middle);
    EXPECT_EQ(Row(4).substr(2, 4), c.middle);
    EXPECT_EQ(Row(5).substr(2, 4), c.bottom);
    EXPECT_EQ(Row(6).substr(0, 8), "........");
    for (int r = 2; r <= 5; ++r) {
      for (int col = 3; col <= 6; ++col) {
        const bool interior = r >= 3 && r <= 4 && col >= 4 && col <= 5;
        EXPECT_EQ(screen.CellAt(r, col).attr, interior ? 0x1F : 0x4E) << r << "," << col;
      }
    }
    // With KeepAttr inside, the interior keeps characters and attributes exactly.
    screen.FillRect(1, 1, 25, 80, 0x07, '.');
    // The border is still drawn with 0x4E; only the interior is skipped, so its dots stay where
    // the earlier call left spaces.
    screen.DrawFrame(2, 3, 4, 4, KeepAttr, 0x4E, c.frame);
    EXPECT_EQ(screen.CellAt(3, 4), (Cell{'.', 0x07}));
    EXPECT_EQ(screen.CellAt(4, 5), (Cell{'.', 0x07}));
    EXPECT_EQ(screen.CellAt(3, 6).attr, 0x4E);
  }
}

TEST_F(TextScreenTest, MainFrameBlanksTheWholeScreen) {
  // Starting from letters rather than blanks makes an interior cell that the frame fails to clear
  // show up in row 13.
  Pattern();
  screen.DrawFrame(1, 1, 25, 80, 0x17, 0x17, SingleFrame);
  EXPECT_EQ(Row(1), "\xDA" + std::string(78, '\xC4') + "\xBF");
  EXPECT_EQ(Row(13), "\xB3" + std::string(78, ' ') + "\xB3");
  EXPECT_EQ(Row(25), "\xC0" + std::string(78, '\xC4') + "\xD9");
  for (const Cell& cell : Grid()) EXPECT_EQ(cell.attr, 0x17);
}

TEST_F(TextScreenTest, SaveRectLayoutAndRoundTrip) {
  Pattern();
  const CellBlock block = screen.SaveRect(5, 7, 3, 4);
  EXPECT_EQ(block.width, 4);
  EXPECT_EQ(block.height, 3);
  // Byte layout: width, height, then character/attribute pairs row by row.
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&block);
  EXPECT_EQ(bytes[0], 4);
  EXPECT_EQ(bytes[1], 3);
  EXPECT_EQ(bytes[2], screen.CellAt(5, 7).ch);
  EXPECT_EQ(bytes[3], screen.CellAt(5, 7).attr);
  // Cells are packed by the block's own width, not the screen's 80. Row 2, column 2 of a block 4
  // wide is cell 1 * 4 + 1 = 5, at byte 12; row 3, column 4 is cell 11, with its attribute at byte
  // 25.
  EXPECT_EQ(bytes[2 + 2 * 5], screen.CellAt(6, 8).ch);  // second row, second column
  EXPECT_EQ(bytes[2 + 2 * 11 + 1], screen.CellAt(7, 10).attr);

  const auto before = Grid();
  // The frame covers rows 4 to 9 and columns 6 to 13, so the saved area lies in its interior and
  // is blanked before PutImage brings it back.
  screen.DrawFrame(4, 6, 6, 8, 0x70, 0x0F, DoubleFrame);
  screen.PutImage(5, 7, block);
  const auto after = Grid();
  for (int r = 5; r <= 7; ++r)
    for (int c = 7; c <= 10; ++c) {
      const auto i = static_cast<std::size_t>((r - 1) * 80 + c - 1);
      EXPECT_EQ(after[i], before[i]) << r << "," << c;
    }

  const CellBlock full = screen.SaveRect(1, 1, 25, 80);
  screen.FillRect(1, 1, 25, 80, 0x70, ' ');
  screen.PutImage(1, 1, full);
  // Compares with after, not before, since the full block was saved while the frame was still on
  // the screen.
  EXPECT_EQ(Grid(), after);
}

TEST_F(TextScreenTest, PutImageClipping) {
  // A 3 x 4 block whose cells name their own position: 'a'+row, '0'+col.
  CellBlock block;
  block.width = 4;
  block.height = 3;
  // The character gives the block row ('a' to 'c') and the attribute gives the block column (1 to
  // 4), so a wrong cell shows which direction is off.
  for (int r = 1; r <= 3; ++r)
    for (int c = 1; c <= 4; ++c)
      block.At(r, c) = Cell{static_cast<std::uint8_t>('a' + r - 1), static_cast<std::uint8_t>(c)};

  struct Case {
    int row, col;
    // Expected visible cells: screen position -> block position.
    int first_row, first_col, rows, cols, block_row, block_col;
  };
  // Worked example for {-1, 0}: the block would cover rows -1 to 1 and columns 0 to 3. Only its
  // row 3 and its columns 2 to 4 are on the screen, at row 1, columns 1 to 3.
  const Case cases[] = {
      {5, 5, 5, 5, 3, 4, 1, 1},      // fully on screen
      {5, -1, 5, 1, 3, 2, 1, 3},     // two columns left of column 1
      {0, 5, 1, 5, 2, 4, 2, 1},      // one row above row 1
      {-1, 0, 1, 1, 1, 3, 3, 2},     // above and left
      {24, 78, 24, 78, 2, 3, 1, 1},  // runs off the bottom right
      {5, 81, 0, 0, 0, 0, 0, 0},     // column 81: nothing
      {26, 5, 0, 0, 0, 0, 0, 0},     // below the last row
      {5, -3, 0, 0, 0, 0, 0, 0},     // ends left of column 1
      {-2, 5, 0, 0, 0, 0, 0, 0},     // ends above row 1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "at " << c.row << "," << c.col);
    screen.FillRect(1, 1, 25, 80, 0x07, '.');
    screen.PutImage(c.row, c.col, block);
    int drawn = 0;
    for (int r = 1; r <= kScreenRows; ++r) {
      for (int col = 1; col <= kScreenCols; ++col) {
        const bool visible = c.rows > 0 && r >= c.first_row && r < c.first_row + c.rows &&
                             col >= c.first_col && col < c.first_col + c.cols;
        if (!visible) {
          EXPECT_EQ(screen.CellAt(r, col), (Cell{'.', 7})) << r << "," << col;
          continue;
        }
        ++drawn;
        EXPECT_EQ(screen.CellAt(r, col),
                  block.At(c.block_row + r - c.first_row, c.block_col + col - c.first_col))
            << r << "," << col;
      }
    }
    // Guards the table as well: an expected area reaching past the screen edge would count fewer
    // cells than rows * cols.
    EXPECT_EQ(drawn, c.rows * c.cols);
  }

  // Empty and malformed blocks draw nothing.
  screen.FillRect(1, 1, 25, 80, 0x07, '.');
  CellBlock empty;
  empty.width = 5;
  screen.PutImage(1, 1, empty);
  CellBlock too_tall;
  // 80 x 200 claims 16000 cells, eight times the 2000 of a full screen, so PutImage has to reject
  // the block rather than clip it.
  too_tall.width = 80;
  too_tall.height = 200;
  screen.PutImage(1, 1, too_tall);
  EXPECT_EQ(screen.CellAt(1, 1), (Cell{'.', 7}));
}

// RestoreRect reads from the same position in the full block as it writes on the screen, so
// clipping must move source and target together.
TEST_F(TextScreenTest, RestoreRectCopiesFromTheFullScreenBlock) {
  Pattern();
  const CellBlock full = screen.SaveRect(1, 1, 25, 80);
  const auto saved = Grid();
  struct Case {
    int row, col, height, width;
    int top, left, bottom, right;  // restored area, 0 when nothing
  };
  // In the second case, rows 0 to 2 and columns -2 to 2 shrink to rows 1 to 2 and columns 1 to 2.
  // In the fourth, columns -5 to 0 leave nothing.
  const Case cases[] = {
      {5, 10, 3, 20, 5, 10, 7, 29},
      {0, -2, 3, 5, 1, 1, 2, 2},  // shortened to start at row 1, column 1
      {24, 79, 5, 5, 24, 79, 25, 80},
      {1, -5, 2, 6, 0, 0, 0, 0},  // width 0 after shortening
      {26, 1, 2, 2, 0, 0, 0, 0},
      {1, 81, 2, 2, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << c.row << "," << c.col << " " << c.height << "x" << c.width);
    // The pattern contains no spaces, so a restored cell always differs from this background.
    screen.FillRect(1, 1, 25, 80, 0x70, ' ');
    screen.RestoreRect(c.row, c.col, c.height, c.width, full);
    for (int r = 1; r <= kScreenRows; ++r)
      for (int col = 1; col <= kScreenCols; ++col) {
        const bool inside =
            c.top > 0 && r >= c.top && r <= c.bottom && col >= c.left && col <= c.right;
        const Cell expected =
            inside ? saved[static_cast<std::size_t>((r - 1) * 80 + col - 1)] : Cell{' ', 0x70};
        EXPECT_EQ(screen.CellAt(r, col), expected) << r << "," << col;
      }
  }
}

TEST_F(TextScreenTest, ScrollRect) {
  // Rows 3..7 of columns 2..4 hold 'a'..'e'; the neighbours must not move.
  struct Case {
    int lines, direction;
    const char* column;  // rows 3..7 afterwards
  };
  // Direction 0 moves the rows up and 1 moves them down. Three lines down leaves only 'a' and 'b',
  // in rows 6 and 7. A count of 0, or one that reaches the height of 5, blanks the whole area.
  const Case cases[] = {
      {1, 0, "bcde "}, {2, 0, "cde  "}, {1, 1, " abcd"}, {3, 1, "   ab"},
      {5, 0, "     "}, {0, 1, "     "}, {9, 0, "     "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.lines << " dir " << c.direction);
    screen.FillRect(1, 1, 25, 80, 0x07, '.');
    for (int r = 3; r <= 7; ++r)
      screen.FillRect(r, 2, 1, 3, 0x1E, static_cast<std::uint8_t>('a' + r - 3));
    screen.ScrollRect(3, 2, 5, 3, c.lines, c.direction, 0x30);
    for (int r = 3; r <= 7; ++r) {
      const char want = c.column[r - 3];
      for (int col = 2; col <= 4; ++col) {
        // Moved rows keep their own 0x1E, while vacated rows become spaces in the attribute passed
        // to ScrollRect.
        EXPECT_EQ(screen.CellAt(r, col),
                  (Cell{static_cast<std::uint8_t>(want),
                        want == ' ' ? std::uint8_t{0x30} : std::uint8_t{0x1E}}))
            << r << "," << col;
      }
      EXPECT_EQ(screen.CellAt(r, 1).ch, '.');
      EXPECT_EQ(screen.CellAt(r, 5).ch, '.');
    }
    EXPECT_EQ(screen.CellAt(2, 2).ch, '.');
    EXPECT_EQ(screen.CellAt(8, 2).ch, '.');
  }
}

TEST_F(TextScreenTest, WritesPastTheEdgeAreDropped) {
  // 'a' and 'b' fill columns 79 and 80; 'c' and 'd' are dropped instead of wrapping to row 2.
  screen.WriteText(1, 79, 0x0F, "abcd");
  EXPECT_EQ(screen.CellAt(1, 80).ch, 'b');
  EXPECT_EQ(screen.CellAt(2, 1).ch, ' ');
  screen.FillRect(24, 79, 5, 5, 0x0F, '#');
  EXPECT_EQ(screen.CellAt(25, 80).ch, '#');
  screen.WriteText(26, 1, 0x0F, "x");  // must not write beyond the grid (ASan watches)
}

TEST_F(TextScreenTest, GridReachesTheTerminalOnlyAtKeyReadsPollsAndDelays) {
  screen.WriteText(1, 1, 0x0F, "hello");
  screen.SetCursor(3, 4);
  screen.SetCursorShape(kBlockCursor);
  // The text is already in the screen's grid, but the terminal still shows blanks because no
  // sending call has been made.
  EXPECT_EQ(terminal.RowText(1, 1, 5), "     ");
  screen.Delay(1);
  EXPECT_EQ(terminal.RowText(1, 1, 5), "hello");
  EXPECT_EQ(terminal.CellAt(1, 1).attr, 0x0F);
  EXPECT_EQ(terminal.CursorRow(), 3);
  EXPECT_EQ(terminal.CursorCol(), 4);
  EXPECT_EQ(terminal.Shape(), kBlockCursor);

  screen.WriteText(1, 1, 0x0F, "polls");
  EXPECT_FALSE(screen.KeyPressed());
  EXPECT_EQ(terminal.RowText(1, 1, 5), "polls");

  screen.WriteText(1, 1, 0x0F, "reads");
  // Queued before the call so that ReadKey has a key to return. The text has to be sent as part of
  // that same call.
  terminal.PressKey(keys::Enter);
  EXPECT_EQ(screen.ReadKey(), keys::Enter);
  EXPECT_EQ(terminal.RowText(1, 1, 5), "reads");
}

// Every drawing call that changes a cell makes the next poll send the grid, and the
// same call repeated sends nothing; the terminal then shows what the screen holds.
TEST_F(TextScreenTest, EveryDrawingChangeReachesTheTerminalOnce) {
  CellBlock image;
  image.width = 2;
  image.height = 1;
  image.At(1, 1) = Cell{'I', 0x2E};
  image.At(1, 2) = Cell{'J', 0x2E};
  CellBlock full = screen.SaveRect(1, 1, 25, 80);
  // Index 5 * 80 + 5 is row 6, column 6, the single cell the RestoreRect entry copies. Without
  // this change the block would match the blank screen there and nothing would be sent.
  full.cells[5 * kScreenCols + 5] = Cell{'R', 0x5E};
  struct Draw {
    const char* name;
    std::function<void()> draw;
  };
  // The order matters because each entry has to change what the earlier ones left: '%' replaces
  // '#', PaintRect recolours those cells, and the upward scroll moves the frame drawn at (10,10).
  const Draw draws[] = {
      {"WriteText", [&] { screen.WriteText(2, 2, 0x1F, "text"); }},
      {"WriteChars", [&] { screen.WriteChars(2, 2, "char"); }},
      {"WriteCentered", [&] { screen.WriteCentered(3, 1, 80, 0x1E, "mid"); }},
      {"FillRect", [&] { screen.FillRect(4, 4, 2, 3, 0x4F, '#'); }},
      {"FillRect keeping attributes", [&] { screen.FillRect(4, 4, 2, 3, KeepAttr, '%'); }},
      {"PaintRect", [&] { screen.PaintRect(4, 4, 2, 3, 0x70); }},
      {"DrawFrame", [&] { screen.DrawFrame(10, 10, 4, 6, 0x17, 0x1F, DoubleFrame); }},
      {"PutImage", [&] { screen.PutImage(20, 20, image); }},
      {"RestoreRect", [&] { screen.RestoreRect(6, 6, 1, 1, full); }},
      {"ScrollRect up", [&] { screen.ScrollRect(10, 10, 4, 6, 1, 0, 0x07); }},
      {"ScrollRect down", [&] { screen.ScrollRect(1, 1, 25, 80, 2, 1, 0x07); }},
  };
  // Sends whatever is pending from the start, so that the first entry's count covers its own
  // change alone.
  EXPECT_FALSE(screen.KeyPressed());
  for (const Draw& d : draws) {
    SCOPED_TRACE(d.name);
    const int sent = terminal.PresentCount();
    d.draw();
    EXPECT_FALSE(screen.KeyPressed());
    EXPECT_EQ(terminal.PresentCount(), sent + 1);
    for (int r = 1; r <= kScreenRows; ++r) {
      // ASSERT stops the test at the first difference instead of reporting up to 2000 cells.
      for (int c = 1; c <= kScreenCols; ++c) ASSERT_EQ(terminal.CellAt(r, c), screen.CellAt(r, c));
    }
    // rfind with position 0 can match only at the start of the name, so this is a prefix test.
    if (std::string(d.name).rfind("ScrollRect", 0) == 0) continue;  // moves on every call
    d.draw();
    EXPECT_FALSE(screen.KeyPressed());
    EXPECT_EQ(terminal.PresentCount(), sent + 1);
  }
}

TEST_F(TextScreenTest, UnchangedScreenIsNotSentAgain) {
  screen.WriteText(1, 1, 0x0F, "x");
  EXPECT_FALSE(screen.KeyPressed());
  // Taken after a poll, so nothing is pending and each later step can be measured against this
  // count.
  const int sent = terminal.PresentCount();
  // Rewriting the same cell, as a progress bar does once per record, changes nothing.
  screen.WriteText(1, 1, 0x0F, "x");
  EXPECT_FALSE(screen.KeyPressed());
  EXPECT_EQ(terminal.PresentCount(), sent);
  // A changed cell, cursor or shape each reach the terminal.
  screen.WriteText(1, 1, 0x0F, "y");
  EXPECT_FALSE(screen.KeyPressed());
  EXPECT_EQ(terminal.PresentCount(), sent + 1);
  screen.SetCursor(2, 2);
  EXPECT_FALSE(screen.KeyPressed());
  EXPECT_EQ(terminal.PresentCount(), sent + 2);
  screen.SetCursorShape(kHiddenCursor);
  EXPECT_FALSE(screen.KeyPressed());
  EXPECT_EQ(terminal.PresentCount(), sent + 3);
  EXPECT_EQ(terminal.RowText(1, 1, 1), "y");
}

TEST_F(TextScreenTest, CursorPositionPacking) {
  screen.SetCursor(25, 80);
  // The row is in the high byte and the column in the low byte: 25 is 0x19 and 80 is 0x50. The
  // caller can restore a saved position by splitting it the same way.
  EXPECT_EQ(screen.GetCursor(), 0x1950);
  screen.SetCursor(7, 12);
  const std::uint16_t saved = screen.GetCursor();
  screen.SetCursor(1, 1);
  screen.SetCursor(saved >> 8, saved & 0xFF);
  EXPECT_EQ(screen.GetCursor(), 0x070C);
}

TEST_F(TextScreenTest, ReadKeyClearsTheEnhancedKeyPrefix) {
  struct Case {
    KeyCode raw, read;
  };
  // A low byte of 0xE0 is cleared and the high byte kept, so 0x48E0 reads as 0x4800. Other low
  // bytes stay, which keeps PadUp (0x4838) distinct from Up.
  const Case cases[] = {
      {0x4800, keys::Up},    {0x48E0, keys::Up},    {0x47E0, keys::Home}, {0x53E0, keys::Del},
      {0x4838, keys::PadUp}, {0x1C0D, keys::Enter}, {0x00E0, 0x0000},     {0x1E61, 0x1E61},
  };
  // Queues the whole table first, so the second loop also checks that keys come out in the order
  // they were pressed.
  for (const Case& c : cases) terminal.PressKey(c.raw);
  for (const Case& c : cases) EXPECT_EQ(screen.ReadKey(), c.read) << std::hex << c.raw;
}

// FindKey returns a position counted from 1, leaving 0 to mean "not in the list". With duplicates
// the first one wins, so F1 at positions 2 and 3 gives 2.
TEST(FindKeyTest, Positions) {
  const KeyList menu = MakeKeyList(keys::Enter, keys::F1, keys::Esc);
  EXPECT_EQ(FindKey(keys::Esc, menu), 3);
  EXPECT_EQ(FindKey(keys::Enter, menu), 1);
  EXPECT_EQ(FindKey(keys::F2, menu), 0);
  EXPECT_EQ(FindKey(keys::Esc, KeyList{}), 0);
  const KeyList twice = MakeKeyList(keys::Tab, keys::F1, keys::F1);
  EXPECT_EQ(FindKey(keys::F1, twice), 2);
  // A count of 0 ignores whatever the array holds.
  KeyList stale = menu;
  stale.count = 0;
  EXPECT_EQ(FindKey(keys::Enter, stale), 0);
}

TEST_F(TextScreenTest, BeepAndSound) {
  // A beep takes no time, ends in silence, and beeps closer than 120 ms sound once.
  const auto start = terminal.NowMs();
  screen.Beep();
  EXPECT_EQ(terminal.NowMs(), start);
  EXPECT_EQ(terminal.SoundingHz(), 0);
  EXPECT_EQ(terminal.BeepCount(), 1);
  screen.Beep();
  // The 120 ms run from the last beep that sounded. The one dropped at 119 ms doesn't restart the
  // wait, so a beep 1 ms later is heard.
  screen.Delay(119);
  screen.Beep();
  EXPECT_EQ(terminal.BeepCount(), 1);
  screen.Delay(1);
  screen.Beep();
  EXPECT_EQ(terminal.BeepCount(), 2);
  ASSERT_EQ(terminal.Tones().size(), 2u);
  EXPECT_EQ(terminal.Tones()[1].at_ms - terminal.Tones()[0].at_ms, 120);

  screen.Sound(1000);
  screen.Sound(18);  // ignored: the 1000 Hz tone goes on
  EXPECT_EQ(terminal.SoundingHz(), 1000);
  screen.NoSound();
  // Tried again from silence to show that 18 is ignored rather than raised to a playable pitch; 19
  // is accepted.
  screen.Sound(18);
  EXPECT_EQ(terminal.SoundingHz(), 0);
  screen.Sound(19);
  EXPECT_EQ(terminal.SoundingHz(), 19);
}

TEST(DetectVideoTest, ColourAndMonochrome) {
  MemoryTerminal colour;
  TextScreen colour_screen(colour);
  colour_screen.DetectVideo();
  EXPECT_NE(colour_screen.adapter_kind(), AdapterKind::Mono);
  EXPECT_FALSE(colour_screen.snow_check());

  MemoryTerminal mono;
  // Has to come before DetectVideo, which picks the adapter kind and the matching cursor shape
  // from the terminal.
  mono.SetMonochrome(true);
  TextScreen mono_screen(mono);
  mono_screen.DetectVideo();
  EXPECT_EQ(mono_screen.adapter_kind(), AdapterKind::Mono);
  EXPECT_EQ(mono_screen.GetCursorShape(), kMonoCursor);
}

}  // namespace
}  // namespace qlz

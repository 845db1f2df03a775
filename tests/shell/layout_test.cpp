// Checks the built screen library against the places where the program writes over its
// pictures: a picture change that would hide a value, break a bar or spill over a prompt
// fails here.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/posix_file_system.h"
#include "screen/screen_library.h"
#include "screen/text_screen.h"
#include "shell_test_support.h"
#include "support/memory_terminal.h"
#include "widgets/screen_stack.h"

namespace qlz {
namespace {

// Drawn over the whole screen first, so cells a picture does not cover can be told apart.
constexpr std::uint8_t kUncovered = 0xB1;

class LayoutTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    ASSERT_EQ(library_.OpenScreenLibrary(testing::BuildDirectory() + "VUZODUZA.TSL",
                                         [] { FAIL() << "screen library read failed"; }),
              0);
    library_.SetUseColor(GetParam());
    library_.LoadColorScheme(colors_);
  }

  // Shows picture n alone on the screen; gives its size.
  void Show(int row, int col, int n) {
    screen_.FillRect(1, 1, 25, 80, 0, kUncovered);
    const CellBlock block = library_.LoadImage(n);
    width_ = block.width;
    height_ = block.height;
    library_.ShowScreen(row, col, n);
  }

  const Cell& At(int row, int col) const { return screen_.CellAt(row, col); }

  std::string Text(int row, int col, int length) const {
    std::string text;
    for (int i = 0; i < length; ++i) text.push_back(static_cast<char>(At(row, col + i).ch));
    return text;
  }

  // Cells that the program writes over: inside the picture and blank.
  void ExpectBlank(int row, int col, int height, int width) const {
    for (int r = row; r < row + height; ++r) {
      for (int c = col; c < col + width; ++c) {
        EXPECT_EQ(At(r, c).ch, ' ') << "cell " << r << "," << c;
      }
    }
  }

  void ExpectUncovered(int row, int col, int height, int width) const {
    for (int r = row; r < row + height; ++r) {
      for (int c = col; c < col + width; ++c) {
        EXPECT_EQ(At(r, c).ch, kUncovered) << "cell " << r << "," << c;
      }
    }
  }

  // One-row or taller option bar items: first and last column blank, the item in the bar's
  // normal colour, and the item's letter where the cursor stands.
  void ExpectBarItems(int top, int left, int rows_per_column, int height, int width, int col_gap,
                      int cursor_row, int cursor_col, std::string_view letters) const {
    for (std::size_t i = 0; i < letters.size(); ++i) {
      SCOPED_TRACE("item " + std::to_string(i + 1));
      const int k = static_cast<int>(i);
      const int row = top + (k % rows_per_column) * (height + 1);
      const int col = left + (k / rows_per_column) * (width + col_gap);
      ExpectBlank(row, col, height, 1);
      ExpectBlank(row, col + width - 1, height, 1);
      for (int r = row; r < row + height; ++r) {
        for (int c = col; c < col + width; ++c) {
          ASSERT_EQ(At(r, c).attr, colors_.Colors[0]) << "cell " << r << "," << c;
        }
      }
      EXPECT_EQ(At(row + cursor_row, col + cursor_col).ch, letters[i]);
    }
  }

  MemoryTerminal terminal_;
  PosixFileSystem files_;
  ScreenStack stack_{terminal_, files_};
  TextScreen& screen_ = stack_.screen;
  ScreenLibrary& library_ = stack_.library;
  ColorScheme colors_;
  int width_ = 0;
  int height_ = 0;
};

TEST_P(LayoutTest, TitleAndInformationLeaveRoomForTheMenu) {
  Show(2, 0, 6);
  EXPECT_LE(width_, 78);
  EXPECT_LE(1 + height_, 9);  // rows 10 and 11 are blanked after the information screen
  EXPECT_NE(Text(2, 1, 80).find_first_not_of(std::string{' ', static_cast<char>(kUncovered)}),
            std::string::npos);

  Show(10, 0, 21);
  EXPECT_LE(9 + height_, 22);
  ExpectUncovered(23, 27, 1, 1);
  // Whatever the information screen leaves below row 11 is covered by the menu panel.
  const int info_col = (81 - width_) / 2 + 1;
  const int info_width = width_;
  const int info_last_row = 9 + height_;
  Show(12, 3, 7);
  EXPECT_GE(11 + height_, info_last_row);
  EXPECT_LE(3, info_col);
  EXPECT_GE(2 + width_, info_col + info_width - 1);
}

TEST_P(LayoutTest, MainMenuButtons) {
  Show(12, 3, 7);
  EXPECT_LE(11 + height_, 24);  // row 25 is the main frame
  EXPECT_LE(2 + width_, 79);
  ExpectBarItems(12, 3, 3, 3, 23, 3, 1, 2, "CLMABAHAL");
}

TEST_P(LayoutTest, ProgressPanel) {
  // Its callers show it at (12, 20), (11, 20) and (6, 41): 40 columns at most.
  Show(12, 20, 17);
  EXPECT_LE(width_, 40);
  // The caption, up to 34 characters, is centred on the second row.
  ExpectBlank(13, 20 + 4, 1, 34);
  // The bar track: 32 equal cells on the fourth row from the fifth column.
  const Cell track = At(15, 24);
  for (int c = 24; c < 24 + 32; ++c) EXPECT_EQ(At(15, c), track) << c;
  EXPECT_NE(track.ch, 0xDB);  // the bar itself must show on it
}

TEST_P(LayoutTest, HelpBackgroundBarsAndPages) {
  Show(1, 1, 18);
  EXPECT_EQ(width_, 80);
  EXPECT_EQ(height_, 25);
  ExpectBlank(4, 7, 18, 70);
  // The page line is written over a horizontal edge on row 22.
  for (int c = 7; c < 7 + 15; ++c) EXPECT_EQ(At(22, c).ch, 0xC4) << c;
  EXPECT_EQ(At(22, 7).attr, colors_.HelpColors[3]);

  Show(24, 1, 19);
  EXPECT_LE(23 + height_, 25);
  ExpectBarItems(24, 4, 1, 1, 22, 3, 0, 7, "PNE");

  Show(24, 1, 20);
  EXPECT_LE(23 + height_, 25);
  ExpectBlank(24, 26, 1, 1);
  EXPECT_NE(Text(24, 1, 25).find("Press any key"), std::string::npos);

  for (int page = 26; page <= 43; ++page) {
    SCOPED_TRACE("help page " + std::to_string(page));
    Show(4, 7, page);
    EXPECT_LE(height_, 18);
    EXPECT_LE(width_, 70);
  }
}

TEST_P(LayoutTest, StatisticsPanel) {
  Show(3, 3, 23);
  EXPECT_LE(2 + height_, 22);
  EXPECT_LE(2 + width_, 80);
  // Values from column 29 on rows 5-17; a split path uses 51 cells on rows 5 and 6.
  ExpectBlank(5, 29, 13, 51);
  ExpectBarItems(22, 3, 1, 1, 23, 3, 0, 5, "HSC");
  // The comment field shows in the colour it gets after editing.
  EXPECT_EQ(At(7, 29).attr, colors_.Colors[5]);
  EXPECT_EQ(At(7, 68).attr, colors_.Colors[5]);
}

TEST_P(LayoutTest, FileChooser) {
  Show(12, 3, 24);
  EXPECT_LE(11 + height_, 23);  // row 24 takes the prompt
  // The caption lies on the top edge from column 6 (26 cells for "MERGE").
  for (int c = 6; c < 6 + 26; ++c) EXPECT_EQ(At(12, c).ch, 0xC4) << c;
  ExpectBlank(14, 11, 1, 65);
  EXPECT_EQ(At(14, 11).attr, colors_.ChooserColors[1]);
  // The list rows, in two parts around the divider in column 18.
  ExpectBlank(17, 4, 5, 14);
  ExpectBlank(17, 19, 5, 58);
  for (int r = 17; r <= 21; ++r) EXPECT_EQ(At(r, 5).attr, colors_.ChooserColors[3]) << r;
  // The edges the MORE markers are written over.
  for (int c = 4; c < 4 + 10; ++c) {
    EXPECT_EQ(At(16, c).ch, 0xC4) << c;
    EXPECT_EQ(At(22, c).ch, 0xC4) << c;
  }
}

TEST_P(LayoutTest, CreateDialog) {
  Show(11, 3, 25);
  EXPECT_LE(10 + height_, 23);    // row 24 takes the prompt
  ExpectBlank(11, 3, 1, width_);  // nothing of it stays above the menu panel
  ExpectBlank(14, 19, 1, 56);
  ExpectBlank(16, 19, 1, 40);
  EXPECT_EQ(At(14, 19).attr, colors_.Colors[5]);
  EXPECT_EQ(At(16, 19).attr, colors_.Colors[5]);
  ExpectBarItems(20, 3, 1, 1, 21, 6, 0, 5, "HCC");
}

TEST_P(LayoutTest, PicturesFitWhereTheyAreShown) {
  const struct {
    int n, row, col;
  } places[] = {{6, 2, 0},   {7, 12, 3},  {8, 1, 1},  {9, 20, 1},  {10, 23, 1}, {11, 1, 1},
                {12, 1, 1},  {13, 2, 40}, {14, 1, 1}, {17, 6, 41}, {18, 1, 1},  {19, 24, 1},
                {20, 24, 1}, {21, 10, 0}, {22, 5, 2}, {23, 3, 3},  {24, 12, 3}, {25, 11, 3}};
  for (const auto& p : places) {
    SCOPED_TRACE("picture " + std::to_string(p.n));
    Show(p.row, p.col, p.n);
    const int col = p.col != 0 ? p.col : (81 - width_) / 2 + 1;
    EXPECT_LE(p.row + height_ - 1, 25);
    EXPECT_LE(col + width_ - 1, 80);
  }
}

INSTANTIATE_TEST_SUITE_P(ColourAndMono, LayoutTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& param) {
                           return param.param ? "Colour" : "Mono";
                         });

}  // namespace
}  // namespace qlz

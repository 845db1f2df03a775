// Layout of the search, viewer, entry form, match list, keyword and report pictures in the
// built screen library. The dialogs write their values over these pictures at fixed cells,
// so those cells must be blank; option bars repaint whole items and blank their first and
// last columns, so items must be drawn that way already and show their hot letter where the
// bar puts the cursor. Attributes are compared with the colours the program paints over the
// same cells, in the colour and the monochrome variant, so that drawing a value or moving a
// highlight never changes the look of the cells around it.
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/posix_file_system.h"
#include "screen/color_scheme.h"
#include "screen/library_items.h"
#include "screen/screen_library.h"
#include "screen/text_screen.h"
#include "support/memory_terminal.h"
#include "widgets/help_viewer.h"
#include "widgets/option_bar.h"
#include "widgets/screen_stack.h"

namespace qlz {
namespace {

struct Placement {
  int image;
  int row;
  int col;
};

class ContentLayout : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    // A read failure would retry for ever; end the test instead.
    const int opened = library_.OpenScreenLibrary(
        QLZ_LIBRARY_FILE, [] { throw std::runtime_error("screen library read failed"); });
    ASSERT_EQ(opened, 0) << QLZ_LIBRARY_FILE;
    library_.SetUseColor(GetParam());
    library_.LoadColorScheme(colors_);
  }

  void Clear() { screen_.FillRect(1, 1, 25, 80, 0x07, ' '); }
  void Show(const std::vector<Placement>& shows) {
    Clear();
    for (const Placement& p : shows) library_.ShowScreen(p.row, p.col, p.image);
  }
  const Cell& At(int row, int col) const { return screen_.CellAt(row, col); }

  // Every cell of the run is a blank; with attr >= 0 also of that attribute.
  void ExpectBlank(int row, int col, int width, int attr, const std::string& what) const {
    for (int c = col; c < col + width; ++c) {
      EXPECT_EQ(At(row, c).ch, ' ') << what << " at (" << row << ", " << c << ")";
      if (attr >= 0) {
        EXPECT_EQ(int{At(row, c).attr}, attr) << what << " at (" << row << ", " << c << ")";
      }
    }
  }
  void ExpectAttr(int row, int col, int width, int attr, const std::string& what) const {
    for (int c = col; c < col + width; ++c)
      EXPECT_EQ(int{At(row, c).attr}, attr) << what << " at (" << row << ", " << c << ")";
  }

  PosixFileSystem files_;
  MemoryTerminal terminal_;
  ScreenStack stack_{terminal_, files_};
  TextScreen& screen_ = stack_.screen;
  ScreenLibrary& library_ = stack_.library;
  ColorScheme colors_;
};

INSTANTIATE_TEST_SUITE_P(Variants, ContentLayout, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& variant) {
                           return std::string(variant.param ? "Colour" : "Mono");
                         });

// Where each picture is shown and the rectangle it must stay inside there.
TEST_P(ContentLayout, PicturesFitWhereShown) {
  struct Case {
    int image, row, col, last_row, last_col;
  };
  const Case cases[] = {
      {9, 20, 1, 25, 80},
      {10, 23, 1, 25, 80},
      {22, 5, 2, 25, 80},
      {13, 2, 40, 22, 80},  // above the keyword screen's option bar on row 23
  };
  for (const Case& c : cases) {
    const CellBlock block = library_.LoadImage(c.image);
    ASSERT_GT(block.width, 0) << "image " << c.image;
    EXPECT_LE(c.row + block.height - 1, c.last_row) << "image " << c.image;
    EXPECT_LE(c.col + block.width - 1, c.last_col) << "image " << c.image;
  }
  // The full-screen pictures cover the whole screen, so nothing of the last one remains.
  for (int n : {8, 11, 12, 14}) {
    const CellBlock block = library_.LoadImage(n);
    EXPECT_EQ(block.width, 80) << "image " << n;
    EXPECT_EQ(block.height, 25) << "image " << n;
  }
}

// Bars whose items the option bar repaints: blank first and last columns, the item in the
// bar's normal colour, and the hot letter under the cursor.
TEST_P(ContentLayout, OptionBarItems) {
  struct Case {
    const char* name;
    std::vector<Placement> shows;
    OptionBarLayout layout;
    const char* hot_letters;
  };
  const Case cases[] = {
      {"keyword search", {{14, 1, 1}, {13, 2, 40}}, bars::kKeywordSearch, "HSCC"},
      {"entry viewer", {{11, 1, 1}, {9, 20, 1}}, bars::kEntryViewer, "PNHLEPRD"},
      {"match list", {{12, 1, 1}}, bars::kMatchList, "HVERD"},
      {"report dialog", {{22, 5, 2}}, bars::kReportDialog, "HSC"},
      {"entry form", {{11, 1, 1}, {10, 23, 1}}, bars::kEntryForm, "HSC"},
  };
  for (const Case& bar : cases) {
    SCOPED_TRACE(bar.name);
    Show(bar.shows);
    const OptionBarLayout& l = bar.layout;
    const std::string hot = bar.hot_letters;
    for (int item = 1; item <= static_cast<int>(hot.size()); ++item) {
      const int row = OptionItemRow(l, item);
      const int col = OptionItemCol(l, item);
      ASSERT_LE(col + l.ItemWidth - 1, 80) << "item " << item;
      const std::string what = "item " + std::to_string(item);
      for (int r = row; r < row + l.ItemHeight; ++r) {
        ExpectAttr(r, col, l.ItemWidth, colors_.Colors[0], what);
        EXPECT_EQ(At(r, col).ch, ' ') << what << " first column";
        EXPECT_EQ(At(r, col + l.ItemWidth - 1).ch, ' ') << what << " last column";
      }
      EXPECT_EQ(At(row + l.CursorRowOffset, col + l.CursorColOffset).ch,
                static_cast<std::uint8_t>(hot[static_cast<std::size_t>(item - 1)]))
          << what << " hot letter under the cursor";
    }
  }
}

// The browse and search menu: the pick list's chosen rows (non-blank hot letter) are 26
// columns from column 4, blank at both ends (monochrome markers) with the letter at the
// cursor column 7.
TEST_P(ContentLayout, BrowseSearchMenuLines) {
  Show({{8, 1, 1}});
  const std::string hot = "B B B   S S S   S  R";
  for (int line = 1; line <= static_cast<int>(hot.size()); ++line) {
    const char letter = hot[static_cast<std::size_t>(line - 1)];
    if (letter == ' ') continue;
    const int row = line + 2;
    const std::string what = "menu line " + std::to_string(line);
    ExpectAttr(row, 4, 26, colors_.Colors[0], what);
    EXPECT_EQ(At(row, 4).ch, ' ') << what;
    EXPECT_EQ(At(row, 29).ch, ' ') << what;
    EXPECT_EQ(At(row, 7).ch, static_cast<std::uint8_t>(letter)) << what;
  }
}

// The 17 fields of the entry form (the 18th, its option bar, is checked with the bars),
// with the viewer's bar and with the form's command area drawn under it.
TEST_P(ContentLayout, EntryFormFields) {
  enum Kind { kText, kToggle, kCategory };
  struct Field {
    int row, col, width;
    Kind kind;
  };
  const Field fields[] = {
      {3, 17, 60, kText},     {5, 17, 60, kText},   {6, 17, 60, kText},   {7, 17, 60, kText},
      {9, 17, 60, kCategory}, {10, 17, 60, kText},  {12, 17, 32, kText},  {13, 17, 32, kText},
      {14, 17, 32, kText},    {13, 56, 1, kToggle}, {14, 56, 1, kToggle}, {13, 67, 1, kToggle},
      {14, 67, 1, kToggle},   {16, 17, 60, kText},  {17, 17, 60, kText},  {18, 17, 60, kText},
      {19, 17, 60, kText},
  };
  const std::vector<Placement> screens[] = {{{11, 1, 1}, {10, 23, 1}}, {{11, 1, 1}, {9, 20, 1}}};
  for (const auto& shows : screens) {
    SCOPED_TRACE(shows.back().image == 10 ? "editing" : "viewing");
    Show(shows);
    int pos = 0;
    for (const Field& f : fields) {
      const std::string what = "form position " + std::to_string(++pos);
      if (f.kind == kToggle) {
        // ChoiceField writes the toggle cell; the ten label cells from two columns left of
        // it are repainted Colors[8] whenever the toggle loses the focus.
        ExpectBlank(f.row, f.col, 1, -1, what + " toggle cell");
        ExpectAttr(f.row, f.col - 2, 10, colors_.Colors[8], what + " label area");
        std::string label;
        for (int c = f.col + 1; c < f.col + 8; ++c) label += static_cast<char>(At(f.row, c).ch);
        EXPECT_NE(label.find_first_not_of(" ]"), std::string::npos) << what << " has no label";
        continue;
      }
      // Text fields are written in Colors[5]; the category label only as characters, so
      // the picture must already carry Colors[5] there.
      ExpectBlank(f.row, f.col, f.width, colors_.Colors[5], what);
      for (int c : {f.col - 1, f.col + f.width}) {
        EXPECT_NE(At(f.row, c).ch, ' ') << what << " bracket at column " << c;
        EXPECT_EQ(int{At(f.row, c).attr}, colors_.Colors[9]) << what << " bracket at column " << c;
      }
    }
  }
}

TEST_P(ContentLayout, MatchListWritableAreas) {
  Show({{12, 1, 1}});
  // The heading is centred over the whole row, up to 80 characters.
  ExpectBlank(3, 2, 78, -1, "heading row");
  // List rows 5-20 from column 3, and column 77 where the selection bar ends.
  for (int row = 5; row <= 20; ++row) ExpectBlank(row, 3, 75, -1, "list area");
}

TEST_P(ContentLayout, KeywordSearchWritableAreas) {
  Show({{14, 1, 1}, {13, 2, 40}});
  for (int row = 6; row <= 19; ++row) {
    ExpectBlank(row, 7, 21, colors_.ListColors[0], "search term");
    // Letter boxes from column 44, keywords and counts, the bar up to column 77.
    ExpectBlank(row, 44, 34, -1, "keyword list");
  }
  for (int row : {5, 20}) ExpectBlank(row, 44, 34, -1, "keyword list marker row");
}

// The title, author and text searches open their input panel at (r, 35) with r one row
// above the chosen menu line, and the progress panel at (min(r, 16), 35).
TEST_P(ContentLayout, TextSearchPanels) {
  const CellBlock input = library_.LoadImage(15);
  const CellBlock progress = library_.LoadImage(16);
  for (int r : {10, 12, 18}) {
    SCOPED_TRACE("r = " + std::to_string(r));
    const int p = r < 16 ? r : 16;
    // Both stay inside the area the search clears beside the menu (rows 2-23, columns
    // 31-78), and the progress panel hides the input panel completely.
    EXPECT_LE(r + input.height - 1, 23);
    EXPECT_LE(35 + input.width - 1, 78);
    EXPECT_LE(p + progress.height - 1, 23);
    EXPECT_LE(35 + progress.width - 1, 78);
    EXPECT_LE(r + input.height, p + progress.height)
        << "input panel shows below the progress panel";
    EXPECT_LE(input.width, progress.width);

    Show({{15, r, 35}});
    ExpectBlank(r + 1, 51, 20, -1, "search text input");

    Show({{16, p, 35}});
    ExpectBlank(p + 1, 51, 20, -1, "search text");
    // The bar grows over 32 cells from column 39 in the attributes of the track.
    const Cell track = At(p + 5, 39);
    for (int c = 40; c <= 70; ++c) EXPECT_EQ(At(p + 5, c), track) << "bar track column " << c;
    EXPECT_NE(At(p + 5, 38), track) << "bar track starts before column 39";
    EXPECT_NE(At(p + 5, 71), track) << "bar track runs past column 70";
  }
}

TEST_P(ContentLayout, ReportDialogWritableAreas) {
  Show({{22, 5, 2}});
  // Counts: up to 2500 entries, "358 for summary, or 834 for complete." for the pages.
  ExpectBlank(7, 22, 4, -1, "entry count");
  ExpectBlank(8, 22, 37, -1, "page counts");
  ExpectBlank(11, 22, 10, colors_.Colors[5], "report type");
  ExpectBlank(13, 22, 10, colors_.Colors[5], "destination");
  ExpectBlank(15, 22, 55, colors_.Colors[5], "file name");
}

// Help pages are shown at (4, 7) inside the help background's frame, above the page line
// on row 22. The pages of one topic are drawn over each other without clearing, so they
// have one size.
TEST_P(ContentLayout, HelpPages) {
  const HelpTopic topics[] = {help::kBrowseSearchMenu,
                              help::kMatchList,
                              help::kEntryForm,
                              help::kReportDialog,
                              HelpTopic{1, {help::kEntryViewerPage}},
                              HelpTopic{1, {help::kKeywordPage}}};
  for (const HelpTopic& topic : topics) {
    const CellBlock first = library_.LoadImage(topic.pages[0]);
    for (int i = 0; i < topic.count; ++i) {
      const int n = topic.pages[i];
      const CellBlock page = library_.LoadImage(n);
      EXPECT_LE(page.height, 18) << "help page " << n;
      EXPECT_LE(page.width, 70) << "help page " << n;
      EXPECT_EQ(page.width, first.width) << "help page " << n;
      EXPECT_EQ(page.height, first.height) << "help page " << n;
      int text = 0;
      for (int k = 0; k < page.width * page.height; ++k) text += page.cells[k].ch != ' ';
      EXPECT_GT(text, 200) << "help page " << n << " is nearly empty";
    }
  }
}

// A word of a picture is drawn in one attribute: an attribute change between two letters
// or digits means that the picture's attribute row is shifted against its text.
TEST_P(ContentLayout, WordsKeepOneAttribute) {
  const auto is_word_char = [](std::uint8_t ch) {
    return (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z');
  };
  for (int n = 6; n <= 43; ++n) {
    const CellBlock block = library_.LoadImage(n);
    ASSERT_GT(block.width, 0) << "picture " << n;
    for (int r = 1; r <= block.height; ++r) {
      for (int c = 2; c <= block.width; ++c) {
        const Cell& left = block.At(r, c - 1);
        const Cell& right = block.At(r, c);
        if (is_word_char(left.ch) && is_word_char(right.ch)) {
          EXPECT_EQ(int{left.attr}, int{right.attr})
              << "picture " << n << " row " << r << " columns " << c - 1 << "-" << c;
        }
      }
    }
  }
}

}  // namespace
}  // namespace qlz

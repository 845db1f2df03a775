// The form layout against the pictures of the built screen library: each field lies
// between its two bracket cells, with nothing of the picture inside it, and the bar's
// items hold their labels.
#include "editor/form_layout.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "editor/entry_form.h"
#include "platform/posix_file_system.h"
#include "screen/color_scheme.h"
#include "screen/library_items.h"
#include "screen/screen_library.h"
#include "screen/text_screen.h"
#include "support/memory_terminal.h"
#include "widgets/option_bar.h"
#include "widgets/screen_stack.h"

namespace qlz {
namespace {

class FormPictures : public ::testing::Test {
 protected:
  void SetUp() override {
    const int opened = library_.OpenScreenLibrary(
        QLZ_LIBRARY_FILE, [] { throw std::runtime_error("screen library read failed"); });
    ASSERT_EQ(opened, 0) << QLZ_LIBRARY_FILE;
    screen_.FillRect(1, 1, 25, 80, 0x07, '#');
    library_.ShowScreen(1, 1, pictures::kEntryForm);
    library_.ShowScreen(23, 1, pictures::kFormCommands);
  }
  std::uint8_t Ch(int row, int col) const { return screen_.CellAt(row, col).ch; }

  PosixFileSystem files_;
  MemoryTerminal terminal_;
  ScreenStack stack_{terminal_, files_};
  TextScreen& screen_ = stack_.screen;
  ScreenLibrary& library_ = stack_.library;
};

TEST_F(FormPictures, FieldsLieBetweenTheirBrackets) {
  for (int pos = 1; pos < kOptionBarPos; ++pos) {
    const FormField& f = FormFieldAt(pos);
    SCOPED_TRACE("form position " + std::to_string(pos));
    ASSERT_GE(f.Column, 2);
    ASSERT_LE(f.Column + f.Width, 80);
    EXPECT_EQ(Ch(f.Row, f.Column - 1), '[');
    EXPECT_EQ(Ch(f.Row, f.Column + f.Width), ']');
    for (int c = f.Column; c < f.Column + f.Width; ++c)
      EXPECT_EQ(Ch(f.Row, c), ' ') << "picture text inside the field at column " << c;
    if (f.Kind == FieldKind::Toggle) {
      // The label follows the toggle's closing bracket inside its ten-cell area.
      std::string label;
      for (int c = f.Column + 2; c < f.Column + 8; ++c) label += static_cast<char>(Ch(f.Row, c));
      EXPECT_NE(label.find_first_not_of(' '), std::string::npos) << "no label";
    } else {
      // A label stands left of the field, ending in a colon, except on the continuation
      // lines of the description.
      std::string left;
      for (int c = 2; c < f.Column - 1; ++c) left += static_cast<char>(Ch(f.Row, c));
      const bool continuation = pos > kFirstDescriptionPos && pos <= kLastDescriptionPos;
      if (!continuation) {
        EXPECT_NE(left.find(':'), std::string::npos) << "no label: '" << left << "'";
      }
    }
  }
}

// The current field is told apart by its brackets: they take the editing background with
// the brackets' foreground, and that must differ from the other fields' brackets and show
// the bracket glyph, with the colour and with the monochrome colours.
TEST_F(FormPictures, CurrentFieldBracketsStandOut) {
  for (const bool color : {true, false}) {
    SCOPED_TRACE(color ? "colour" : "monochrome");
    library_.SetUseColor(color);
    ColorScheme c;
    library_.LoadColorScheme(c);
    const int marker = (c.Colors[6] & 0xF0) | (c.Colors[9] & 0x0F);
    EXPECT_NE(marker, c.Colors[9]);
    EXPECT_NE(marker & 0x0F, (marker >> 4) & 0x07) << "the bracket glyph is invisible";
    EXPECT_NE(c.Colors[9] & 0x0F, (c.Colors[9] >> 4) & 0x07);
  }
}

// No two fields share a cell, and neither do a field and another field's brackets.
TEST(FormLayoutTable, FieldsDoNotOverlap) {
  int owner[26][82] = {};
  for (int pos = 1; pos <= kFormFieldCount; ++pos) {
    const FormField& f = FormFieldAt(pos);
    const bool bracketed = f.Kind != FieldKind::OptionBar;
    for (int c = f.Column - (bracketed ? 1 : 0); c <= f.Column + f.Width - (bracketed ? 0 : 1);
         ++c) {
      EXPECT_EQ(owner[f.Row][c], 0) << "positions " << owner[f.Row][c] << " and " << pos << " at ("
                                    << int{f.Row} << ", " << c << ")";
      owner[f.Row][c] = pos;
    }
  }
}

TEST_F(FormPictures, BarItemsHoldTheirHotLetters) {
  const std::string hot = "HSC";
  for (int item = 1; item <= 3; ++item) {
    const int row = OptionItemRow(bars::kEntryForm, item);
    const int col = OptionItemCol(bars::kEntryForm, item);
    EXPECT_EQ(row, FormFieldAt(kOptionBarPos).Row);
    std::string text;
    for (int c = col; c < col + bars::kEntryForm.ItemWidth; ++c)
      text += static_cast<char>(Ch(row, c));
    EXPECT_NE(text.find(hot[static_cast<std::size_t>(item - 1)]), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace qlz

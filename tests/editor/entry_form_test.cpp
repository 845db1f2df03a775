/*
 * Exercises the entry form and its category menu by queuing keys on an EditorRig, running the
 * editor over an entry, and examining the result. Keys are queued before the editor starts,
 * because it takes them from the rig's terminal. A key read records the screen as it stood before
 * that key acted, so tests find their evidence by counting reads: index 0 is the first key, and
 * PosAtRead counts negative indexes back from the last. Tests that edit go through RunForm, which
 * fails on leftover keys; menu tests call CategoryMenu directly and compare cells with a copy
 * taken beforehand.
 */
#include "editor/entry_form.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor_rig.h"
#include "text/text_ops.h"

namespace qlz {
namespace {

using testing::EditorRig;
using testing::Shown;

// Fills text with blanks up to width, so that a comparison over a whole field also fails on
// leftovers behind the text. A longer text is cut at width.
std::string Pad(std::string_view text, int width) {
  std::string s(text);
  s.resize(static_cast<std::size_t>(width), ' ');
  return s;
}

// Works for a case struct with a name member. GoogleTest makes this part of the test's name, so
// names must be unique within a table and hold only letters, digits and underscores.
template <typename Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& param) {
  return param.param.name;
}

// An existing title matters to the scripts: typing in the title field appends to it ("Old" and
// "New" give "OldNew"), and Enter on it moves on instead of leaving the form.
EntryRecord Titled(const std::string& title) {
  EntryRecord e;
  e.Field(TitleField) = title;
  return e;
}

// Runs the form over entry with changed false; every scripted key must be used.
bool RunForm(EditorRig& rig, EntryRecord& entry) {
  bool changed = false;
  rig.ShowForm();
  DrawEntryForm(rig.ui, entry);
  // form_bar belongs to the rig, so a second run on the same rig starts with the option bar item
  // that the first run left.
  EditEntryForm(rig.ui, rig.choices.form_bar, entry, changed);
  EXPECT_EQ(rig.terminal.PendingKeys(), 0u) << "the form ended before its keys were used";
  return changed;
}

// Positions count from 1 in Tab order: 1 to 17 are the fields and 18 is the option bar.
struct NavCase {
  const char* name;
  int from;
  KeyCode key;
  int to;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of NavCase.
// Failures then show the case name instead of the raw bytes of the struct.
void PrintTo(const NavCase& c, std::ostream* os) {
  *os << c.name;
}

class FormNavigation : public ::testing::TestWithParam<NavCase> {};

// From a blank form, Tab to the start position, press the key, and see where the next key
// is read; Esc then leaves the untouched form.
TEST_P(FormNavigation, KeyMovesToNeighbour) {
  const NavCase& c = GetParam();
  EditorRig rig;
  // The form opens at position 1, so from - 1 Tabs reach the start. For from = 7 the Tabs are
  // reads 0 to 5, the tested key is read 6, and the closing Esc, the last read, shows where that
  // key led.
  rig.Tabs(c.from - 1);
  rig.Keys({c.key, keys::Esc});
  EntryRecord entry;
  EXPECT_FALSE(RunForm(rig, entry));
  // A wrong start would make the check of the target meaningless, so the test stops here.
  ASSERT_EQ(rig.PosAtRead(c.from - 1), c.from) << "did not reach the start position";
  EXPECT_EQ(rig.PosAtRead(-1), c.to);
}

// Left and Right run in a ring along a screen row: Memory (8), Mono (10), EGA (12) in row 13, and
// Hardware (9), CGA (11), VGA (13) in row 14. DOS (7) sits in row 12 with no toggle beside it, so
// Right from there enters the upper ring at Mono. Up from a toggle in the upper row goes to
// Keywords (6), and Down from one in the lower row to Description 1 (14).
INSTANTIATE_TEST_SUITE_P(
    Table, FormNavigation,
    ::testing::Values(NavCase{"RightOnDosToMono", 7, keys::Right, 10},
                      NavCase{"RightOnMonoToEga", 10, keys::Right, 12},
                      NavCase{"RightOnEgaBackToMemory", 12, keys::Right, 8},
                      NavCase{"LeftOnMemoryToEga", 8, keys::Left, 12},
                      NavCase{"LeftOnMonoToMemory", 10, keys::Left, 8},
                      NavCase{"RightOnHardwareToCga", 9, keys::Right, 11},
                      NavCase{"RightOnVgaBackToHardware", 13, keys::Right, 9},
                      NavCase{"LeftOnHardwareToVga", 9, keys::Left, 13},
                      NavCase{"DownOnVgaToDescription1", 13, keys::Down, 14},
                      NavCase{"DownOnCgaToDescription1", 11, keys::Down, 14},
                      NavCase{"UpOnEgaToKeywords", 12, keys::Up, 6},
                      NavCase{"UpOnMonoToKeywords", 10, keys::Up, 6},
                      NavCase{"UpOnCategoryToPublisher", 5, keys::Up, 4},
                      NavCase{"DownOnCategoryToKeywords", 5, keys::Down, 6},
                      NavCase{"LeftOnCategoryStays", 5, keys::Left, 5},
                      NavCase{"TabFromOptionBarToTitle", 18, keys::Tab, 1},
                      NavCase{"DownFromOptionBarToTitle", 18, keys::Down, 1},
                      NavCase{"UpFromOptionBarToDescription4", 18, keys::Up, 17},
                      NavCase{"ShiftTabFromTitleToOptionBar", 1, keys::ShiftTab, 18},
                      NavCase{"UpFromTitleToOptionBar", 1, keys::Up, 18},
                      NavCase{"RightOnTitleStays", 1, keys::Right, 1},
                      NavCase{"ShiftTabFromAuthorToTitle", 2, keys::ShiftTab, 1},
                      NavCase{"KeypadDownOnToggleStays", 10, keys::PadDown, 10},
                      NavCase{"KeypadUpOnOptionBarStays", 18, keys::PadUp, 18},
                      NavCase{"F10Stays", 3, keys::F10, 3}),
    CaseName<NavCase>);

// Walking the whole form with Tab: the hint of each position, the current field's brackets
// (or a toggle's label area) marked, and every other bracket in Colors[9].
TEST(EntryForm, HintsAndMarkersFollowThePosition) {
  EditorRig rig;
  // Seventeen Tabs lead from the title to the option bar and the eighteenth wraps to the title,
  // where Esc is read. That makes 19 reads, the last one at position 1 again.
  rig.Tabs(18);
  rig.Keys({keys::Esc});
  EntryRecord entry = Titled("Walk");
  entry.Mono = 1;
  RunForm(rig, entry);

  const ColorScheme& c = rig.ui.colors;
  // The shipped colours: the current field's brackets differ from all the others.
  const std::uint8_t marker = testing::MarkerAttrOf(c);
  // With equal colours the bracket checks below would pass whether or not the current field is
  // marked.
  ASSERT_NE(marker, c.Colors[9]);
  const auto& seen = rig.Shots();
  ASSERT_EQ(seen.size(), 19u);
  for (int pos = 1; pos <= 19; ++pos) {
    const Shown& s = seen[static_cast<std::size_t>(pos - 1)];
    // Read 19 is the wrapped one: it must look like position 1, with the option bar's hint gone.
    const int at = pos == 19 ? 1 : pos;
    SCOPED_TRACE("position " + std::to_string(at));
    EXPECT_EQ(rig.PosAtRead(pos - 1), at);
    std::string hint = "Use Tab and Enter to move between fields.";
    if (at == 5) hint = "Press SPACE or F2 for Category Menu.";
    if (at >= 7 && at <= 9) hint = "Use \x1a to get to video adapter fields.";
    if (at >= 10 && at <= 13) hint = "Press SPACE to toggle field on or off.";
    if (at == 18) hint = "Press \x1b\x1a to highlight an option; press Enter to choose.";
    // Compared over all 78 columns, so the tail of a longer hint from the previous position would
    // be noticed.
    EXPECT_EQ(s.Row(25, 2, 78), Pad("Press F1 for help.  " + hint, 78));
    for (int other = 1; other <= 17; ++other) {
      const FormField& f = FormFieldAt(other);
      // A toggle is marked through its label, not its brackets: one cell left of the opening
      // bracket and one to the right of the closing bracket are sampled.
      if (f.Kind == FieldKind::Toggle) {
        const std::uint8_t label = other == at ? c.Colors[6] : c.Colors[8];
        EXPECT_EQ(s.At(f.Row, f.Column - 2).attr, label) << "label of " << other;
        EXPECT_EQ(s.At(f.Row, f.Column + 7).attr, label) << "label of " << other;
        continue;
      }
      // The category field takes this path too, since only toggles are handled above.
      const std::uint8_t bracket = other == at ? marker : c.Colors[9];
      EXPECT_EQ(s.At(f.Row, f.Column - 1).attr, bracket) << "left bracket of " << other;
      EXPECT_EQ(s.At(f.Row, f.Column + f.Width).attr, bracket) << "right bracket of " << other;
    }
  }
  // Mono is on: away from it, its cell is Colors[10] again.
  EXPECT_EQ(seen[10].At(13, 56).attr, c.Colors[10]);
  // 0x04 is the character of a toggle that is on; one that is off shows a blank. Index 10 is the
  // read at position 11, the first one after Mono was left.
  EXPECT_EQ(seen[10].At(13, 56).ch, 0x04);
  EXPECT_EQ(seen[10].At(14, 56).attr, c.Colors[6]) << "CGA being edited";
}

TEST(EntryForm, DrawsEveryFieldAtItsCell) {
  EditorRig rig;
  // Text fields and toggles are painted here; distinct slots show which one each got.
  ColorScheme& c = rig.ui.colors;
  // Set before anything is drawn, so that the frame and the fields both use these values. Slot 5
  // is expected in text fields, 8 in toggles that are off and 10 in toggles that are on.
  c.Colors[5] = 0x31;
  c.Colors[8] = 0x13;
  c.Colors[10] = 0x2E;
  rig.ShowForm();
  const std::string last(60, 'z');
  // Listed by field number, which is not the order on the screen: field 2 appears in row 6, field
  // 3 in row 10 and field 4 in row 5. In literals like these a hex escape takes in following hex
  // digits, so a keyword starting with a to f could not directly follow \xFF without splitting the
  // string.
  const char* texts[] = {"Title text",
                         "Quarterlyzine #12",
                         "games,\xFFsports",
                         "An Author",
                         "A Publisher",
                         "DOS 3.3",
                         "512K",
                         "mouse",
                         "Line one",
                         "Line two",
                         "Line three"};
  EntryRecord e;
  for (int n = 1; n <= 11; ++n) e.Field(n) = texts[n - 1];
  // Sixty characters fill the field exactly, so the bracket check below also covers a text that
  // ends right beside the bracket.
  e.Field(12) = last;
  // The high byte is the group and the low byte the subcategory, both counted from 1: group 3,
  // subcategory 4 is shown as "Entertainment:  Card Games".
  e.Category = 0x0304;
  // Only Mono and EGA are set, so both states of a toggle are checked, and one drawn in another's
  // place would show.
  e.Mono = 1;
  e.EGA = 1;
  DrawEntryForm(rig.ui, e);

  struct Run {
    int row, col, width;
    std::string text;
  };
  const Run runs[] = {
      {3, 17, 60, "Title text"},
      {5, 17, 60, "An Author"},
      {6, 17, 60, "Quarterlyzine #12"},
      {7, 17, 60, "A Publisher"},
      {10, 17, 60, "games,\xFFsports"},
      {12, 17, 32, "DOS 3.3"},
      {13, 17, 32, "512K"},
      {14, 17, 32, "mouse"},
      {16, 17, 60, "Line one"},
      {17, 17, 60, "Line two"},
      {18, 17, 60, "Line three"},
      {19, 17, 60, last},
  };
  auto text_at = [&](int row, int col, int width) {
    std::string s;
    for (int i = col; i < col + width; ++i) s += static_cast<char>(rig.screen.CellAt(row, i).ch);
    return s;
  };
  for (const Run& r : runs) {
    EXPECT_EQ(text_at(r.row, r.col, r.width), Pad(r.text, r.width)) << r.text;
    // The colour must cover the whole width, including the blanks behind a short text.
    for (int col = r.col; col < r.col + r.width; ++col)
      EXPECT_EQ(rig.screen.CellAt(r.row, col).attr, c.Colors[5]) << r.text << " column " << col;
    // The cells beside the field are its brackets, untouched.
    EXPECT_EQ(rig.screen.CellAt(r.row, r.col - 1).ch, '[') << r.text;
    EXPECT_EQ(rig.screen.CellAt(r.row, r.col + r.width).ch, ']') << r.text;
  }
  EXPECT_EQ(text_at(9, 17, 60), Pad("Entertainment:  Card Games", 60));
  struct Toggle {
    int row, col;
    bool on;
  };
  for (const Toggle& t :
       {Toggle{13, 56, true}, Toggle{14, 56, false}, Toggle{13, 67, true}, Toggle{14, 67, false}}) {
    EXPECT_EQ(rig.screen.CellAt(t.row, t.col).ch, t.on ? 0x04 : ' ') << t.row << "," << t.col;
    EXPECT_EQ(rig.screen.CellAt(t.row, t.col).attr, t.on ? c.Colors[10] : c.Colors[8])
        << t.row << "," << t.col;
    EXPECT_EQ(rig.screen.CellAt(t.row, t.col - 1).ch, '[');
    EXPECT_EQ(rig.screen.CellAt(t.row, t.col + 1).ch, ']');
  }
}

// DOS, Memory and Hardware are 32 cells wide but may hold 60 characters (a file written
// elsewhere): a longer text is shown cut at the field, leaving the bracket and the video
// adapter fields beside it as they were.
TEST(EntryForm, DrawnTextStaysInsideItsField) {
  EditorRig rig;
  rig.ShowForm();
  // A blank entry is drawn first, so that the reference copy has the toggles in the same state as
  // the second drawing.
  DrawEntryForm(rig.ui, EntryRecord{});
  // The fields start at column 17 and are 32 wide, so column 49 is the closing bracket; from there
  // to column 80 nothing may change.
  auto right_of_fields = [&] {
    std::vector<Cell> cells;
    for (int row = 12; row <= 14; ++row)
      for (int col = 49; col <= 80; ++col) cells.push_back(rig.screen.CellAt(row, col));
    return cells;
  };
  const std::vector<Cell> before = right_of_fields();
  EntryRecord e;
  // The three lengths are one character over the width, a length in between, and the 60 that the
  // record may hold.
  e.Field(DosField) = std::string(33, 'd');
  e.Field(MemoryField) = std::string(45, 'm');
  e.Field(HardwareField) = std::string(60, 'h');
  DrawEntryForm(rig.ui, e);
  EXPECT_EQ(right_of_fields(), before);
  for (const auto& [row, ch] : {std::pair{12, 'd'}, {13, 'm'}, {14, 'h'}}) {
    for (int col = 17; col < 49; ++col) EXPECT_EQ(rig.screen.CellAt(row, col).ch, ch) << row;
  }
}

// Enter on the empty title leaves only an untouched form.
TEST(EntryForm, EnterOnEmptyTitleLeavesUntouchedForm) {
  {
    EditorRig rig;
    rig.Keys({keys::Enter});
    EntryRecord entry;
    EXPECT_FALSE(RunForm(rig, entry));
  }
  {
    SCOPED_TRACE("typed and deleted");
    EditorRig rig;
    // Changed means different from the entry at the start, not that a key was typed: after two
    // Backspaces the form counts as untouched again.
    rig.Type("ab");
    rig.Keys({keys::Backspace, keys::Backspace, keys::Enter});
    EntryRecord entry;
    EXPECT_FALSE(RunForm(rig, entry));
    EXPECT_TRUE(entry.Field(TitleField).Empty());
  }
  {
    SCOPED_TRACE("Ctrl-Enter on the empty title");
    EditorRig rig;
    rig.Keys({keys::CtrlEnter});
    EntryRecord entry;
    EXPECT_FALSE(RunForm(rig, entry));
  }
  {
    SCOPED_TRACE("toggled");
    EditorRig rig;
    rig.Tabs(9);
    // Nine Tabs reach Mono (10) and Space turns it on. Six Ups then visit 6, 5, 4, 3, 2 and 1, so
    // Enter is pressed on the empty title of a changed form.
    rig.Keys({keys::Space, keys::Up, keys::Up, keys::Up, keys::Up, keys::Up, keys::Up, keys::Enter,
              keys::Esc});
    rig.Type("y");
    EntryRecord entry;
    EXPECT_FALSE(RunForm(rig, entry));
    // Counted from the end, the reads are the answer "y" (-1), Esc (-2) and Enter (-3).
    EXPECT_EQ(rig.PosAtRead(-3), 1);
    EXPECT_EQ(rig.PosAtRead(-2), 2) << "Enter on the empty title moves on";
    EXPECT_TRUE(rig.Shots().back().text.find("abandon this entry") != std::string::npos);
    EXPECT_EQ(entry.Mono, 0) << "abandoning restores the entry";
  }
}

// No answer is scripted, so the form has to leave on F4 itself. Comparing the whole record shows
// that nothing was altered on the way out.
TEST(EntryForm, F4OnUnchangedFormLeavesWithoutQuestion) {
  EditorRig rig;
  rig.Tabs(3);
  rig.Keys({keys::F4});
  EntryRecord entry = Titled("Kept");
  const EntryRecord before = entry;
  EXPECT_FALSE(RunForm(rig, entry));
  EXPECT_EQ(entry, before);
  EXPECT_FALSE(rig.terminal.Showed("CORRECT"));
}

TEST(EntryForm, EscOnChangedFormAsksAndNoKeepsEditing) {
  EditorRig rig;
  // Typing goes on behind "Old". The first Esc is answered with n, which keeps the text for "er"
  // to follow; the second is answered with a capital Y, which must count as yes too.
  rig.Type("New");
  rig.Keys({keys::Esc});
  rig.Type("n");
  rig.Type("er");
  rig.Keys({keys::Esc});
  rig.Type("Y");
  EntryRecord entry = Titled("Old");
  EXPECT_FALSE(RunForm(rig, entry));
  EXPECT_EQ(entry.Field(TitleField), "Old");
  EXPECT_TRUE(rig.terminal.Showed("without saving it to disk?"));
  // After No, the user typed on in the title.
  EXPECT_EQ(rig.Shots()[rig.Shots().size() - 2].Row(3, 17, 8), "OldNewer");
  // The screen shows the old entry again.
  rig.screen.Flush();
  // The blanks behind "Old" show that the typed letters were wiped, not just that the old title
  // was written over the start of the field.
  EXPECT_EQ(rig.terminal.RowText(3, 17, 6), "Old   ");
}

// line1 and line2 are the two lines of the message; back_to is the position where editing resumes
// after it.
struct ValidateCase {
  const char* name;
  const char* title;
  const char* keywords;
  const char* line1;
  const char* line2;
  int back_to;
};

void PrintTo(const ValidateCase& c, std::ostream* os) {
  *os << c.name;
}

class FormValidation : public ::testing::TestWithParam<ValidateCase> {};

// F4 from the category field; the message, then the form at the field to correct with the
// keyword list as typed.
TEST_P(FormValidation, MessageAndPosition) {
  const ValidateCase& c = GetParam();
  EditorRig rig;
  rig.Type(c.title);
  rig.Tabs(5);
  rig.Type(c.keywords);
  // Up moves from Keywords (6) to the category (5) before F4. As 5 is no case's back_to, a form
  // that merely stayed where F4 was pressed would fail.
  rig.Keys({keys::Up, keys::F4});
  // This key closes the message. Esc is then read in the form again, as the second read from the
  // end, and "y" abandons the entry.
  rig.Type("x");
  rig.Keys({keys::Esc});
  rig.Type("y");
  EntryRecord entry;
  EXPECT_FALSE(RunForm(rig, entry));
  EXPECT_TRUE(rig.terminal.Showed(c.line1));
  EXPECT_TRUE(rig.terminal.Showed(c.line2));
  EXPECT_EQ(rig.PosAtRead(-2), c.back_to);
  const std::string keywords = c.keywords;
  EXPECT_EQ(rig.Shots()[rig.Shots().size() - 2].Row(10, 17, 60).substr(0, keywords.size()),
            keywords)
      << "the list stays as typed";
}

// The long keyword has 21 letters, one over the limit, and comes second, so a check of the first
// keyword alone would miss it. The long list has eight words of 6 letters: with 7 commas it takes
// 55 characters as typed and fits the field, but the normal form adds \xFF after each comma and
// needs 62, more than the field's 60 cells.
INSTANTIATE_TEST_SUITE_P(
    Messages, FormValidation,
    ::testing::Values(ValidateCase{"NoTitle", "", "k", "You must enter a title", "", 1},
                      ValidateCase{"KeywordOf21", "T", "ok, abcdefghijklmnopqrstu",
                                   "One of the keywords is longer than 20 characters.",
                                   "Please abbreviate it or remove it from the keyword list.", 6},
                      ValidateCase{"ListTooLong", "T",
                                   "aaaaaa,bbbbbb,cccccc,dddddd,eeeeee,ffffff,gggggg,hhhhhh",
                                   "You have entered too many keywords.",
                                   "Please remove one or more.", 6}),
    CaseName<ValidateCase>);

// F4 normalises the keywords and asks; No stays at the same field with the normal form,
// Yes leaves with the change accepted.
TEST(EntryForm, ConfirmationBar) {
  EditorRig rig;
  rig.Tabs(5);
  // Normalising drops the outer blanks and the empty keyword between the two commas, and leaves
  // \xFF after the remaining comma.
  rig.Type(" arcade,, games ");
  rig.Keys({keys::F4});
  rig.Type("n");
  rig.Keys({keys::F4});
  rig.Type("y");
  EntryRecord entry = Titled("Game");
  EXPECT_TRUE(RunForm(rig, entry));
  EXPECT_EQ(entry.Field(KeywordsField), "arcade,\xFFgames");

  // Reads: 5 Tabs, 16 characters, F4, the answer N, F4 again, Y.
  const auto& seen = rig.Shots();
  // 5 + 16 + 1 + 1 + 1 + 1 = 25 reads. The first F4 is read 21, N is 22, the second F4 is 23 and Y
  // is 24; the shots picked below rest on this count.
  ASSERT_EQ(seen.size(), 25u);
  const Shown& first_f4 = seen[21];
  const Shown& asked = seen[22];
  EXPECT_NE(asked.Row(24, 1, 80).find("IS THIS ENTRY CORRECT? (Y/N)"), std::string::npos);
  EXPECT_EQ(asked.At(23, 1).ch, 0xC9);
  EXPECT_EQ(asked.At(23, 1).attr, rig.ui.colors.Colors[11]);
  // The list is already in its normal form while the question is still open, so the user confirms
  // the text that will be kept.
  EXPECT_EQ(asked.Row(10, 17, 60), Pad("arcade,\xFFgames", 60));
  const Shown& after_no = seen[23];
  EXPECT_EQ(rig.PosAtRead(23), 6);
  EXPECT_EQ(after_no.Row(10, 17, 13), "arcade,\xFFgames");
  // The command area is back as it was under the bar.
  for (int row : {23, 24}) {
    for (int col = 1; col <= 80; ++col)
      EXPECT_EQ(after_no.At(row, col), first_f4.At(row, col)) << row << "," << col;
  }
}

// changed tells whether Ctrl-Enter altered the entry, and so whether the following Esc asks before
// it leaves.
struct CtrlEnterCase {
  const char* name;
  int pos;
  const char* start_text;  // the field's text before (text fields)
  const char* shown;       // the field's text after
  int next;
  bool changed;
};

void PrintTo(const CtrlEnterCase& c, std::ostream* os) {
  *os << c.name;
}

class FormCtrlEnter : public ::testing::TestWithParam<CtrlEnterCase> {};

TEST_P(FormCtrlEnter, DefaultsAndMove) {
  const CtrlEnterCase& c = GetParam();
  EditorRig rig;
  const FormField& f = FormFieldAt(c.pos);
  EntryRecord entry = Titled("T");
  // The title is left out because Titled has already set it; the category and the toggles have no
  // text to prepare.
  if (f.Kind == FieldKind::Text && c.pos != 1) entry.Field(f.FieldNumber) = c.start_text;
  rig.Tabs(c.pos - 1);
  rig.Keys({keys::CtrlEnter, keys::Esc});
  // An answer is queued only when a question is expected. If the form does not ask, the unused key
  // makes RunForm fail.
  if (c.changed) rig.Type("y");
  RunForm(rig, entry);
  // pos - 1 Tabs take reads 0 to pos - 2 and Ctrl-Enter is read pos - 1, so Esc is read pos. The
  // text is checked in that shot because abandoning afterwards restores the old one.
  const std::size_t esc_read = static_cast<std::size_t>(c.pos);
  EXPECT_EQ(rig.PosAtRead(static_cast<int>(esc_read)), c.next);
  if (f.Kind == FieldKind::Text) {
    EXPECT_EQ(rig.Shots()[esc_read].Row(f.Row, f.Column, f.Width), Pad(c.shown, f.Width));
  }
  EXPECT_EQ(rig.terminal.Showed("abandon this entry"), c.changed);
}

// Publisher, DOS, Memory and Hardware receive a default that replaces whatever was there; other
// text fields keep their text and just move on; the category and the toggles ignore the key. A
// default that is already in place is no change, so Esc then asks nothing.
INSTANTIATE_TEST_SUITE_P(
    Positions, FormCtrlEnter,
    ::testing::Values(CtrlEnterCase{"PublisherFills", 4, "", "Brindlex, Inc.", 5, true},
                      CtrlEnterCase{"PublisherReplaces", 4, "Other Ltd", "Brindlex, Inc.", 5, true},
                      CtrlEnterCase{"PublisherAlreadyDefault", 4, "Brindlex, Inc.",
                                    "Brindlex, Inc.", 5, false},
                      CtrlEnterCase{"DosFills", 7, "", "DOS 2.1 or higher", 8, true},
                      CtrlEnterCase{"MemoryFills", 8, "", "256K", 9, true},
                      CtrlEnterCase{"HardwareFills", 9, "", "hard disk recommended", 10, true},
                      CtrlEnterCase{"TitleActsAsEnter", 1, "", "T", 2, false},
                      CtrlEnterCase{"AuthorKeepsText", 2, "Someone", "Someone", 3, false},
                      CtrlEnterCase{"Description4ToBar", 17, "end", "end", 18, false},
                      CtrlEnterCase{"CategoryStays", 5, "", "", 5, false},
                      CtrlEnterCase{"ToggleStays", 11, "", "", 11, false}),
    CaseName<CtrlEnterCase>);

// Typing the 60th character of Description 1 with Description 2 empty carries the last
// word over, and typing goes on there. A line without a separator in its last 46
// characters carries those 46 over.
TEST(EntryForm, DescriptionWrapsIntoEmptyLine) {
  // In the first case the blank stays behind and the 5 letters after it move. In the second there
  // is no separator to break at, so 60 - 46 = 14 characters stay.
  const struct {
    std::string line, kept, moved;
  } cases[] = {
      {std::string(54, 'a') + " omega", std::string(54, 'a') + " ", "omega"},
      {std::string(14, 'a') + std::string(46, 'b'), std::string(14, 'a'), std::string(46, 'b')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EditorRig rig;
    ASSERT_EQ(c.line.size(), 60u);
    rig.Tabs(13);
    rig.Type(c.line);
    rig.Type("X");
    rig.Keys({keys::F4});
    rig.Type("y");
    EntryRecord entry = Titled("T");
    EXPECT_TRUE(RunForm(rig, entry));
    EXPECT_EQ(entry.Field(Description1Field), c.kept);
    EXPECT_EQ(entry.Field(Description2Field), c.moved + "X");
    // The read after the 60th character is in Description 2, after the moved word.
    const Shown& s = rig.Shots()[13 + 60];
    // 13 Tabs and 60 characters are reads 0 to 72, so read 73 takes the "X". For "omega" the
    // cursor must then be in row 17 at column 17 + 5 = 22.
    EXPECT_EQ(s.row, 17);
    EXPECT_EQ(s.col, 17 + static_cast<int>(c.moved.size()));
    // The padding proves that the moved letters were also wiped from the first line.
    EXPECT_EQ(s.Row(16, 17, 60), Pad(c.kept, 60));
  }
}

// A blank as the 60th character ends the line at a word boundary, as a full stop there
// does: no word moves, typing goes on in the next line, and the words stay apart.
TEST(EntryForm, SeparatorInTheLastCellCarriesNothingOver) {
  for (const char* last : {" ", "."}) {
    SCOPED_TRACE(std::string("last character '") + last + "'");
    EditorRig rig;
    // 54 + 5 = 59 characters, so the next one lands in the last cell.
    const std::string words = std::string(54, 'a') + " word";
    rig.Tabs(13);
    rig.Type(words + last + "next");
    rig.Keys({keys::F4});
    rig.Type("y");
    EntryRecord entry = Titled("T");
    EXPECT_TRUE(RunForm(rig, entry));
    // The closing blank is not expected in the stored text, while the full stop is.
    EXPECT_EQ(entry.Field(Description1Field), words + (std::string(last) == " " ? "" : last));
    EXPECT_EQ(entry.Field(Description2Field), "next");
  }
}

TEST(EntryForm, DescriptionDoesNotWrapIntoFilledLine) {
  // Two reasons for not wrapping: Description 1 (14) is followed by a line that holds "keep", and
  // Description 4 (17) is the last line.
  for (const int pos : {14, 17}) {
    SCOPED_TRACE("position " + std::to_string(pos));
    EditorRig rig;
    const std::string line = std::string(54, 'b') + " omega";
    rig.Tabs(pos - 1);
    rig.Type(line);
    rig.Type("Z");  // the field is full: beeps
    rig.Keys({keys::F4});
    rig.Type("y");
    EntryRecord entry = Titled("T");
    entry.Field(Description2Field) = "keep";
    EXPECT_TRUE(RunForm(rig, entry));
    const int n = FormFieldAt(pos).FieldNumber;
    EXPECT_EQ(entry.Field(n), line);
    EXPECT_EQ(entry.Field(Description2Field), "keep");
    // One beep belongs to "Z"; the 60th character must be accepted silently.
    EXPECT_EQ(rig.terminal.BeepCount(), 1);
    // After pos - 1 Tabs, 60 characters and "Z", this read is F4, still in the full field.
    EXPECT_EQ(rig.PosAtRead(pos - 1 + 61), pos);
  }
}

// Space on the category field opens the menu; the chosen label shows in the field and the
// user stays there.
TEST(EntryForm, CategoryFromMenu) {
  EditorRig rig;
  rig.Tabs(4);
  // Space opens the menu on group 1, Down and Enter open group 2, and Down and Enter choose its
  // subcategory 2, giving 0x0202. With four Tabs before them, F4 is read 9, the first one back in
  // the form.
  rig.Keys({keys::Space, keys::Down, keys::Enter, keys::Down, keys::Enter, keys::F4});
  rig.Type("y");
  EntryRecord entry = Titled("T");
  EXPECT_TRUE(RunForm(rig, entry));
  EXPECT_EQ(entry.Category, 0x0202);
  const Shown& back = rig.Shots()[9];
  EXPECT_EQ(rig.PosAtRead(9), 5);
  EXPECT_EQ(back.Row(9, 17, 60), Pad("Education:  Children/Pre-school", 60));
  EXPECT_EQ(back.At(9, 17).attr, rig.ui.colors.Colors[6]);
}

TEST(EntryForm, CategoryFieldTakesNoText) {
  EditorRig rig;
  rig.Tabs(4);
  rig.Type("abc");
  // No answer follows Esc, so the letters and Left must not have made the form count as changed.
  rig.Keys({keys::Left, keys::Esc});
  EntryRecord entry = Titled("T");
  EXPECT_FALSE(RunForm(rig, entry));
  EXPECT_EQ(entry.Category, 0);
  const Shown& s = rig.Shots()[4];
  // Category 0 stands for none chosen, and the field shows this prompt in its place.
  EXPECT_EQ(s.Row(9, 17, 60), Pad("Press F2 or SPACE for Menu.", 60));
  EXPECT_EQ(rig.PosAtRead(-1), 5);
}

TEST(EntryForm, F1ShowsTheFormHelpAndReturns) {
  EditorRig rig;
  rig.Tabs(2);
  // The first Esc closes the help and the second leaves the form. Shots 2, 3 and the last are the
  // form before F1, the help, and the form after it, whose text must be the same as before.
  rig.Keys({keys::F1, keys::Esc, keys::Esc});
  EntryRecord entry = Titled("T");
  EXPECT_FALSE(RunForm(rig, entry));
  EXPECT_EQ(rig.PosAtRead(-1), 3);
  const Shown& help = rig.Shots()[3];
  const Shown& after = rig.Shots().back();
  EXPECT_NE(help.text, after.text);
  EXPECT_EQ(after.text, rig.Shots()[2].text);
}

// The bar remembers its item between runs; Enter on an item acts as its key.
TEST(EntryForm, OptionBarItems) {
  EditorRig rig;
  EXPECT_EQ(rig.choices.form_bar, 2);
  // Shift-Tab goes from the title to the option bar, which opens on item 2; Right moves to item 3,
  // and Enter there leaves the form.
  rig.Keys({keys::ShiftTab, keys::Right, keys::Enter});
  EntryRecord entry = Titled("T");
  EXPECT_FALSE(RunForm(rig, entry));
  EXPECT_EQ(rig.choices.form_bar, 3);
  // Enter on Save with a change asks to confirm.
  rig.Type("x");
  // The same rig is used again, so the bar opens on item 3 and Left has to bring it back to Save,
  // item 2.
  rig.Keys({keys::ShiftTab, keys::Left, keys::Enter});
  rig.Type("y");
  EXPECT_TRUE(RunForm(rig, entry));
  EXPECT_EQ(entry.Field(TitleField), "Tx");
  EXPECT_EQ(rig.choices.form_bar, 2);
}

// The category menu over the form.
class CategoryMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rig.ShowForm();
    DrawEntryForm(rig.ui, EntryRecord{});
    rig.screen.Flush();
    // Copied row by row, 80 cells each: the cell at row r, column c has index (r - 1) * 80 + c -
    // 1, the formula used wherever before is read.
    for (int r = 1; r <= 25; ++r)
      for (int c = 1; c <= 80; ++c) before.push_back(rig.screen.CellAt(r, c));
  }
  // ASSERT_EQ returns from this helper at the first differing cell, which avoids up to 2000
  // messages, but the calling test runs on.
  void ExpectScreenRestored() {
    for (int r = 1; r <= 25; ++r)
      for (int c = 1; c <= 80; ++c)
        ASSERT_EQ(rig.screen.CellAt(r, c), before[static_cast<std::size_t>((r - 1) * 80 + c - 1)])
            << r << "," << c;
  }
  // As the tests use them: 0 is a plain item, 1 the frame, 2 the group whose list is open and 3
  // the highlighted item.
  std::uint8_t Menu(int i) const { return rig.ui.colors.MenuColors[i]; }

  EditorRig rig;
  std::vector<Cell> before;
};

TEST_F(CategoryMenuTest, NewEntryStartsOnFirstGroup) {
  rig.Keys({keys::Enter, keys::Enter});
  // 0 means no category yet, so the menu starts on the group list instead of a subcategory list.
  std::uint16_t category = 0;
  bool changed = false;
  CategoryMenu(rig.ui, category, changed);
  EXPECT_EQ(category, 0x0101);
  EXPECT_TRUE(changed);
  const Shown& groups = rig.Shots()[0];
  EXPECT_EQ(groups.Row(10, 20, 12), "Applications");
  // The group window's frame starts in row 9, so group g is in row 9 + g.
  EXPECT_EQ(groups.At(10, 18).attr, Menu(3));
  EXPECT_EQ(groups.At(11, 18).attr, Menu(0));
  EXPECT_EQ(groups.At(9, 17).ch, 0xDA);
  EXPECT_EQ(groups.At(9, 17).attr, Menu(1));
  // Applications has 18 subcategories: its window starts at row min(10, 4).
  const Shown& subs = rig.Shots()[1];
  EXPECT_EQ(subs.At(4, 44).ch, 0xDA);
  // The bottom border follows the last item: 4 + 18 + 1 = 23. The limit of 22 - n on the top row
  // keeps a list of n items from reaching below row 23.
  EXPECT_EQ(subs.At(23, 70).ch, 0xD9);
  EXPECT_EQ(subs.Row(5, 47, 15), "Career Planning");
  EXPECT_EQ(subs.At(5, 45).attr, Menu(3));
  EXPECT_EQ(subs.At(10, 18).attr, Menu(2)) << "the group of the open list is marked";
  ExpectScreenRestored();
}

TEST_F(CategoryMenuTest, EntryInGroupOpensItsListAndEscTwiceKeepsIt) {
  // The first Esc closes the subcategory list and the second the group list; neither may touch the
  // category.
  rig.Keys({keys::Esc, keys::Esc});
  std::uint16_t category = 0x0405;  // Utilities: Memory Managers
  bool changed = false;
  CategoryMenu(rig.ui, category, changed);
  EXPECT_EQ(category, 0x0405);
  EXPECT_FALSE(changed);
  const Shown& subs = rig.Shots()[0];
  // 13 subcategories: top row min(4 + 9, 22 - 13) = 9.
  EXPECT_EQ(subs.At(9, 44).ch, 0xDA);
  // Subcategory 5 is in row 9 + 5 = 14, and its group, number 4, in row 9 + 4 = 13.
  EXPECT_EQ(subs.Row(14, 47, 15), "Memory Managers");
  EXPECT_EQ(subs.At(14, 45).attr, Menu(3));
  EXPECT_EQ(subs.At(13, 45).attr, Menu(0));
  EXPECT_EQ(subs.At(13, 18).attr, Menu(2));
  // Esc: the group list, Utilities highlighted, the sub-window gone.
  const Shown& groups = rig.Shots()[1];
  EXPECT_EQ(groups.At(13, 18).attr, Menu(3));
  // This cell and the next were the sub-window's top left corner and part of its right border;
  // both must show the form again while the group list is still open.
  EXPECT_EQ(groups.At(9, 44), before[(9 - 1) * 80 + 43]);
  EXPECT_EQ(groups.At(22, 70), before[(22 - 1) * 80 + 69]);
  ExpectScreenRestored();
}

TEST_F(CategoryMenuTest, PagingAcrossGroups) {
  struct Case {
    const char* name;
    std::uint16_t start;
    std::vector<KeyCode> keys;
    std::uint16_t result;
    bool changed;
  };
  // Paging wraps round the four groups, and a group not seen before opens on subcategory 1, so
  // PgUp from 0x0103 gives 0x0401. changed compares the result with the start: choosing 0x0403
  // again after paging away and back reports no change, although Enter was pressed.
  const Case cases[] = {
      {"PgDn from the last group goes to the first",
       0x0401,
       {keys::PgDn, keys::Enter},
       0x0101,
       true},
      {"PgUp from the first group goes to the last",
       0x0103,
       {keys::PgUp, keys::Enter},
       0x0401,
       true},
      {"each group keeps its subcategory",
       0x0403,
       {keys::PgDn, keys::PgUp, keys::Enter},
       0x0403,
       false},
      {"Left back to the groups, Down, Right, a hot letter",
       0x0101,
       {keys::Left, keys::Down, keys::Right, KeyOfChar('m'), keys::Enter},
       0x0208,
       true},
      {"Esc on the group list after paging",
       0x0201,
       {keys::PgDn, keys::Esc, keys::Esc},
       0x0201,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (KeyCode k : c.keys) rig.terminal.PressKey(k);
    std::uint16_t category = c.start;
    bool changed = false;
    CategoryMenu(rig.ui, category, changed);
    EXPECT_EQ(category, c.result);
    EXPECT_EQ(changed, c.changed);
    // The cases share one rig, so a leftover key would be read by the next case.
    EXPECT_EQ(rig.terminal.PendingKeys(), 0u);
    ExpectScreenRestored();
  }
}

TEST_F(CategoryMenuTest, PagedGroupMovesTheMark) {
  // PgDn is read 0, so shot 1, at the first Esc, shows the menu just after paging from
  // Applications to Education.
  rig.Keys({keys::PgDn, keys::Esc, keys::Esc});
  std::uint16_t category = 0x0101;
  bool changed = false;
  CategoryMenu(rig.ui, category, changed);
  const Shown& education = rig.Shots()[1];
  // Group 1 in row 10 must lose the mark when group 2 in row 11 gets it.
  EXPECT_EQ(education.At(10, 18).attr, Menu(0));
  EXPECT_EQ(education.At(11, 18).attr, Menu(2));
  // 16 subcategories: top row min(11, 6) = 6; Sub of the group starts at 1.
  EXPECT_EQ(education.Row(7, 47, 15), "Arts/Humanities");
  EXPECT_EQ(education.At(7, 45).attr, Menu(3));
  // The rows the longer Applications window covered are the form's again.
  EXPECT_EQ(education.At(4, 44), before[(4 - 1) * 80 + 43]);
}

}  // namespace
}  // namespace qlz

/*
 * Drives EditLine, the one-line text editor, with keys queued in a memory terminal before each
 * call, and checks the text, the key that ended the edit, the Changed flag, the beeps and the
 * screen. What rig.terminal shows dates from the last key read, while rig.Now, rig.RowText and
 * rig.screen show the state after the return. Insert mode, auto advance and the normal cursor
 * shape sit in rig.ui.editor, which outlives a single call, so tests set them there and not in the
 * options. The tests at the end cover the character sets and WrapTail, which moves the last word
 * of one line to the next.
 */
#include "widgets/edit_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "widget_rig.h"

namespace qlz {
namespace {

using testing::WidgetRig;

constexpr std::uint8_t kDone = 0x1E;
constexpr std::uint8_t kEdit = 0x70;
constexpr int kRow = 7;
constexpr int kCol = 10;
const KeyList kEndKeys = MakeKeyList(keys::Enter, keys::Esc, keys::Tab, keys::F4);
const std::string kDots(80, '\xFA');

// The test field at (kRow, kCol), max_len wide, with the test's end keys and colours.
EditLineOptions Field(int max_len, const CharSet& allowed = PrintableChars) {
  return {.Row = kRow,
          .Col = kCol,
          .MaxLen = max_len,
          .Allowed = allowed,
          .EndKeys = kEndKeys,
          .DoneAttr = kDone,
          .EditAttr = kEdit};
}

KeyCode Ch(char c) {
  // The cast to an unsigned byte keeps a character of 0x80 or above from spreading its sign into
  // the high byte of the key code.
  return static_cast<KeyCode>(0x1000 | static_cast<std::uint8_t>(c));
}

struct EditCase {
  const char* name;
  std::string text;
  // Width of the field, below the 80 characters the edited ShortString can hold, so a cut at
  // max_len comes from EditLine.
  int max_len;
  std::vector<KeyCode> keys;
  std::string result;  // text afterwards
  bool changed;
  KeyCode key;
  int beeps = 0;
  bool insert = false;
  bool upper = false;
  // One value per direction, zero meaning that the arrow does not end the edit. The cases set the
  // first for Up, the second for Right and the fourth for Left, to 1, 3 and 2, so it is being
  // non-zero that counts.
  LeaveDirections leave = kNoLeave;
  bool auto_advance = false;
  const CharSet* allowed = &PrintableChars;
};

void PrintTo(const EditCase& c, std::ostream* os) {
  *os << c.name;
}

class EditLineCases : public ::testing::TestWithParam<EditCase> {};

TEST_P(EditLineCases, ResultKeyChangedAndBeeps) {
  const EditCase& c = GetParam();
  WidgetRig rig(false);
  rig.ui.editor.InsertMode = c.insert;
  rig.ui.editor.AutoAdvance = c.auto_advance;
  for (KeyCode k : c.keys) rig.terminal.PressKey(k);
  ShortString text(c.text, 80);
  const auto [key, changed] = EditLine(rig.ui, text,
                                       {.Row = kRow,
                                        .Col = kCol,
                                        .MaxLen = c.max_len,
                                        .UpperCase = c.upper,
                                        .Allowed = *c.allowed,
                                        .Leave = c.leave,
                                        .EndKeys = kEndKeys,
                                        .DoneAttr = kDone,
                                        .EditAttr = kEdit});
  EXPECT_EQ(text.Str(), c.result);
  EXPECT_EQ(changed, c.changed);
  EXPECT_EQ(key, c.key);
  EXPECT_EQ(rig.terminal.BeepCount(), c.beeps);
  EXPECT_EQ(rig.terminal.PendingKeys(), 0u) << "the edit ended early";
  // Afterwards: the text padded with blanks, in the done attribute.
  std::string shown = c.result.substr(0, static_cast<std::size_t>(c.max_len));
  shown.resize(static_cast<std::size_t>(c.max_len), ' ');
  EXPECT_EQ(rig.RowText(kRow, kCol, c.max_len), shown);
  for (int i = 0; i < c.max_len; ++i) EXPECT_EQ(rig.Now(kRow, kCol + i).attr, kDone) << i;
  // Matters most for the cases that end in insert mode, where the shape during the edit is another
  // one.
  EXPECT_EQ(rig.screen.GetCursorShape(), rig.ui.editor.NormalCursorShape);
}

// A paste longer than the field: each character that does not fit is refused with a beep,
// and the beeps must not hold up the keys behind them (5,000 characters at 120 ms each
// would take ten minutes).
TEST(EditLinePasteTest, LongPasteFillsTheFieldAtOnce) {
  struct Paste {
    const char* name;
    int max_len;
    const CharSet* allowed;
    char bad;  // a character the field refuses, or 0
  };
  for (const Paste& p :
       {Paste{"comment", 40, &PrintableChars, 0}, Paste{"file name", 8, &FileNameChars, '*'}}) {
    SCOPED_TRACE(p.name);
    WidgetRig rig(false);
    std::string pasted;
    for (int i = 0; i < 5000; ++i) {
      pasted += p.bad != 0 && i % 3 == 1 ? p.bad : static_cast<char>('a' + i % 26);
    }
    rig.terminal.PasteText(pasted);
    rig.terminal.PressKey(keys::Tab);
    // The clock belongs to the memory terminal, so the elapsed time is exact and a beep that
    // waited would show in it.
    const auto start = rig.terminal.NowMs();
    ShortString text("", 80);
    const auto [key, changed] = EditLine(rig.ui, text, Field(p.max_len, *p.allowed));
    // The Tab, typed after the paste, is read a typing pause later and no later.
    EXPECT_EQ(rig.terminal.NowMs() - start, MemoryTerminal::kTypingPauseMs);
    EXPECT_EQ(key, keys::Tab);
    std::string expected;
    // Builds the answer independently: the first max_len accepted characters. For the 8 wide file
    // name that is acdfgijl, from places 0, 2, 3, 5, 6, 8, 9 and 11 of the paste.
    for (char c : pasted) {
      if (expected.size() < static_cast<std::size_t>(p.max_len) && c != p.bad) expected += c;
    }
    EXPECT_EQ(text.Str(), expected);
    EXPECT_EQ(rig.RowText(kRow, kCol, p.max_len), expected);
    // Of the 5000 characters in the first paste 4960 are refused, yet they arrive together and so
    // share one beep.
    EXPECT_EQ(rig.terminal.BeepCount(), 1);
    EXPECT_EQ(rig.terminal.PendingKeys(), 0u);
  }
}

// Counterpart of the long paste: a single beep stands for refusals that arrive together, while a
// person typing hears one for each.
TEST(EditLinePasteTest, RefusedKeysTypedByHandEachBeep) {
  WidgetRig rig(false);
  rig.terminal.PasteText("abcd");
  rig.terminal.TypeText("ef");
  rig.terminal.PressKey(keys::Enter);
  ShortString text("", 80);
  EditLine(rig.ui, text, Field(2));
  EXPECT_EQ(text.Str(), "ab");
  // c and d come with the paste and beep once; e and f come a typing pause apart.
  EXPECT_EQ(rig.terminal.BeepCount(), 3);
}

const KeyCode kBs = keys::Backspace;
const KeyCode kEnter = keys::Enter;

// The cursor starts behind the text, which is why many cases begin with Home. In the Backspace
// case one of two trailing blanks is deleted and the other trimmed on return, because the text was
// changed; the unchanged text keeps both of its blanks. FieldFullKey is not a typed key: with auto
// advance on, EditLine returns it when a character lands in the last cell. In the Ins case X is
// inserted, giving Xabc, and after the second Ins the Y overwrites the a.
INSTANTIATE_TEST_SUITE_P(
    Keys, EditLineCases,
    ::testing::Values(
        EditCase{"too long text is cut and counts as changed",
                 "abcdefgh",
                 5,
                 {kEnter},
                 "abcde",
                 true,
                 kEnter},
        EditCase{"no change keeps trailing blanks",
                 "ab  ",
                 10,
                 {keys::Left, keys::Right, kEnter},
                 "ab  ",
                 false,
                 kEnter},
        EditCase{"backspace at end trims the blank left over",
                 "abc  ",
                 10,
                 {kBs, kEnter},
                 "abc",
                 true,
                 kEnter},
        EditCase{"overwrite replaces",
                 "abc",
                 10,
                 {keys::Home, keys::Right, Ch('X'), kEnter},
                 "aXc",
                 true,
                 kEnter},
        EditCase{"insert pushes right",
                 "abc",
                 10,
                 {keys::Home, keys::Right, Ch('X'), kEnter},
                 "aXbc",
                 true,
                 kEnter,
                 0,
                 true},
        EditCase{"insert into a full field drops the last",
                 "abcde",
                 5,
                 {keys::Home, keys::Right, Ch('X'), kEnter},
                 "aXbcd",
                 true,
                 kEnter,
                 0,
                 true},
        EditCase{"typing at the last position beeps",
                 "abcde",
                 5,
                 {Ch('z'), kEnter},
                 "abcde",
                 false,
                 kEnter,
                 1},
        EditCase{"auto advance on the fifth character",
                 "abcd",
                 5,
                 {Ch('e')},
                 "abcde",
                 true,
                 FieldFullKey,
                 0,
                 false,
                 false,
                 kNoLeave,
                 true},
        EditCase{"auto advance also when overwriting the last cell",
                 "abcde",
                 5,
                 {keys::Left, Ch('E')},
                 "abcdE",
                 true,
                 FieldFullKey,
                 0,
                 false,
                 false,
                 kNoLeave,
                 true},
        EditCase{
            "backspace at 0 beeps", "ab", 10, {keys::Home, kBs, kEnter}, "ab", false, kEnter, 1},
        EditCase{"del at the end does nothing", "ab", 10, {keys::Del, kEnter}, "ab", false, kEnter},
        EditCase{
            "del under the cursor", "abc", 10, {keys::Home, keys::Del, kEnter}, "bc", true, kEnter},
        EditCase{"ctrl-home deletes before the cursor",
                 "abcdef",
                 10,
                 {keys::Home, keys::Right, keys::Right, keys::CtrlHome, Ch('Z'), kEnter},
                 "Zdef",
                 true,
                 kEnter},
        EditCase{"ctrl-end deletes to the end",
                 "abcdef",
                 10,
                 {keys::Home, keys::Right, keys::Right, keys::CtrlEnd, kEnter},
                 "ab",
                 true,
                 kEnter},
        EditCase{"up with its byte zero does nothing",
                 "ab",
                 10,
                 {keys::Up, keys::Down, kEnter},
                 "ab",
                 false,
                 kEnter},
        EditCase{"up with its byte set ends",
                 "ab",
                 10,
                 {keys::Up},
                 "ab",
                 false,
                 keys::Up,
                 0,
                 false,
                 false,
                 LeaveDirections{1, 0, 0, 0}},
        EditCase{"left ends only at position 0",
                 "ab",
                 10,
                 {keys::Left, keys::Left, keys::Left},
                 "ab",
                 false,
                 keys::Left,
                 0,
                 false,
                 false,
                 LeaveDirections{0, 0, 0, 2}},
        EditCase{"right ends only at the end",
                 "ab",
                 10,
                 {keys::Home, keys::Right, keys::Right, keys::Right},
                 "ab",
                 false,
                 keys::Right,
                 0,
                 false,
                 false,
                 LeaveDirections{0, 3, 0, 0}},
        EditCase{
            "upper case", "", 10, {Ch('c'), Ch(':'), kEnter}, "C:", true, kEnter, 0, false, true},
        EditCase{"disallowed characters beep",
                 "",
                 10,
                 {Ch('a'), Ch('*'), Ch('?'), Ch('b'), kEnter},
                 "ab",
                 true,
                 kEnter,
                 2,
                 false,
                 false,
                 kNoLeave,
                 false,
                 &FileNameChars},
        EditCase{"control keys that are not end keys are ignored",
                 "ab",
                 10,
                 {keys::F1, keys::ShiftTab, keys::Tab},
                 "ab",
                 false,
                 keys::Tab},
        EditCase{
            "keypad digits type", "", 10, {keys::PadUp, keys::PadLeft, kEnter}, "84", true, kEnter},
        EditCase{"ins toggles for the next keys",
                 "abc",
                 10,
                 {keys::Home, keys::Ins, Ch('X'), keys::Ins, Ch('Y'), kEnter},
                 "XYbc",
                 true,
                 kEnter}));

// Typing at p within the word, then moving by words: cursor positions as the terminal saw
// them at each key read.
struct WordCase {
  std::string text;
  int from;  // cursor position before the key
  KeyCode key;
  int to;
};

TEST(EditLine, WordMovement) {
  // Ctrl-Right goes to the start of the next word, or to the last character when no word follows:
  // from 6 in 'hello world' to 10. From 11, behind the text, it stays. Ctrl-Left inside a word
  // goes to the start of the word before and not of its own: from 12 in 'one, two. three', within
  // 'three', to 5. Without a word before, it goes to 0.
  const WordCase cases[] = {
      {"hello world", 0, keys::CtrlRight, 6},
      {"hello world", 6, keys::CtrlRight, 10},
      {"hello world", 10, keys::CtrlRight, 10},
      {"hello world", 11, keys::CtrlRight, 11},
      {"hello world", 8, keys::CtrlLeft, 0},
      {"hello world", 6, keys::CtrlLeft, 0},
      {"hello world", 3, keys::CtrlLeft, 0},
      {"hello world", 0, keys::CtrlLeft, 0},
      // From the end of the text: the cell after it counts as a separator, so the cursor
      // goes to the start of the last word.
      {"hello world", 11, keys::CtrlLeft, 6},
      {"one, two. three", 0, keys::CtrlRight, 5},
      {"one, two. three", 15, keys::CtrlLeft, 10},
      {"one, two. three", 12, keys::CtrlLeft, 5},
      {"", 0, keys::CtrlLeft, 0},
      {"", 0, keys::CtrlRight, 0},
  };
  for (const auto& c : cases) {
    WidgetRig rig(false);
    rig.terminal.PressKey(keys::Home);
    // The edit opens with the cursor behind the text, so Home and a count of Rights bring it to
    // the start position.
    for (int i = 0; i < c.from; ++i) rig.terminal.PressKey(keys::Right);
    // Esc is there for its key read: the terminal keeps the cursor as it was then, right after the
    // key under test.
    rig.terminal.PressKeys({c.key, keys::Esc});
    ShortString text(c.text, 80);
    const auto [key, changed] = EditLine(rig.ui, text, Field(40));
    EXPECT_EQ(rig.terminal.CursorCol() - kCol, c.to) << "'" << c.text << "' from " << c.from;
    EXPECT_FALSE(changed);
  }
}

// The screen while editing, as the terminal showed it at each key read.
TEST(EditLine, FieldShowsFillerDotsInEditAttribute) {
  WidgetRig rig(false);
  rig.FillBackground();
  rig.ui.editor.NormalCursorShape = 0x0607;
  ShortString text("abcdef", 80);
  // Ctrl-End at position 2 leaves 'ab' with dots from the third cell.
  rig.terminal.PressKeys({keys::Home, keys::Right, keys::Right, keys::CtrlEnd, keys::Esc});
  EditLine(rig.ui, text, Field(8));
  EXPECT_EQ(rig.terminal.RowText(kRow, kCol, 8), "ab" + kDots.substr(0, 6));
  for (int i = 0; i < 8; ++i) EXPECT_EQ(rig.terminal.CellAt(kRow, kCol + i).attr, kEdit) << i;
  EXPECT_EQ(rig.terminal.CellAt(kRow, kCol + 8), rig.Now(kRow, kCol + 8)) << "beyond the field";
  EXPECT_EQ(rig.terminal.CursorCol(), kCol + 2);
  EXPECT_EQ(rig.terminal.Shape(), 0x0607);
  EXPECT_EQ(text.Str(), "ab");

  // Typing overwrites characters only; the dots after the text stay.
  WidgetRig rig2(false);
  ShortString empty("", 80);
  rig2.terminal.PressKeys({Ch('x'), keys::Esc});
  EditLine(rig2.ui, empty, Field(4));
  // The dots belong to the edit alone; after the return the cells behind the text hold blanks, as
  // EditLineCases checks.
  EXPECT_EQ(rig2.terminal.RowText(kRow, kCol, 4), std::string("x").append(kDots, 0, 3));
}

TEST(EditLine, InsertModeShowsBlockCursorAndLastsAcrossCalls) {
  WidgetRig rig(false);
  rig.ui.editor.NormalCursorShape = 0x0607;
  ShortString text("ab", 80);
  rig.terminal.PressKeys({keys::Ins, keys::Esc});
  EditLine(rig.ui, text, Field(8));
  EXPECT_EQ(rig.terminal.Shape(), 0x000E);
  // Insert mode is kept in the editor state, so the second EditLine, with no Ins among its keys,
  // starts in it.
  EXPECT_TRUE(rig.ui.editor.InsertMode);
  EXPECT_EQ(rig.screen.GetCursorShape(), 0x0607) << "normal shape after the edit";
  rig.terminal.PressKeys({keys::Esc});
  EditLine(rig.ui, text, Field(8));
  EXPECT_EQ(rig.terminal.Shape(), 0x000E) << "a new field starts in insert mode";
}

TEST(EditLine, InitRecordsNormalCursorShape) {
  for (const bool mono : {false, true}) {
    WidgetRig rig(false);
    rig.terminal.SetMonochrome(mono);
    // The screen has to detect the monochrome setting before the line editor is initialised, since
    // the recorded shape depends on it.
    rig.screen.DetectVideo();
    rig.screen.SetCursorShape(0x0D0E);
    InitLineEditor(rig.ui);
    // In colour the shape in force is recorded; in monochrome 0x0B0C is taken although 0x0D0E was
    // set.
    EXPECT_EQ(rig.ui.editor.NormalCursorShape, mono ? 0x0B0C : 0x0D0E);
    // Hides the cursor first, so that the restore has something to undo.
    rig.screen.SetCursorShape(kHiddenCursor);
    RestoreNormalCursorShape(rig.ui);
    EXPECT_EQ(rig.screen.GetCursorShape(), rig.ui.editor.NormalCursorShape);
  }
}

TEST(CharSets, Members) {
  EXPECT_TRUE(PrintableChars.test(32));
  EXPECT_TRUE(PrintableChars.test(254));
  EXPECT_FALSE(PrintableChars.test(31));
  EXPECT_FALSE(PrintableChars.test(255));
  for (const char c : std::string_view("\"*+,/;<=>?[]^|\x7F "))
    EXPECT_FALSE(FileNameChars.test(static_cast<std::uint8_t>(c))) << c;
  // The cast matters for 0x80 and 0xFE, which are negative where char is signed and would not
  // index the set.
  for (const char c : std::string_view("AZaz09.:\\-_~!#$%&'()@{}`\x80\xFE"))
    EXPECT_TRUE(FileNameChars.test(static_cast<std::uint8_t>(c))) << c;
  EXPECT_FALSE(FileNameChars.test(255));
  // Codes 33 to 254 are 222. The refused list above has 16 entries, of which the blank lies below
  // 33, leaving 15 to take away. The total catches a stray member or gap that the two lists do not
  // name.
  EXPECT_EQ(FileNameChars.count(), 222u - 15u);
}

struct WrapCase {
  std::string line;
  std::string next;
  int max_tail;
  std::string line_after;
  std::string next_after;
};

TEST(WrapTail, MovesTheLastWord) {
  // The separator stays at the end of the line, and the word goes in front of the next one with no
  // blank between: 'three' and 'four' give 'threefour'. A line that already ends in a separator
  // keeps all of its text, and one shorter than max_tail without a separator moves whole and is
  // left empty. With max_tail 4, 'ab cdefghij' has its blank at position 3 of 11, too far back, so
  // 5 characters move.
  const WrapCase cases[] = {
      {"one two three", "", 45, "one two ", "three"},
      {"one two three", "four", 45, "one two ", "threefour"},
      {"one two.three", "", 45, "one two.", "three"},
      {"nospaceshere", "x", 45, "", "nospacesherex"},
      // No separator within the last max_tail + 1 characters: exactly that many move.
      {"ab cdefghij", "", 4, "ab cde", "fghij"},
      // The separator at position length - max_tail still counts.
      {"abcdef ghij", "", 4, "abcdef ", "ghij"},
      {"ends in blank ", "next", 45, "ends in blank ", "next"},
      {"", "next", 45, "", "next"},
  };
  for (const auto& c : cases) {
    ShortString line(c.line, 60);
    ShortString next(c.next, 60);
    WrapTail(line, next, c.max_tail);
    EXPECT_EQ(line.Str(), c.line_after) << c.line;
    EXPECT_EQ(next.Str(), c.next_after) << c.line;
  }
}

TEST(WrapTail, CutsTheNextLineAtItsCapacity) {
  ShortString line("aaa bbbb", 255);
  // 253 characters and the 4 that move in make 257, so the last two n are lost; the moved word is
  // whole at the front.
  ShortString next(std::string(253, 'n'), 255);
  WrapTail(line, next, 45);
  EXPECT_EQ(line.Str(), "aaa ");
  EXPECT_EQ(next.Length(), 255);
  EXPECT_EQ(next.Str().substr(0, 6), "bbbbnn");
}

}  // namespace
}  // namespace qlz

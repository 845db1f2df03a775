/*
 * Drives ChoiceField, a field one line high that steps through a list of texts, from keys queued
 * in a memory terminal before the call. The field returns when it reads a key that ends it, so
 * each queue has such a key at its end. The table of cases checks the value, the Changed flag and
 * the ending key, and two more tests check the screen. There rig.terminal gives the picture as it
 * was at the last key read, while rig.Now and rig.RowText give what the field left behind on its
 * return.
 */
#include "widgets/choice_field.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "widget_rig.h"

namespace qlz {
namespace {

using testing::WidgetRig;

constexpr std::uint8_t kNormal = 0x1F;
constexpr std::uint8_t kEdit = 0x70;
constexpr std::string_view kReportTypes[] = {"Summary", "Complete"};
// Neither text starts with a letter, so a letter key has nothing to select here.
constexpr std::string_view kToggle[] = {" ", "\x04"};
// Two of these share a first letter, which lets a case show where the letter search begins.
constexpr std::string_view kThree[] = {"Alpha", "Beta", "Apple"};
// Arrows are left out: they end a field through Leave and not through this list.
const KeyList kEndKeys = MakeKeyList(keys::Enter, keys::Esc, keys::Tab);

// A field of the two choices at (row, 22), 10 wide, in the test colours.
ChoiceFieldOptions TwoChoices(int row, std::span<const std::string_view> choices, int item_size) {
  return {.Row = row,
          .Col = 22,
          .Width = 10,
          .Min = 0,
          .Max = 1,
          .Choices = choices,
          .ItemSize = item_size,
          .EndKeys = kEndKeys,
          .NormalAttr = kNormal,
          .EditAttr = kEdit};
}

KeyCode Letter(char c) {
  // The character is in the low byte of a key code. The high byte is the same for all letters
  // here, so the field has to tell them apart by the low one.
  return static_cast<KeyCode>(0x2000 | static_cast<std::uint8_t>(c));
}

struct ChoiceCase {
  const char* name;
  std::span<const std::string_view> choices;
  // The range holds as many values as there are choices and need not start at 0: with 3 to 5,
  // Backspace on 3 wraps to 5.
  std::uint8_t min;
  std::uint8_t max;
  std::uint8_t value;
  std::vector<KeyCode> keys;
  std::uint8_t value_after;
  // Compares the value at the end with the one the field started from, after an out-of-range value
  // was set to min. So two Spaces over two choices give false, and so does 7 becoming 0.
  bool changed;
  KeyCode key;
  LeaveDirections leave = kNoLeave;
};

// GoogleTest finds this by the argument's type and shows the name in failures instead of raw
// bytes.
void PrintTo(const ChoiceCase& c, std::ostream* os) {
  *os << c.name;
}

class ChoiceFieldCases : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(ChoiceFieldCases, ValueChangedAndKey) {
  const ChoiceCase& c = GetParam();
  WidgetRig rig(false);
  for (KeyCode k : c.keys) rig.terminal.PressKey(k);
  std::uint8_t value = c.value;
  const auto [key, changed] = ChoiceField(rig.ui, value,
                                          {.Row = 11,
                                           .Col = 22,
                                           .Width = 10,
                                           .Min = c.min,
                                           .Max = c.max,
                                           .Choices = c.choices,
                                           .ItemSize = 10,
                                           .Leave = c.leave,
                                           .EndKeys = kEndKeys,
                                           .NormalAttr = kNormal,
                                           .EditAttr = kEdit});
  EXPECT_EQ(value, c.value_after);
  EXPECT_EQ(changed, c.changed);
  EXPECT_EQ(key, c.key);
  EXPECT_EQ(rig.terminal.PendingKeys(), 0u) << "ended early";
}

const KeyCode kSp = keys::Space;
const KeyCode kBs = keys::Backspace;
const KeyCode kEnter = keys::Enter;

// The letter search ignores case and starts behind the current choice: on Alpha an a goes past
// Beta to Apple, while S on Summary, the one text with that letter, stays. In the case where Down
// ends the field, the Space before it has already stepped from 1 to 0, so leaving by an arrow
// keeps the change made so far.
INSTANTIATE_TEST_SUITE_P(
    Keys, ChoiceFieldCases,
    ::testing::Values(
        ChoiceCase{"space steps", kReportTypes, 0, 1, 0, {kSp, kEnter}, 1, true, kEnter},
        ChoiceCase{"space wraps after the last", kThree, 0, 2, 2, {kSp, kEnter}, 0, true, kEnter},
        ChoiceCase{
            "backspace wraps before the first", kThree, 0, 2, 0, {kBs, kEnter}, 2, true, kEnter},
        ChoiceCase{"range from min", kThree, 3, 5, 3, {kBs, keys::Tab}, 5, true, keys::Tab},
        ChoiceCase{"there and back leaves changed alone",
                   kReportTypes,
                   0,
                   1,
                   0,
                   {kSp, kSp, kEnter},
                   0,
                   false,
                   kEnter},
        ChoiceCase{"letter selects", kReportTypes, 0, 1, 0, {Letter('c'), kEnter}, 1, true, kEnter},
        ChoiceCase{"letter of the current choice stays",
                   kReportTypes,
                   0,
                   1,
                   0,
                   {Letter('S'), kEnter},
                   0,
                   false,
                   kEnter},
        ChoiceCase{"letter searches on from the current",
                   kThree,
                   0,
                   2,
                   0,
                   {Letter('a'), kEnter},
                   2,
                   true,
                   kEnter},
        ChoiceCase{"letter no choice starts with",
                   kReportTypes,
                   0,
                   1,
                   1,
                   {Letter('x'), kEnter},
                   1,
                   false,
                   kEnter},
        ChoiceCase{
            "no letter moves a toggle", kToggle, 0, 1, 0, {Letter('d'), kEnter}, 0, false, kEnter},
        ChoiceCase{"arrow with zero byte neither ends nor steps",
                   kReportTypes,
                   0,
                   1,
                   0,
                   {keys::Up, keys::Right, keys::Left, keys::Down, keys::Esc},
                   0,
                   false,
                   keys::Esc},
        ChoiceCase{"arrow with its byte set ends",
                   kReportTypes,
                   0,
                   1,
                   1,
                   {kSp, keys::Down},
                   0,
                   true,
                   keys::Down,
                   kLeaveUpDown},
        ChoiceCase{"other keys are ignored",
                   kReportTypes,
                   0,
                   1,
                   0,
                   {keys::F1, keys::PgDn, 0x1C0A, kEnter},
                   0,
                   false,
                   kEnter},
        ChoiceCase{"out of range becomes min without a change",
                   kReportTypes,
                   0,
                   1,
                   7,
                   {kEnter},
                   0,
                   false,
                   kEnter}));

TEST(ChoiceField, ShowsPaddedTextInEditAttrThenNormal) {
  WidgetRig rig(false);
  rig.FillBackground();
  rig.terminal.PressKeys({keys::Space, keys::Enter});
  std::uint8_t value = 0;
  constexpr std::string_view kDestinations[] = {"Printer", "Disk file"};
  const bool changed = ChoiceField(rig.ui, value, TwoChoices(13, kDestinations, 10)).Changed;
  // At the last key read "Disk file" padded to 10, in the edit attribute, cursor on it.
  EXPECT_EQ(rig.terminal.RowText(13, 22, 10), "Disk file ");
  for (int c = 22; c < 32; ++c) EXPECT_EQ(rig.terminal.CellAt(13, c).attr, kEdit) << c;
  // The field covers columns 22 to 31, so column 32 must look the same during the edit and after
  // it.
  EXPECT_EQ(rig.terminal.CellAt(13, 32), rig.Now(13, 32)) << "nothing beyond the field";
  EXPECT_EQ(rig.terminal.CursorRow(), 13);
  EXPECT_EQ(rig.terminal.CursorCol(), 22);
  for (int c = 22; c < 32; ++c) EXPECT_EQ(rig.Now(13, c).attr, kNormal) << c;
  EXPECT_EQ(rig.RowText(13, 22, 10), "Disk file ");
  EXPECT_TRUE(changed);
  EXPECT_EQ(value, 1);
}

TEST(ChoiceField, OutOfRangeIsShownAsFirstChoiceAndTextsCutToItemSize) {
  WidgetRig rig(false);
  rig.terminal.PressKeys({keys::Enter});
  std::uint8_t value = 9;
  const bool changed = ChoiceField(rig.ui, value, TwoChoices(11, kReportTypes, 5)).Changed;
  // An ItemSize of 5 gives 4 characters of text; blanks fill the rest of the width.
  EXPECT_EQ(rig.terminal.RowText(11, 22, 10), "Summ      ");
  EXPECT_EQ(value, 0);
  EXPECT_FALSE(changed);
}

}  // namespace
}  // namespace qlz

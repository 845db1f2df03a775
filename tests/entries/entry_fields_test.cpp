/*
 * Checks the small helpers around an entry's fields: reading an issue number from a text, naming a
 * category word, grouping digits with commas, and the defaults of a record. Most tests run a table
 * of inputs and expected results through one function and print the input when a case fails. The
 * category table itself is checked too, because the labels depend on its counts and names.
 */
#include <gtest/gtest.h>

#include <string>

#include "entries/categories.h"
#include "entries/entry_record.h"
#include "entries/format_thousands.h"
#include "entries/issue_number.h"

namespace qlz {
namespace {

// The text must start with one of two exact prefixes, or be exactly two bytes, 0x01 and the
// number. After a prefix, blanks are skipped and digits are read up to the first other character,
// so "#7b" gives 7. Zero means no issue number, and 255 is the highest accepted.
TEST(IssueNumber, PrefixesDigitsAndStoredCode) {
  struct Case {
    std::string text;
    int expected;
  };
  const Case cases[] = {
      {"Quarterlyzine #45", 45},
      {"Quarterlyzine # 45", 45},
      {"QLZ #7b", 7},
      {"QLZ #7", 7},
      {"Quarterlyzine #255", 255},
      {"Quarterlyzine #256", 0},
      {"Quarterlyzine #99999999999999999999", 0},  // no overflow into a small number
      {"Quarterlyzine #000012", 12},
      {"Quarterlyzine #12 side B", 12},
      {"Quarterlyzine #", 0},
      {"Quarterlyzine #0", 0},
      {"quarterlyzine #45", 0},
      {"QLZ#45", 0},
      {" Quarterlyzine #45", 0},
      {"Quarterlyzine Subscription Renewal Premium", 0},
      {"Issue 45", 0},
      {"", 0},
      {std::string("\x01\x0C", 2), 12},
      {std::string("\x01\xFF", 2), 255},
      {std::string("\x01\x0C"
                   "x",
                   3),
       0},
  };
  for (const Case& c : cases) EXPECT_EQ(IssueNumber(c.text), c.expected) << "'" << c.text << "'";
}

TEST(CategoryLabel, GroupAndSubcategoryNames) {
  struct Case {
    std::uint16_t category;
    std::string label;
  };
  // The high byte is the group and the low byte the subcategory, both counted from 1. In 0x0112
  // that is group 1, subcategory 18, the last of its group; 0x0113 asks for a nineteenth and gets
  // no label.
  const Case cases[] = {
      {0x0112, "Applications:  Miscellaneous"},
      {0x0301, "Entertainment:  Adventure Games"},
      {0x0209, "Education:  Music"},
      {0x040D, "Utilities:  Miscellaneous"},
      {0x0101, "Applications:  Career Planning"},
      {0x0210, "Education:  Miscellaneous"},
      {0, ""},
      // Words naming nothing listed (only a damaged file holds them) get no label.
      {0x0113, ""},
      {0x040E, ""},
      {0x0500, ""},
      {0x0100, ""},
      {0x0001, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CategoryLabel(c.category).Str(), c.label) << std::hex << c.category;
  }
}

TEST(CategoryTable, CountsMatchNamesAndNamesFitTheirCapacity) {
  const int counts[] = {18, 16, 14, 13};
  for (int g = 0; g < kCategoryGroupCount; ++g) {
    const CategoryGroup& group = CategoryTable[g];
    EXPECT_EQ(group.Count, counts[g]) << group.Name;
    EXPECT_LE(group.Name.size(), static_cast<std::size_t>(kCategoryNameCapacity));
    // Runs past Count to the end of the array, so a name in an unused slot is caught as well as a
    // missing one.
    for (int s = 0; s < kMaxSubcategories; ++s) {
      const bool listed = s < group.Count;
      EXPECT_EQ(!group.Subcategories[s].empty(), listed) << group.Name << " " << s + 1;
      EXPECT_LE(group.Subcategories[s].size(), static_cast<std::size_t>(kCategoryNameCapacity));
    }
    // Subcategories are numbered from 1 but stored from 0, so the last one listed is at Count - 1.
    EXPECT_EQ(group.Subcategories[group.Count - 1], "Miscellaneous") << group.Name;
  }
}

TEST(FormatThousands, CommasBetweenGroupsOfThree) {
  struct Case {
    std::int64_t n;
    std::string text;
  };
  // 999 and 1000 lie on either side of the first comma. INT64_MIN has no positive counterpart in
  // 64 bits, so negating it before formatting would overflow.
  const Case cases[] = {
      {0, "0"},
      {7, "7"},
      {100, "100"},
      {999, "999"},
      {1000, "1,000"},
      {12345, "12,345"},
      {123456, "123,456"},
      {1234567, "1,234,567"},
      {2147483647, "2,147,483,647"},
      {4294967296, "4,294,967,296"},  // beyond 32 bits: today's disks
      {INT64_MAX, "9,223,372,036,854,775,807"},
      {-1234, "-1,234"},
      {INT64_MIN, "-9,223,372,036,854,775,808"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatThousands(c.n).Str(), c.text) << c.n;
}

TEST(EntryRecord, DefaultsAndEmptyEntry) {
  EXPECT_EQ(FieldDefault(PublisherField), "Brindlex, Inc.");
  EXPECT_EQ(FieldDefault(DosField), "DOS 2.1 or higher");
  EXPECT_EQ(FieldDefault(MemoryField), "256K");
  EXPECT_EQ(FieldDefault(HardwareField), "hard disk recommended");
  EXPECT_TRUE(FieldDefault(TitleField).empty());
  EXPECT_TRUE(FieldDefault(Description1Field).empty());

  // A new record does not take up the defaults above: its fields start empty.
  const EntryRecord empty;
  EXPECT_EQ(empty.Category, 0);
  EXPECT_EQ(empty.Mono + empty.CGA + empty.EGA + empty.VGA, 0);
  // Field numbers start at 1, and kFieldCount itself is a valid one.
  for (int f = 1; f <= kFieldCount; ++f) {
    EXPECT_TRUE(empty.Field(f).Empty());
    EXPECT_EQ(empty.Field(f).Capacity(), kFieldCapacity);
  }
}

}  // namespace
}  // namespace qlz

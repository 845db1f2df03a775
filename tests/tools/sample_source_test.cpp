/*
 * Checks the parser that turns the sample's plain text into catalogue entries. Short texts pin
 * down a good parse field by field, then the exact message and line number for a range of
 * mistakes. The last test parses the real sample file and measures how varied its entries are.
 * ParseSampleSource hands back both catalogue and error through reference arguments, so the
 * entries are read only once it has returned true.
 */
#include "tools/sample_source.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "entries/categories.h"
#include "entries/entry_text.h"
#include "entries/issue_number.h"

namespace qlz {
namespace {

TEST(SampleSourceTest, BlocksBecomeEntriesWithDefaultsLeftOutFieldsFilled) {
  const char* text =
      "# a remark\n"
      "Comment: Two programs\n"
      "\n"
      "Title: Alpha\n"
      "Issue: Quarterlyzine #3\n"
      "Keywords: arcade,  space ,\n"
      "Category: entertainment:arcade games\n"
      "Video: CGA VGA\n"
      "Description: one\n"
      "Description: two\n"
      "\r\n"
      "Title: Caf\u00e9\n"
      "Publisher:\n"
      "Memory: 512K\n";
  SampleCatalog catalog;
  std::string error;
  ASSERT_TRUE(ParseSampleSource(text, catalog, error)) << error;
  EXPECT_EQ(catalog.comment, "Two programs");
  ASSERT_EQ(catalog.entries.size(), 2u);
  const EntryRecord& a = catalog.entries[0];
  // Blanks around a keyword and the empty item after the last comma are dropped; the join is a
  // comma plus 0xFF.
  EXPECT_EQ(a.Field(KeywordsField), "arcade,\xFFspace");
  EXPECT_EQ(a.Category, 0x0302);
  EXPECT_EQ(a.CGA + a.VGA, 2);
  EXPECT_EQ(a.Mono + a.EGA, 0);
  EXPECT_EQ(a.Field(Description2Field), "two");
  // A key that is left out gets its default, but the second entry gives Publisher with no text and
  // must stay empty.
  EXPECT_EQ(a.Field(PublisherField), "Brindlex, Inc.");
  EXPECT_EQ(a.Field(HardwareField), "hard disk recommended");
  const EntryRecord& b = catalog.entries[1];
  // The accented letter must arrive as one byte, 0x82, its place in code page 437.
  EXPECT_EQ(b.Field(TitleField), "Caf\x82");
  EXPECT_TRUE(b.Field(PublisherField).Empty());
  EXPECT_EQ(b.Field(MemoryField), "512K");
  EXPECT_EQ(b.Field(DosField), "DOS 2.1 or higher");
}

TEST(SampleSourceTest, MistakesNameTheirLine) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"Title: A\nColour: red\n", "line 2: unknown key \"Colour\""},
      {"Title: A\nTitle: B\n", "line 2: \"Title\" given twice"},
      {"Title: A\njust text\n", "line 2: expected \"Key: text\""},
      {"Author: nobody\n", "line 1: an entry without a Title"},
      {"Title: A\nCategory: Games: Pinball\n", "line 2: no such category: Games: Pinball"},
      {"Title: A\nVideo: CGA Hercules\n", "line 2: Video: unknown adapter \"Hercules\""},
      {"Title: A\nDescription: 1\nDescription: 2\nDescription: 3\nDescription: 4\n"
       "Description: 5\n",
       "line 6: more than four Description lines"},
      {"Title: A\n\nComment: late\n", "line 3: Comment belongs to the first block"},
  };
  for (const auto& c : cases) {
    SampleCatalog catalog;
    std::string error;
    EXPECT_FALSE(ParseSampleSource(c.text, catalog, error)) << c.text;
    EXPECT_EQ(error, c.error);
  }
}

// The sample the build turns into SAMPLE.QLX has what a newcomer should meet.
TEST(SampleSourceTest, TheSampleCatalogCoversWhatTheProgramShows) {
  std::ifstream in(QLZ_SAMPLE_SOURCE, std::ios::binary);
  ASSERT_TRUE(in);
  std::stringstream text;
  text << in.rdbuf();
  SampleCatalog catalog;
  std::string error;
  ASSERT_TRUE(ParseSampleSource(text.str(), catalog, error)) << error;
  EXPECT_GE(catalog.entries.size(), 110u);
  EXPECT_LE(catalog.entries.size(), 2500u);
  std::set<int> groups;
  std::set<int> issues;
  std::set<std::string> keywords;
  int flagged = 0;
  int four_lines = 0;
  int other = 0;
  for (const EntryRecord& e : catalog.entries) {
    groups.insert(CategoryGroupOf(e.Category));
    const int n = IssueNumber(e.Field(IssueField).View());
    // Zero goes into the set too, so with at least one such entry, 30 distinct values mean 29 or
    // more numbered issues.
    issues.insert(n);
    if (n == 0) ++other;
    for (const std::string_view k : SplitKeywordList(e.Field(KeywordsField).View())) {
      std::string folded(k);
      // The cast matters because tolower is undefined for negative values other than EOF, and a
      // plain char may be negative.
      for (char& c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      keywords.insert(folded);
    }
    if (e.Mono + e.CGA + e.EGA + e.VGA > 0) ++flagged;
    if (!e.Field(Description4Field).Empty()) ++four_lines;
  }
  for (int g = 1; g <= 4; ++g) EXPECT_TRUE(groups.count(g)) << "group " << g;
  EXPECT_TRUE(groups.count(0)) << "an entry without a category";
  EXPECT_GE(issues.size(), 30u);  // several years of quarterly issues
  EXPECT_GE(other, 1);
  EXPECT_GE(keywords.size(), 70u);
  EXPECT_LE(keywords.size(), 90u);
  // Integer division rounds down: 110 entries need 55 with an adapter flag and 36 with a fourth
  // description line.
  EXPECT_GE(flagged, static_cast<int>(catalog.entries.size()) / 2);
  EXPECT_GE(four_lines, static_cast<int>(catalog.entries.size()) / 3);
}

}  // namespace
}  // namespace qlz

// CSV records, reading exported entries back from rows, keyword edits and duplicate
// titles. The export texts themselves are compared with golden text in qlzcat_test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "entries/keyword_dictionary.h"
#include "qlzcat/csv.h"
#include "qlzcat/entry_export.h"
#include "qlzcat/entry_import.h"
#include "qlzcat/keyword_edit.h"

namespace qlz {
namespace {

// Two entries that touch the awkward cases: quotes and commas in texts, a default text, a
// category and none, a letter outside ASCII, flags.
std::vector<EntryRecord> Fixture() {
  EntryRecord a;
  a.Field(TitleField) = "Comet Courier";
  a.Field(IssueField) = "Quarterlyzine # 1";
  a.Field(KeywordsField) = "arcade,\xFFspace";
  a.Field(AuthorField) = "Dana Whitlock";
  a.Field(PublisherField) = "Brindlex, Inc.";
  a.Field(DosField) = "DOS 2.1 or higher";
  a.Field(MemoryField) = "384K";
  // The high byte is the group and the low byte the subcategory, so 0x0302 is group 3, subcategory
  // 2. The import cases below rely on these two numbers when they replace only one of them.
  a.Category = 0x0302;
  a.CGA = 1;
  a.EGA = 1;
  a.Field(Description1Field) = "Steer a rocket, \"fast\"";
  EntryRecord b;
  // Entries hold code page 437 bytes, where 0x82 is é, so this title checks that a letter outside
  // ASCII survives export and import.
  b.Field(TitleField) = "Caf\x82 Menu";
  b.Field(IssueField) = "Bonus disk";
  b.Field(AuthorField) = "Ann Lee";
  b.Mono = 1;
  b.Field(Description1Field) = "x";
  return {a, b};
}

TEST(CsvTest, RecordsRoundTripThroughTheReader) {
  // The single empty field must come back as a row of its own; a reader that took it for a blank
  // line would fail the size check.
  const std::vector<std::vector<std::string>> records = {
      {"plain", "with, comma", "with \"quote\"", ""},
      {"line\r\nbreak", "lone\nLF", "\"", ","},
      {""},
      // More fields than the record before it: the reader's row grows again.
      {"one", "two", "\"three\"", "four", "five"},
  };
  std::string text;
  // Nothing is put between the records here, so CsvRecord has to end each one itself or neighbours
  // would run together.
  for (const auto& r : records) text += CsvRecord(r);
  std::vector<CsvRow> rows;
  std::string error;
  ASSERT_TRUE(ParseCsv(text, rows, error)) << error;
  ASSERT_EQ(rows.size(), records.size());
  for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].fields, records[i]) << i;
  // A record spanning lines is numbered by its first line; the next one counts them.
  EXPECT_EQ(rows[0].line, 1);
  EXPECT_EQ(rows[1].line, 2);
  EXPECT_EQ(rows[2].line, 5);
  EXPECT_EQ(CsvField("a,b"), "\"a,b\"");
  EXPECT_EQ(CsvField("ab"), "ab");
}

TEST(CsvTest, MalformedTextNamesItsLine) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"a,b\nc\"d,e\n", "line 2: a quote inside an unquoted field"},
      {"a\n\"open\n", "line 2: a quoted field is not closed"},
      {"\"x\"y\n", "line 1: text after a closing quote"},
  };
  for (const auto& c : cases) {
    std::vector<CsvRow> rows;
    std::string error;
    EXPECT_FALSE(ParseCsv(c.text, rows, error)) << c.text;
    EXPECT_EQ(error, c.error);
  }
  std::vector<CsvRow> rows;
  std::string error;
  ASSERT_TRUE(ParseCsv("a,b\nc,d", rows, error));  // no final line end
  EXPECT_EQ(rows.size(), 2u);
}

// Built from the exporter's own column list, so field positions match those of ExportRow.
CsvRow Header() {
  return {1, std::vector<std::string>(kExportColumns.begin(), kExportColumns.end())};
}

TEST(ImportTest, ExportedRowsReadBackAsTheSameEntries) {
  ImportColumns columns;
  std::string error;
  ASSERT_TRUE(ReadImportHeader(Header(), columns, error)) << error;
  int line = 2;
  for (const EntryRecord& e : Fixture()) {
    EntryRecord back;
    std::vector<ImportProblem> problems;
    ASSERT_TRUE(EntryFromRow(columns, {line++, ExportRow(e)}, back, problems));
    EXPECT_TRUE(back == e) << e.Field(TitleField).Str();
  }
}

TEST(ImportTest, EveryProblemOfARowIsNamedByLineAndField) {
  ImportColumns columns;
  std::string error;
  ASSERT_TRUE(ReadImportHeader(Header(), columns, error));
  // Starts from a valid exported row and spoils one column, so any problem reported comes from
  // that value. Columns are given by position in the export order (0 title, 3 keywords, 4 author,
  // 6 group, 7 subcategory, 8 label, 13 cga); reordering the export means renumbering the cases.
  const auto row = [](std::size_t column, std::string value) {
    std::vector<std::string> fields = ExportRow(Fixture()[0]);
    fields[column] = std::move(value);
    return fields;
  };
  // The unspoilt row is group 3, subcategory 2 with a matching label. Subcategory 3 therefore
  // contradicts the label, while group 5 makes the pair 5/2, which does not exist and is reported
  // under the group alone.
  const struct {
    std::vector<std::string> fields;
    const char* field;
    const char* reason;
  } cases[] = {
      {row(0, std::string(61, 'T')), "title", "longer than 60 characters (61)"},
      {row(0, "  "), "title", "an entry needs a title"},
      {row(4, "\u20ac uro"), "author", "character U+20AC has no code page 437 glyph"},
      {row(3, "a, " + std::string(21, 'k')), "keywords", "a keyword is longer than 20 characters"},
      // 59 characters as typed, 64 in normal form.
      {row(3, "aaaaaaaaa,bbbbbbbbb,ccccccccc,ddddddddd,eeeeeeeee,fffffffff"), "keywords",
       "the keyword list is longer than 60 characters"},
      {row(8, "Entertainment: Pinball"), "category_label",
       "no such category: Entertainment: Pinball"},
      {row(8, "Utilities:  DOS"), "category_label", "the category label and numbers disagree"},
      {row(7, "3"), "category_label", "the category label and numbers disagree"},
      {row(6, "5"), "category_group", "no such category: group 5, subcategory 2"},
      {row(13, "yes"), "cga", "must be 0 or 1"},
  };
  for (const auto& c : cases) {
    EntryRecord entry;
    std::vector<ImportProblem> problems;
    EXPECT_FALSE(EntryFromRow(columns, {7, c.fields}, entry, problems)) << c.reason;
    // Exactly one problem: a bad value must not set off a second complaint about the same row.
    // Stopping here also keeps problems[0] valid.
    ASSERT_EQ(problems.size(), 1u) << c.reason;
    EXPECT_EQ(problems[0].line, 7);
    EXPECT_EQ(problems[0].field, c.field);
    EXPECT_EQ(problems[0].reason, c.reason);
  }
  // Several at once are all reported.
  std::vector<std::string> fields = row(13, "2");
  fields[4] = std::string(70, 'a');
  EntryRecord entry;
  std::vector<ImportProblem> problems;
  EXPECT_FALSE(EntryFromRow(columns, {3, fields}, entry, problems));
  EXPECT_EQ(problems.size(), 2u);
  // Emptied so that the count below covers the next call alone.
  problems.clear();
  // A row whose width differs from the header's gets one problem for the whole row, not one for
  // each absent field.
  EXPECT_FALSE(EntryFromRow(columns, {4, {"only", "two"}}, entry, problems));
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].reason, "expected 20 fields, found 2");
}

TEST(ImportTest, CategoriesByLabelOrNumberAndColumnsByName) {
  ImportColumns columns;
  std::string error;
  // Four columns in a different order from the export are enough; fields are found through the
  // header, not by fixed position.
  ASSERT_TRUE(ReadImportHeader(
      {1, {"category_label", "title", "category_group", "category_subcategory"}}, columns, error));
  // Numbers 4 and 13 give 4 * 256 + 13 = 0x040D. Label and numbers may both be given if they
  // agree, and both 0/0 and blanks mean no category.
  const struct {
    std::vector<std::string> fields;
    std::uint16_t category;
  } cases[] = {
      {{"education:music", "A", "", ""}, 0x0209},
      {{"", "A", "4", "13"}, 0x040D},
      {{"Utilities:  Miscellaneous", "A", "4", "13"}, 0x040D},
      {{"", "A", "0", "0"}, 0},
      {{"", "A", "", ""}, 0},
  };
  for (const auto& c : cases) {
    EntryRecord entry;
    std::vector<ImportProblem> problems;
    ASSERT_TRUE(EntryFromRow(columns, {2, c.fields}, entry, problems)) << c.fields[0];
    EXPECT_EQ(entry.Category, c.category) << c.fields[0];
    // A column absent from the header leaves its field empty and is not a problem.
    EXPECT_TRUE(entry.Field(PublisherField).Empty());
  }
  // In turn: an unknown column, a repeated one, and a header without the title.
  for (const std::vector<std::string>& bad :
       {std::vector<std::string>{"title", "colour"}, {"title", "title"}, {"author"}}) {
    EXPECT_FALSE(ReadImportHeader({1, bad}, columns, error)) << bad.back();
  }
}

TEST(KeywordEditTest, RenameAndMergeKeepTheNormalFormAndItsLimits) {
  const std::string sep(kKeywordSeparator);
  // In the refused case four keywords of 10, one of 20 and four two-byte separators need 40 + 20 +
  // 8 = 68 characters, over the limit of 60. The new keyword itself is within its 20, so only the
  // list limit can refuse it.
  const struct {
    std::string list, from, to;
    bool merge;
    KeywordEdit result;
    std::string after;
  } cases[] = {
      {"arcade" + sep + "space", "ARCADE", "action", false, KeywordEdit::Changed,
       "action" + sep + "space"},
      {"arcade" + sep + "space", "maze", "action", false, KeywordEdit::Unchanged,
       "arcade" + sep + "space"},
      // Rename keeps a duplicate it makes; merge drops it and keeps the first place.
      {"arcade" + sep + "action", "arcade", "action", false, KeywordEdit::Changed,
       "action" + sep + "action"},
      {"space" + sep + "arcade" + sep + "Action", "arcade", "action", true, KeywordEdit::Changed,
       "space" + sep + "action"},
      {"arcade", "arcade", "arcade", false, KeywordEdit::Unchanged, "arcade"},
      {"arcade", "arcade", "Arcade", false, KeywordEdit::Changed, "Arcade"},
      {"aaaaaaaaaa" + sep + "bbbbbbbbbb" + sep + "cccccccccc" + sep + "dddddddddd" + sep + "x", "x",
       "eeeeeeeeeeeeeeeeeeee", false, KeywordEdit::Refused,
       "aaaaaaaaaa" + sep + "bbbbbbbbbb" + sep + "cccccccccc" + sep + "dddddddddd" + sep + "x"},
  };
  for (const auto& c : cases) {
    ShortString list(c.list, 60);
    std::string reason;
    EXPECT_EQ(EditKeyword(list, c.from, c.to, c.merge, reason), c.result) << c.list;
    // The list is edited in place, so this also proves that a refused or unchanged edit leaves it
    // as it was.
    EXPECT_EQ(list.Str(), c.after) << c.list;
    if (c.result == KeywordEdit::Refused) {
      EXPECT_EQ(reason, "the keyword list would be longer than 60 characters");
    }
  }
}

TEST(DuplicatesTest, TitlesEqualIgnoringCaseAndEndBlanksGroupInFileOrder) {
  const std::vector<std::string> titles = {"Comet Courier",  "Doodle Board", "  comet courier ",
                                           "Comet  Courier", "DOODLE BOARD", "Alone",
                                           "Comet Courier"};
  // Positions count from 0. Title 3 stays out because its doubled inner blank is significant, and
  // title 5 because a title found once forms no group.
  const std::vector<std::vector<std::size_t>> expected = {{0, 2, 6}, {1, 4}};
  EXPECT_EQ(DuplicateGroups(titles), expected);
}

}  // namespace
}  // namespace qlz

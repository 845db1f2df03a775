// qlzcat's subcommands on real files in a scratch directory, through a file layer that can
// fail chosen calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "catalog/catalog_index.h"
#include "catalog/entry_storage.h"
#include "catalog/rollback_journal.h"
#include "catalog/store_rig.h"
#include "entries/keyword_dictionary.h"
#include "qlzcat/catalog_walk.h"
#include "qlzcat/commands.h"
#include "support/crash_file_system.h"

namespace qlz {
namespace {

using testing::CatalogBytes;
using testing::EntryBytes;
using testing::FreeRecord;
using testing::ScratchDir;
using testing::SizedEntry;

struct ToolRun {
  int status = -1;
  std::string out;
  std::string err;
};

class QlzcatTest : public ::testing::Test {
 protected:
  ToolRun Qlzcat(std::vector<std::string> args) { return QlzcatOn(files, std::move(args)); }
  ToolRun QlzcatOn(FileSystem& layer, std::vector<std::string> args) {
    std::ostringstream out;
    std::ostringstream err;
    ToolRun run;
    run.status = RunQlzcat(args, layer, out, err);
    run.out = out.str();
    run.err = err.str();
    return run;
  }

  // The entries of a catalog file as the program would load them; fails the test when it
  // is damaged.
  std::vector<EntryRecord> Entries(const std::string& name) {
    std::vector<std::uint8_t> bytes;
    IoResult r = io::Ok;
    EXPECT_TRUE(ReadWholeFile(posix, dir.File(name), bytes, r)) << name;
    CatalogContents contents;
    RecordFault fault;
    EXPECT_TRUE(ReadCatalogContents(bytes, contents, fault)) << DescribeRecordFault(fault);
    return contents.entries;
  }

  // A catalog made through the store, as the program makes one.
  void MakeCatalog(const std::string& name, const std::vector<EntryRecord>& entries,
                   const std::string& comment = "") {
    CatalogSession session(posix);
    session.path.Dir = dir.Dir();
    session.path.Name = name.substr(0, name.find('.'));
    session.path.Ext = name.substr(name.find('.'));
    session.path.Comment = comment;
    PlainStoreEvents events;
    ASSERT_EQ(CreateCatalog(session, events), StoreOk);
    for (const EntryRecord& e : entries) ASSERT_GT(AddEntry(session, events, e), 0);
    CloseCatalogAtExit(session, events);
  }

  ScratchDir dir;
  PosixFileSystem posix;
  FaultFileSystem files{posix};
};

EntryRecord Entry(const std::string& title, const std::string& keywords = "",
                  const std::string& issue = "") {
  EntryRecord e;
  e.Field(TitleField) = title;
  e.Field(KeywordsField) = keywords;
  e.Field(IssueField) = issue;
  return e;
}

// ---- check and salvage -------------------------------------------------------------

// A catalog of count small entries, written byte for byte.
std::string Full(int count) {
  std::string records;
  for (int i = 0; i < count; ++i) records += EntryBytes(Entry("E"));
  return CatalogBytes(static_cast<std::uint16_t>(count), records);
}

TEST_F(QlzcatTest, CheckReportsEachDamageWithRecordOffsetAndStatus) {
  const std::string a = EntryBytes(Entry("Alpha"));
  const std::string f = FreeRecord(100);
  const std::string b = EntryBytes(Entry("Beta"));
  const std::size_t r1 = 120, r2 = r1 + a.size(), r3 = r2 + f.size();
  const std::string sound = CatalogBytes(3, a + f + b);
  const auto with = [&](std::size_t at, std::string bytes) {
    std::string s = sound;
    s.replace(at, bytes.size(), bytes);
    return s;
  };
  const auto count = [](std::uint16_t n) { return testing::CountBytes(n); };
  const std::string at2 = " at offset " + std::to_string(r2);
  const std::string at3 = " at offset " + std::to_string(r3);
  const struct {
    const char* name;
    std::string bytes;
    std::string first;  // the first problem line after "FILE: "
    int problems;
    bool steps_over = false;  // the damaged record is stepped over whole: no resume
  } cases[] = {
      {"sound", sound, "", 0},
      {"cut in the header area", sound.substr(0, 100),
       "offset 0: shorter than the 120-byte header (100 bytes)", 1},
      {"cut inside a record header", sound.substr(0, r3 + 2),
       "record 3" + at3 + ": record header past the end of the file", 1},
      {"cut inside a payload", sound.substr(0, r3 + 7),
       "record 3" + at3 + ": record length past the end of the file", 1},
      {"cut between records", sound.substr(0, r3),
       "record 3" + at3 +
           ": record header past the end of the file (the count says 3, the file holds 2)",
       1},
      {"kind 0", with(r2 + 2, std::string(1, '\0')), "record 2" + at2 + ": unknown record kind", 1},
      {"kind 3", with(r2 + 2, "\x03"), "record 2" + at2 + ": unknown record kind", 1},
      {"length past the end", with(r3, "\x90\x01"),
       "record 3" + at3 + ": record length past the end of the file", 1},
      {"payload above 739", with(r1, "\xE4\x02"),
       "record 1 at offset 120: entry payload longer than 739 bytes", 1},
      {"free record above 32768", with(r2, "\x40\x9C"),
       "record 2" + at2 + ": free record longer than 32768 bytes", 1},
      // The title's length byte: 61 characters.
      {"text above 60", with(r1 + 5, "\x3D"),
       "record 1 at offset 120: entry text longer than 60 characters", 1, true},
      // Eight payload bytes: the category and five characters of a 10-character title.
      {"cut inside a field's encoding",
       CatalogBytes(3, testing::HeaderBytes(8, kEntryRecordKind) +
                           std::string("\x01\x01\x0A"
                                       "Alpha") +
                           f + b),
       "record 1 at offset 120: payload ends inside the entry", 1, true},
      {"count too high", with(118, count(5)),
       "record 4 at offset " + std::to_string(sound.size()) +
           ": record header past the end of the file (the count says 5, the file holds 3)",
       1},
      {"count too low", with(118, count(2)),
       "record 3" + at3 +
           ": records do not end where the count says (the count says 2, the "
           "file holds 3)",
       1},
      {"two damages", with(r1 + 5, "\x3D").substr(0, r3) + "\x05\x00\x07" + b.substr(3),
       "record 1 at offset 120: entry text longer than 60 characters", 2},
      {"2500 records, the most a catalog holds", Full(2500), "", 0},
  };
  for (const auto& c : cases) {
    dir.Write("C.QLX", c.bytes);
    const ToolRun run = Qlzcat({"check", dir.File("C.QLX")});
    EXPECT_EQ(run.status, c.problems == 0 ? 0 : 1) << c.name;
    const std::string prefix = dir.File("C.QLX") + ": ";
    std::vector<std::string> problems;
    std::istringstream lines(run.err);
    for (std::string line; std::getline(lines, line);) {
      if (line.find("reading resumed") == std::string::npos) problems.push_back(line);
    }
    EXPECT_EQ(static_cast<int>(problems.size()), c.problems) << c.name << "\n" << run.err;
    if (c.steps_over) {
      EXPECT_EQ(run.err.find("reading resumed"), std::string::npos) << c.name << "\n" << run.err;
    }
    if (c.problems > 0 && !problems.empty()) {
      EXPECT_EQ(problems[0], prefix + c.first) << c.name;
    }
    EXPECT_NE(
        run.out.find(std::to_string(c.problems) + (c.problems == 1 ? " problem" : " problems")),
        std::string::npos)
        << c.name << ": " << run.out;
    EXPECT_EQ(dir.Read("C.QLX"), c.bytes) << c.name << ": check wrote";
  }
}

TEST_F(QlzcatTest, SalvageKeepsTheEntriesBeforeAndAfterDamageInTheMiddle) {
  std::string records;
  std::vector<std::size_t> offsets;
  for (const char* t : {"One", "Two", "Three", "Four", "Five"}) {
    offsets.push_back(120 + records.size());
    records += EntryBytes(Entry(t, "kw"));
    if (std::string(t) == "Two") records += FreeRecord(40);
  }
  std::string damaged = CatalogBytes(6, records, "old comment");
  damaged[offsets[2] + 2] = '\x09';  // Three: a kind no record has
  dir.Write("BAD.QLX", damaged);

  const ToolRun run = Qlzcat({"salvage", dir.File("BAD.QLX"), dir.File("NEW.QLX")});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("skipped record 4 at offset " + std::to_string(offsets[2]) +
                         ": unknown record kind"),
            std::string::npos)
      << run.err;
  std::vector<std::string> titles;
  for (const EntryRecord& e : Entries("NEW.QLX")) titles.push_back(e.Field(TitleField).Str());
  EXPECT_EQ(titles, (std::vector<std::string>{"One", "Two", "Four", "Five"}));
  EXPECT_EQ(run.out, dir.File("NEW.QLX") + ": 4 entries salvaged from " + dir.File("BAD.QLX") +
                         ", 1 damaged record skipped\n");
  EXPECT_EQ(dir.Read("BAD.QLX"), damaged);
  std::string comment;
  std::vector<std::uint8_t> bytes;
  IoResult r = io::Ok;
  ASSERT_TRUE(ReadWholeFile(posix, dir.File("NEW.QLX"), bytes, r));
  ASSERT_TRUE(ReadHeaderLines(bytes, comment));
  EXPECT_EQ(comment, "old comment");

  // The new catalog is made exclusively: an existing one is never written.
  const std::string before = dir.Read("NEW.QLX");
  const ToolRun again = Qlzcat({"salvage", dir.File("BAD.QLX"), dir.File("NEW.QLX")});
  EXPECT_EQ(again.status, 1);
  EXPECT_EQ(dir.Read("NEW.QLX"), before);
}

// ---- export and import -------------------------------------------------------------

// Entries holding every byte that has a glyph, in texts where the codec keeps them as they
// are, with categories, flags and default texts.
std::vector<EntryRecord> GlyphEntries() {
  std::vector<EntryRecord> entries;
  for (int start = 1; start <= 255; start += 50) {
    std::string chunk;
    for (int b = start; b < start + 50 && b <= 255; ++b) chunk.push_back(static_cast<char>(b));
    EntryRecord e;
    e.Field(TitleField) = "T" + chunk;
    e.Field(AuthorField) = std::string(chunk.rbegin(), chunk.rend()) + "A";
    e.Field(Description1Field) = std::string("D").append(chunk, chunk.size() / 2).append("d");
    e.Field(Description4Field) = "  lead";
    e.Field(IssueField) = start % 2 ? "Quarterlyzine #" + std::to_string(start) : "Bonus";
    e.Field(KeywordsField) = std::string("k")
                                 .append(std::to_string(start))
                                 .append(
                                     ",\xFF"
                                     "caf\x82");
    e.Field(PublisherField) = start < 100 ? "Brindlex, Inc." : "Other";
    e.Field(DosField) = "DOS 3.3";
    e.Category = static_cast<std::uint16_t>(start < 200 ? 0x0100 + start % 18 + 1 : 0);
    e.Mono = static_cast<std::uint8_t>(start & 1);
    e.VGA = static_cast<std::uint8_t>((start >> 1) & 1);
    entries.push_back(e);
  }
  return entries;
}

TEST_F(QlzcatTest, ExportThenImportIntoANewCatalogGivesTheSameEntries) {
  MakeCatalog("GLYPHS.QLX", GlyphEntries());
  const ToolRun exported = Qlzcat({"export", dir.File("GLYPHS.QLX")});
  ASSERT_EQ(exported.status, 0) << exported.err;
  dir.Write("glyphs.csv", exported.out);
  const ToolRun imported = Qlzcat({"import", dir.File("glyphs.csv"), dir.File("COPY.QLX")});
  ASSERT_EQ(imported.status, 0) << imported.err;
  const std::vector<EntryRecord> original = Entries("GLYPHS.QLX");
  const std::vector<EntryRecord> copy = Entries("COPY.QLX");
  ASSERT_EQ(copy.size(), original.size());
  for (std::size_t i = 0; i < copy.size(); ++i) {
    EXPECT_TRUE(copy[i] == original[i]) << "entry " << i;
  }
}

TEST_F(QlzcatTest, ExportOfASmallFixtureIsTheGoldenText) {
  EntryRecord a = Entry("Comet Courier", "arcade,\xFFspace", "QLZ #1");
  a.Field(AuthorField) = "Dana Whitlock";
  a.Field(PublisherField) = "brindlex, inc.";
  a.Field(MemoryField) = "384K";
  a.Category = 0x0302;
  a.CGA = 1;
  a.EGA = 1;
  a.Field(Description1Field) = "Steer a rocket, \"fast\"";
  EntryRecord b = Entry("Caf\x82 Menu", "", "Bonus disk");
  b.Mono = 1;
  MakeCatalog("SMALL.QLX", {a, b});

  const ToolRun csv = Qlzcat({"export", dir.File("SMALL.QLX")});
  EXPECT_EQ(csv.status, 0);
  EXPECT_EQ(
      csv.out,
      "title,issue,issue_number,keywords,author,publisher,category_group,"
      "category_subcategory,category_label,dos,memory,hardware,mono,cga,ega,vga,"
      "description_1,description_2,description_3,description_4\r\n"
      "Comet Courier,Quarterlyzine # 1,1,\"arcade, space\",Dana Whitlock,\"Brindlex, Inc.\","
      "3,2,Entertainment:  Arcade Games,,384K,,0,1,1,0,\"Steer a rocket, \"\"fast\"\"\",,,\r\n"
      "Caf\u00e9 Menu,Bonus disk,0,,,,0,0,,,,,1,0,0,0,,,,\r\n");

  const ToolRun jsonl = Qlzcat({"export", "--format", "jsonl", dir.File("SMALL.QLX")});
  EXPECT_EQ(jsonl.status, 0);
  EXPECT_EQ(jsonl.out,
            "{\"title\":\"Comet Courier\",\"issue\":{\"text\":\"Quarterlyzine # 1\",\"number\":1},"
            "\"keywords\":[\"arcade\",\"space\"],\"author\":\"Dana Whitlock\","
            "\"publisher\":\"Brindlex, Inc.\",\"category\":{\"group\":3,\"subcategory\":2,"
            "\"label\":\"Entertainment:  Arcade Games\"},\"dos\":\"\",\"memory\":\"384K\","
            "\"hardware\":\"\",\"video\":{\"mono\":false,\"cga\":true,\"ega\":true,\"vga\":false},"
            "\"description\":[\"Steer a rocket, \\\"fast\\\"\",\"\",\"\",\"\"]}\n"
            "{\"title\":\"Caf\u00e9 Menu\",\"issue\":{\"text\":\"Bonus disk\",\"number\":0},"
            "\"keywords\":[],\"author\":\"\",\"publisher\":\"\",\"category\":{\"group\":0,"
            "\"subcategory\":0,\"label\":\"\"},\"dos\":\"\",\"memory\":\"\",\"hardware\":\"\","
            "\"video\":{\"mono\":true,\"cga\":false,\"ega\":false,\"vga\":false},"
            "\"description\":[\"\",\"\",\"\",\"\"]}\n");

  const ToolRun json = Qlzcat({"export", "--format", "json", dir.File("SMALL.QLX")});
  EXPECT_EQ(json.status, 0);
  const std::string json_start =
      "[\n  {\n    \"title\": \"Comet Courier\",\n    \"issue\": {\n      \"text\": "
      "\"Quarterlyzine # 1\",\n      \"number\": 1\n    },\n    \"keywords\": [\n";
  EXPECT_EQ(json.out.substr(0, json_start.size()), json_start);
  const nlohmann::json parsed = nlohmann::json::parse(json.out);
  ASSERT_EQ(parsed.size(), 2u);
  std::istringstream lines(jsonl.out);
  for (const auto& object : parsed) {
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(object, nlohmann::json::parse(line));
  }
}

TEST_F(QlzcatTest, AnInvalidImportWritesNothingAndNamesEveryBadRow) {
  MakeCatalog("HAVE.QLX", {Entry("Kept")});
  const std::string before = dir.Read("HAVE.QLX");
  dir.Write("rows.csv",
            "title,author,keywords,category_label\n"
            "Good one,Ann,\"a, b\",Utilities: DOS\n"
            "Bad author," +
                std::string(61, 'x') +
                ",,\n"
                "Bad keyword,Bo,\"ok, " +
                std::string(21, 'k') + "\",Games: None\n");
  const ToolRun run = Qlzcat({"import", dir.File("rows.csv"), dir.File("HAVE.QLX")});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(dir.Read("HAVE.QLX"), before);
  const std::string csv = dir.File("rows.csv");
  EXPECT_NE(run.err.find(csv + ": line 3, field author: longer than 60 characters (61)"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find(csv + ": line 4, field keywords: a keyword is longer than 20 characters"),
            std::string::npos);
  EXPECT_NE(run.err.find(csv + ": line 4, field category_label: no such category: Games: None"),
            std::string::npos);
  EXPECT_NE(run.err.find("nothing imported: 2 rows are invalid"), std::string::npos);

  // Into a catalog that does not exist yet: none is made.
  EXPECT_EQ(Qlzcat({"import", csv, dir.File("NONE.QLX")}).status, 1);
  EXPECT_TRUE(dir.Read("NONE.QLX").empty());

  // --skip-invalid adds the good row and still reports the others.
  const ToolRun skip = Qlzcat({"import", "--skip-invalid", csv, dir.File("HAVE.QLX")});
  EXPECT_EQ(skip.status, 1);
  EXPECT_NE(skip.out.find("1 entry imported, 2 invalid rows skipped"), std::string::npos)
      << skip.out;
  const std::vector<EntryRecord> entries = Entries("HAVE.QLX");
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1].Field(TitleField), "Good one");
  EXPECT_EQ(entries[1].Field(KeywordsField),
            "a,\xFF"
            "b");
  EXPECT_EQ(entries[1].Category, 0x0401);

  // Rows that fill a catalog to 2500 records go in; one more does not fit.
  dir.Write("FULL.QLX", Full(2498));
  dir.Write("two.csv", "title\nOne\nTwo\n");
  EXPECT_EQ(Qlzcat({"import", dir.File("two.csv"), dir.File("FULL.QLX")}).status, 0);
  EXPECT_EQ(Entries("FULL.QLX").size(), 2500u);
  const std::string full = dir.Read("FULL.QLX");
  dir.Write("one.csv", "title\nThree\n");
  const ToolRun over = Qlzcat({"import", dir.File("one.csv"), dir.File("FULL.QLX")});
  EXPECT_EQ(over.status, 1);
  EXPECT_NE(over.err.find("nothing imported: 1 entries do not fit beside the 2500 records"),
            std::string::npos)
      << over.err;
  EXPECT_EQ(dir.Read("FULL.QLX"), full);
}

TEST_F(QlzcatTest, AnImportThatFailsOnTheWayWritesNothing) {
  MakeCatalog("HAVE.QLX", {Entry("Kept"), Entry("Also kept")});
  const std::string before = dir.Read("HAVE.QLX");
  dir.Write("rows.csv", "title,author\nOne,A\nTwo,B\nThree,C\n");
  const int writes_before = files.Calls(FaultOp::Write);
  ASSERT_EQ(Qlzcat({"import", dir.File("rows.csv"), dir.File("HAVE.QLX")}).status, 0);
  const int writes = files.Calls(FaultOp::Write) - writes_before;
  ASSERT_GT(writes, 1);
  for (int n = 1; n <= writes; ++n) {
    dir.Write("HAVE.QLX", before);
    files.FailNth(FaultOp::Write, n, io::DiskFull);
    const ToolRun run = Qlzcat({"import", dir.File("rows.csv"), dir.File("HAVE.QLX")});
    files.ClearAll();
    EXPECT_EQ(run.status, 1) << "write " << n;
    EXPECT_NE(run.err.find("nothing imported"), std::string::npos) << run.err;
    EXPECT_EQ(dir.Read("HAVE.QLX"), before) << "write " << n;
  }
  // A device error is told with the file's name and what failed.
  dir.Write("HAVE.QLX", before);
  files.FailNth(FaultOp::Write, 1, io::WriteFault);
  const ToolRun fault = Qlzcat({"import", dir.File("rows.csv"), dir.File("HAVE.QLX")});
  files.ClearAll();
  EXPECT_EQ(fault.status, 1);
  EXPECT_EQ(fault.err, "qlzcat: " + dir.File("HAVE.QLX") + ": write fault while writing\nqlzcat: " +
                           dir.File("HAVE.QLX") + ": nothing imported: a write error\n");
  EXPECT_EQ(dir.Read("HAVE.QLX"), before);
  // Into a new catalog: none is left behind.
  files.FailNth(FaultOp::Write, 3, io::DiskFull);
  EXPECT_EQ(Qlzcat({"import", dir.File("rows.csv"), dir.File("NEW.QLX")}).status, 1);
  files.ClearAll();
  std::vector<std::string> names;
  posix.ListFiles(dir.Dir(), names);
  EXPECT_EQ(std::count(names.begin(), names.end(), "NEW.QLX"), 0);
}

// ---- keywords ----------------------------------------------------------------------

std::vector<std::pair<std::string, int>> DictionaryOf(FileSystem& files, const std::string& dir,
                                                      const std::string& name) {
  CatalogSession session(files);
  session.path.Dir = dir;
  session.path.Name = name;
  session.path.Ext = ".QLX";
  PlainStoreEvents events;
  EXPECT_EQ(LoadCatalog(session, events), StoreOk);
  std::vector<std::pair<std::string, int>> out;
  for (const KeywordNode* k = session.keywords.Head; k != nullptr; k = k->Next)
    out.emplace_back(std::string(k->Text()), k->UseCount);
  ClearCatalog(session, events);
  return out;
}

const std::string kSep = ",\xFF";

std::vector<EntryRecord> KeywordFixture() {
  return {Entry("A", "arcade" + kSep + "space"), Entry("B", "Arcade" + kSep + "action"),
          Entry("C", "action" + kSep + "arcade" + kSep + "maze"), Entry("D", "maze"),
          Entry("E", "aaaaaaaaaa" + kSep + "bbbbbbbbbb" + kSep + "cccccccccc" + kSep +
                         "dddddddddd" + kSep + "arcade")};
}

TEST_F(QlzcatTest, KeywordRenameAndMergeRewriteEveryEntryHoldingTheKeyword) {
  using Counts = std::vector<std::pair<std::string, int>>;
  MakeCatalog("KW.QLX", KeywordFixture());
  const ToolRun rename = Qlzcat({"keywords", "--rename", "ARCADE", "action", dir.File("KW.QLX")});
  EXPECT_EQ(rename.status, 0) << rename.err;
  EXPECT_NE(rename.out.find("4 entries changed"), std::string::npos) << rename.out;
  EXPECT_EQ(DictionaryOf(posix, dir.Dir(), "KW"), (Counts{{"aaaaaaaaaa", 1},
                                                          {"action", 6},
                                                          {"bbbbbbbbbb", 1},
                                                          {"cccccccccc", 1},
                                                          {"dddddddddd", 1},
                                                          {"maze", 2},
                                                          {"space", 1}}));

  MakeCatalog("KW2.QLX", KeywordFixture());
  const ToolRun merge = Qlzcat({"keywords", "--merge", "arcade", "action", dir.File("KW2.QLX")});
  EXPECT_EQ(merge.status, 0) << merge.err;
  EXPECT_EQ(DictionaryOf(posix, dir.Dir(), "KW2"), (Counts{{"aaaaaaaaaa", 1},
                                                           {"action", 4},
                                                           {"bbbbbbbbbb", 1},
                                                           {"cccccccccc", 1},
                                                           {"dddddddddd", 1},
                                                           {"maze", 2},
                                                           {"space", 1}}));
  std::vector<std::string> lists;
  for (const EntryRecord& e : Entries("KW2.QLX")) lists.push_back(e.Field(KeywordsField).Str());
  std::sort(lists.begin(), lists.end());
  EXPECT_EQ(lists, (std::vector<std::string>{
                       "aaaaaaaaaa" + kSep + "bbbbbbbbbb" + kSep + "cccccccccc" + kSep +
                           "dddddddddd" + kSep + "action",
                       "action", "action" + kSep + "maze", "action" + kSep + "space", "maze"}));

  // A list that would break its limit is reported and left as it was.
  const ToolRun refused =
      Qlzcat({"keywords", "--rename", "action", "actionpackedgames", dir.File("KW2.QLX")});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("\"E\" left as it was: the keyword list would be longer than 60"),
            std::string::npos)
      << refused.err;
  for (const EntryRecord& e : Entries("KW2.QLX")) {
    if (e.Field(TitleField) == "E") {
      EXPECT_EQ(e.Field(KeywordsField).Str(), lists[0]);
    }
  }
  EXPECT_EQ(Qlzcat({"keywords", "--rename", "a", "b,c", dir.File("KW2.QLX")}).status, 1);
}

TEST_F(QlzcatTest, KeywordListCountsPastTheDictionaryLimitInIndexOrder) {
  std::string records;
  for (int i = 0; i < 300; ++i) records += EntryBytes(Entry("T", "games" + kSep + "Zap"));
  records += EntryBytes(Entry("U", "3-D" + kSep + "GAMES" + kSep + "{misc}" + kSep + "apple"));
  dir.Write("MANY.QLX", CatalogBytes(301, records));
  const ToolRun run = Qlzcat({"keywords", dir.File("MANY.QLX")});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "     1  3-D\n     1  apple\n   301  games\n   300  Zap\n     1  {misc}\n");
}

// ---- stats and dups ----------------------------------------------------------------

TEST_F(QlzcatTest, StatsGiveTheFiguresOfTheStatisticsScreen) {
  // 10,240 bytes: 9,000 in entry records, 1,120 in free records, the 120 of the header.
  std::string records;
  for (int i = 0; i < 15; ++i) {
    records += EntryBytes(SizedEntry(600, "E", "kw" + std::to_string(i % 3)));
    if (i == 6) records += FreeRecord(1120);
  }
  ASSERT_EQ(records.size(), 10120u);
  dir.Write("S.QLX", CatalogBytes(16, records, "figures"));
  const ToolRun text = Qlzcat({"stats", dir.File("S.QLX")});
  EXPECT_EQ(text.status, 0) << text.err;
  for (const char* line :
       {"Entries:          15\n", "Keywords:         3\n", "Bytes occupied:   10,240\n",
        "In entries:        9,120  (89%)\n", "In free records:   1,120  (11%) in 1 record\n",
        "Comment:          figures\n"}) {
    EXPECT_NE(text.out.find(line), std::string::npos) << line << text.out;
  }
  const ToolRun json = Qlzcat({"stats", "--json", dir.File("S.QLX")});
  ASSERT_EQ(json.status, 0);
  const nlohmann::json o = nlohmann::json::parse(json.out);
  EXPECT_EQ(o["entries"], 15);
  EXPECT_EQ(o["bytes_occupied"], 10240);
  EXPECT_EQ(o["bytes_in_entries"], 9120);
  EXPECT_EQ(o["percent_in_entries"], 89);
  EXPECT_EQ(o["bytes_in_free_records"], 1120);
  EXPECT_EQ(o["percent_in_free_records"], 11);
  EXPECT_EQ(o["keywords"], 3);
}

TEST_F(QlzcatTest, DupsGroupTitlesEqualIgnoringCaseAndEndBlanks) {
  MakeCatalog("D.QLX", {Entry("Doodle Board", "", "QLZ #9"), Entry("Other"),
                        Entry(" DOODLE BOARD  ", "", "QLZ #30"), Entry("doodle board", "", "")});
  const ToolRun run = Qlzcat({"dups", dir.File("D.QLX")});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "Doodle Board\n  Quarterlyzine # 9\n  Quarterlyzine #30\n  (no issue)\n");
  MakeCatalog("U.QLX", {Entry("One"), Entry("Two")});
  const ToolRun none = Qlzcat({"dups", dir.File("U.QLX")});
  EXPECT_EQ(none.status, 0);
  EXPECT_TRUE(none.out.empty());
}

// ---- compact -----------------------------------------------------------------------

std::string Fragmented(std::vector<std::string>& titles) {
  std::string records;
  for (int i = 0; i < 6; ++i) {
    titles.push_back("Entry " + std::to_string(i));
    records += EntryBytes(Entry(titles.back(), "kw"), i == 2 ? 3 : 0);  // one with slack
    if (i % 2 == 0) records += FreeRecord(50 + i);
  }
  return CatalogBytes(9, records, "fragmented");
}

TEST_F(QlzcatTest, CompactKeepsEveryEntryAndRemovesEveryFreeRecord) {
  std::vector<std::string> titles;
  dir.Write("F.QLX", Fragmented(titles));
  const ToolRun run = Qlzcat({"compact", dir.File("F.QLX")});
  EXPECT_EQ(run.status, 0) << run.err;
  std::vector<std::uint8_t> bytes;
  IoResult r = io::Ok;
  ASSERT_TRUE(ReadWholeFile(posix, dir.File("F.QLX"), bytes, r));
  CatalogContents contents;
  RecordFault fault;
  ASSERT_TRUE(ReadCatalogContents(bytes, contents, fault));
  EXPECT_EQ(contents.free_records, 0);
  EXPECT_EQ(bytes.size(), 120u + contents.entry_bytes);
  std::vector<std::string> after;
  for (const EntryRecord& e : contents.entries) after.push_back(e.Field(TitleField).Str());
  EXPECT_EQ(after, titles);
  std::string comment;
  EXPECT_TRUE(ReadHeaderLines(bytes, comment));
  EXPECT_EQ(comment, "fragmented");
  std::vector<std::string> names;
  posix.ListFiles(dir.Dir(), names);
  EXPECT_EQ(names, std::vector<std::string>{"F.QLX"});
}

TEST_F(QlzcatTest, AnInterruptedCompactLeavesACompleteFile) {
  std::vector<std::string> titles;
  const std::string original = Fragmented(titles);
  dir.Write("F.QLX", original);
  const int writes_before = files.Calls(FaultOp::Write);
  ASSERT_EQ(Qlzcat({"compact", dir.File("F.QLX")}).status, 0);
  const int writes = files.Calls(FaultOp::Write) - writes_before;
  ASSERT_GT(writes, 2);
  const auto loads_whole = [&](const std::string& what) {
    std::vector<std::string> after;
    for (const EntryRecord& e : Entries("F.QLX")) after.push_back(e.Field(TitleField).Str());
    EXPECT_EQ(after, titles) << what;
    std::vector<std::string> names;
    posix.ListFiles(dir.Dir(), names);
    EXPECT_EQ(names, std::vector<std::string>{"F.QLX"}) << what;
  };
  for (int n = 1; n <= writes; ++n) {
    for (const std::size_t torn : {std::size_t{0}, std::size_t{7}}) {
      dir.Write("F.QLX", original);
      files.SetPartialWrite(torn);
      files.FailNth(FaultOp::Write, n, io::DiskFull);
      const ToolRun run = Qlzcat({"compact", dir.File("F.QLX")});
      files.ClearAll();
      files.SetPartialWrite(0);
      EXPECT_EQ(run.status, 1) << "write " << n;
      EXPECT_EQ(dir.Read("F.QLX"), original) << "write " << n;
      loads_whole("write " + std::to_string(n));
    }
  }
  for (const FaultOp op : {FaultOp::Sync, FaultOp::Rename}) {
    dir.Write("F.QLX", original);
    files.FailNth(op, 1, io::WriteFault);
    const ToolRun run = Qlzcat({"compact", dir.File("F.QLX")});
    files.ClearAll();
    EXPECT_EQ(run.status, 1) << static_cast<int>(op);
    EXPECT_EQ(dir.Read("F.QLX"), original);
    loads_whole("sync or rename");
  }
}

TEST_F(QlzcatTest, ReadingCommandsSeeTheCatalogAsTheJournalOfACrashPutsItBack) {
  MakeCatalog("J.QLX", {Entry("First"), Entry("Second")});
  const std::string intact = dir.Read("J.QLX");
  // A change journalled and then cut short: its first bytes reached the catalog.
  {
    IoResult r = io::Ok;
    std::unique_ptr<File> catalog = posix.Open(dir.File("J.QLX"), OpenMode::ReadWrite, r);
    ASSERT_TRUE(catalog);
    RollbackJournal journal(posix, dir.File("J.QLX"));
    ASSERT_EQ(journal.Capture(*catalog, {{118, intact.size() - 118}},
                              {{118, {0x07, 0x00, 0x09, 0x09, 0x09}}}),
              io::Ok);
    ASSERT_EQ(journal.Write(), io::Ok);
    ASSERT_EQ(catalog->Seek(118), io::Ok);
    ASSERT_EQ(catalog->Write("\x07\x00\x09\x09\x09", 5), io::Ok);
    catalog->Close();
  }
  const std::string torn = dir.Read("J.QLX");
  const std::string journal = dir.Read("J.QLX-journal");
  const ToolRun exported = Qlzcat({"export", "--format", "jsonl", dir.File("J.QLX")});
  EXPECT_EQ(exported.status, 0) << exported.err;
  EXPECT_NE(exported.out.find("\"title\":\"First\""), std::string::npos);
  EXPECT_NE(exported.out.find("\"title\":\"Second\""), std::string::npos);
  EXPECT_NE(exported.err.find("an interrupted change is left out"), std::string::npos);
  EXPECT_EQ(Qlzcat({"check", dir.File("J.QLX")}).status, 0);
  EXPECT_EQ(dir.Read("J.QLX"), torn);
  EXPECT_EQ(dir.Read("J.QLX-journal"), journal);
  // A writing command opens it through the store, which rolls the change back.
  EXPECT_EQ(Qlzcat({"compact", dir.File("J.QLX")}).status, 0);
  EXPECT_EQ(Entries("J.QLX").size(), 2u);
}

TEST_F(QlzcatTest, ACrashAnywhereInACompactLeavesACatalogWithEveryEntry) {
  std::vector<std::string> titles;
  const std::string original = Fragmented(titles);
  dir.Write("F.QLX", original);
  CrashRecorder crash(posix);
  crash.Start(dir.Dir());
  ASSERT_EQ(QlzcatOn(crash, {"compact", dir.File("F.QLX")}).status, 0);
  crash.Stop();
  int points = 0;
  for (const CrashPoint& point : crash.CrashPoints()) {
    const CrashFiles after = crash.FilesAt(point);
    const auto it = after.find("F.QLX");
    ASSERT_NE(it, after.end()) << "the catalog is gone after step " << point.steps;
    const std::vector<std::uint8_t> bytes(it->second.begin(), it->second.end());
    CatalogContents contents;
    RecordFault fault;
    ASSERT_TRUE(ReadCatalogContents(bytes, contents, fault))
        << "step " << point.steps << " torn " << point.torn << ": " << DescribeRecordFault(fault);
    std::vector<std::string> kept;
    for (const EntryRecord& e : contents.entries) kept.push_back(e.Field(TitleField).Str());
    EXPECT_EQ(kept, titles) << "step " << point.steps;
    ++points;
  }
  EXPECT_GT(points, 10);
}

// ---- refusals and usage ------------------------------------------------------------

TEST_F(QlzcatTest, WritingCommandsRefuseACatalogHeldOpenElsewhere) {
  MakeCatalog("OPEN.QLX", KeywordFixture());
  dir.Write("one.csv", "title\nNew\n");
  const std::string before = dir.Read("OPEN.QLX");
  // Held as a running qlzindex holds its open catalog.
  IoResult r = io::Ok;
  std::unique_ptr<File> held = posix.Open(dir.File("OPEN.QLX"), OpenMode::ReadWrite, r);
  ASSERT_TRUE(held);
  ASSERT_EQ(held->Lock(LockMode::Exclusive), io::Ok);
  const std::string file = dir.File("OPEN.QLX");
  for (const std::vector<std::string>& args : {std::vector<std::string>{"compact", file},
                                               {"import", dir.File("one.csv"), file},
                                               {"keywords", "--rename", "maze", "labyrinth", file},
                                               {"keywords", "--merge", "maze", "arcade", file}}) {
    const ToolRun run = Qlzcat(args);
    EXPECT_EQ(run.status, 1) << args[0];
    EXPECT_NE(run.err.find(file + ": is open in a running qlzindex"), std::string::npos) << run.err;
    EXPECT_EQ(dir.Read("OPEN.QLX"), before) << args[0];
  }
  // Reading needs no lock.
  EXPECT_EQ(Qlzcat({"check", file}).status, 0);
  EXPECT_EQ(Qlzcat({"export", file}).status, 0);
}

// The store calls a missing file and a file cut short a read error; the writing commands
// say what is really wrong, name the file and leave it as it was.
TEST_F(QlzcatTest, WritingCommandsNameWhatIsWrongWithACatalogTheyCannotLoad) {
  const std::string sound = CatalogBytes(2, EntryBytes(Entry("Alpha")) + EntryBytes(Entry("Beta")));
  const std::size_t second = 120 + EntryBytes(Entry("Alpha")).size();
  dir.Write("one.csv", "title\nNew\n");
  const struct {
    const char* name;
    const char* bytes;  // nullptr: no file at all
    std::size_t size;
    std::string problem;
  } cases[] = {
      {"missing", nullptr, 0, "cannot be read: no such file"},
      {"empty", "", 0, "shorter than the 120-byte header"},
      {"a text file", "hello world\n", 12, "shorter than the 120-byte header"},
      {"cut in the second record", sound.data(), second + 5,
       "record 2 at offset " + std::to_string(second) +
           ": record length past the end of the file (qlzcat check lists all)"},
  };
  const std::string file = dir.File("C.QLX");
  for (const auto& c : cases) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"compact", file},
          {"import", dir.File("one.csv"), file},
          {"keywords", "--rename", "maze", "labyrinth", file}}) {
      // An import makes the catalog it does not find.
      if (c.bytes == nullptr && args[0] == "import") continue;
      std::filesystem::remove(file);
      if (c.bytes != nullptr) dir.Write("C.QLX", std::string(c.bytes, c.size));
      const ToolRun run = Qlzcat(args);
      EXPECT_EQ(run.status, 1) << c.name << ", " << args[0];
      EXPECT_EQ(run.err, "qlzcat: " + file + ": " + c.problem + "\n") << c.name << ", " << args[0];
      if (c.bytes != nullptr) {
        EXPECT_EQ(dir.Read("C.QLX"), std::string(c.bytes, c.size)) << c.name << ", " << args[0];
      } else {
        EXPECT_FALSE(std::filesystem::exists(file)) << c.name << ", " << args[0];
      }
    }
  }
  // A new catalog in a directory that is not there.
  const std::string nowhere = dir.File("none/NEW.QLX");
  dir.Write("BAD.QLX", sound);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"import", dir.File("one.csv"), nowhere},
        {"salvage", dir.File("BAD.QLX"), nowhere}}) {
    const ToolRun run = Qlzcat(args);
    EXPECT_EQ(run.status, 1) << args[0];
    EXPECT_EQ(run.err, "qlzcat: " + nowhere + ": cannot be created: no such directory\n")
        << args[0];
  }
}

TEST_F(QlzcatTest, UsageErrorsAreStatusTwoAndHelpIsZero) {
  const struct {
    std::vector<std::string> args;
    int status;
    const char* out;
  } cases[] = {
      {{}, 2, ""},
      {{"bogus"}, 2, ""},
      {{"check"}, 2, ""},
      {{"salvage", "only-one"}, 2, ""},
      {{"export", "--format", "xml", "F.QLX"}, 2, ""},
      {{"keywords", "--rename", "a", "F.QLX"}, 2, ""},
      {{"keywords", "--rename", "a", "b", "--merge", "c", "d", "F.QLX"}, 2, ""},
      {{"--help"}, 0, "Usage: qlzcat"},
      {{"check", "--help"}, 0, "Usage: qlzcat check"},
      {{"import", "--help"}, 0, "--skip-invalid"},
      {{"--version"}, 0, "qlzcat "},
  };
  for (const auto& c : cases) {
    const ToolRun run = Qlzcat(c.args);
    std::string shown;
    for (const std::string& a : c.args) shown += a + " ";
    EXPECT_EQ(run.status, c.status) << shown << run.err;
    EXPECT_NE(run.out.find(c.out), std::string::npos) << shown << run.out;
    if (c.status == 2) {
      EXPECT_FALSE(run.err.empty()) << shown;
    }
  }
  // Commands given a file that is not there: a finding, named.
  const ToolRun missing = Qlzcat({"export", dir.File("NONE.QLX")});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find(dir.File("NONE.QLX") + ": cannot be read: no such file"),
            std::string::npos)
      << missing.err;
}

}  // namespace
}  // namespace qlz

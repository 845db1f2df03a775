// qlzcat's subcommands on real files in a scratch directory, through a file layer that can
// fail chosen calls.
#include <gtest/gtest.h>
#include <sys/stat.h>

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
#include "search/entry_scan.h"
#include "search/match_sort.h"
#include "support/crash_file_system.h"

namespace qlz {
namespace {

using testing::CatalogBytes;
using testing::EntryBytes;
using testing::FreeRecord;
using testing::ScratchDir;
using testing::SizedEntry;

// What one run left behind: the value RunQlzcat returned and the text it wrote to its two output
// streams. The status starts at -1, which no check here expects, so a run that never set it cannot
// pass as 0 (done), 1 (a finding or a refusal) or 2 (a usage error).
struct ToolRun {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs commands in-process on files in dir. Two layers reach the same files: commands normally go
// through files, where faults can be armed and calls are counted, while the helpers that prepare
// or inspect a catalog use posix directly, so they neither trip an armed fault nor change a count.
// files is built on posix, so posix has to be declared before it.
class QlzcatTest : public ::testing::Test {
 protected:
  // Runs on the fault layer with empty standard input. A fault armed with files.FailNth stays
  // armed until it is cleared, which is why the tests call files.ClearAll right after the run.
  ToolRun Qlzcat(std::vector<std::string> args) { return QlzcatOn(files, std::move(args)); }
  // The layer is a parameter so that the crash test can put its recorder in place of files; input
  // is what the command reads when it is given "-" as its file.
  ToolRun QlzcatOn(FileSystem& layer, std::vector<std::string> args,
                   const std::string& input = "") {
    std::istringstream in(input);
    std::ostringstream out;
    std::ostringstream err;
    ToolRun run;
    // The last argument says whether standard error is a terminal. With false no progress text is
    // written, so run.err can be compared as a whole.
    run.status = RunQlzcat(args, layer, in, out, err, false);
    run.out = out.str();
    run.err = err.str();
    return run;
  }

  // The entries of a catalog file as the program would load them; fails the test when it
  // is damaged.
  std::vector<EntryRecord> Entries(const std::string& name) {
    // The checks are EXPECT rather than ASSERT because gtest's ASSERT macros return without a
    // value and do not compile in a function that returns one. After a failed check the caller
    // still gets whatever was decoded so far.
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
    // Goes through the store on posix rather than through files, so the calls made here do not
    // count toward the numbered faults and call totals of the command under test.
    CatalogSession session(posix);
    session.path.Dir = dir.Dir();
    // The name is split at its first dot: "GAMES.QLX" gives "GAMES" and ".QLX", and
    // "more/deep/old.qlx" gives "more/deep/old" and ".qlx". A name without a dot will not do,
    // since find then returns npos and the substr for Ext throws. Directories in the name must
    // exist already.
    session.path.Name = name.substr(0, name.find('.'));
    session.path.Ext = name.substr(name.find('.'));
    session.path.Comment = comment;
    PlainStoreEvents events;
    // ASSERT leaves this helper, not the test that called it. The test runs on after a failure
    // here, so the first message reported is the one to look at.
    ASSERT_EQ(CreateCatalog(session, events), StoreOk);
    for (const EntryRecord& e : entries) ASSERT_GT(AddEntry(session, events, e), 0);
    // The session has to be closed before a command runs on the file: a catalog that a session
    // still holds is reported as being changed or open elsewhere.
    CloseCatalogAtExit(session, events);
  }

  // The members are destroyed in reverse order, so the scratch directory outlives both layers that
  // work in it.
  ScratchDir dir;
  PosixFileSystem posix;
  FaultFileSystem files{posix};
};

// Sets three texts and leaves category, video flags and the other fields as a new EntryRecord has
// them. The keyword list is taken in its stored form, where a comma and the byte 0xFF part two
// keywords.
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
  // The bytes are put together without the store, so a catalog of 2498 or 2500 records costs no
  // 2500 separate additions. The count must fit the header's 16-bit field.
  std::string records;
  for (int i = 0; i < count; ++i) records += EntryBytes(Entry("E"));
  return CatalogBytes(static_cast<std::uint16_t>(count), records);
}

// Each row of the table is a whole file with the first problem line it must give and the number of
// problems. The rows are variations of one sound catalog, so every offset in a message can be
// worked out from the sizes of its three records.
TEST_F(QlzcatTest, CheckReportsEachDamageWithRecordOffsetAndStatus) {
  const std::string a = EntryBytes(Entry("Alpha"));
  const std::string f = FreeRecord(100);
  const std::string b = EntryBytes(Entry("Beta"));
  // Records follow the 120-byte header without gaps, each a 3-byte header (a 16-bit payload
  // length, low byte first, then the kind) and its payload. FreeRecord(100) is 100 bytes in all,
  // header included, so r3 is r2 + 100.
  const std::size_t r1 = 120, r2 = r1 + a.size(), r3 = r2 + f.size();
  const std::string sound = CatalogBytes(3, a + f + b);
  // Overwrites bytes in place and keeps the file's length, so the damage is in the values and not
  // in where later records start. A zero byte has to be passed as std::string(1, '\0'): a literal
  // "\0" would become an empty string and replace nothing.
  const auto with = [&](std::size_t at, std::string bytes) {
    std::string s = sound;
    s.replace(at, bytes.size(), bytes);
    return s;
  };
  // The count is two bytes at offset 118, the last two of the 120-byte header; the rows on a wrong
  // count overwrite just these.
  const auto count = [](std::uint16_t n) { return testing::CountBytes(n); };
  const std::string at2 = std::string(" at offset ") + std::to_string(r2);
  const std::string at3 = std::string(" at offset ") + std::to_string(r3);
  // The limits are passed by a little: the length bytes E4 02 read as 0x02E4, 740 against 739
  // allowed, and 3D is 61 against 60. 90 01 is 400, more than is left of the file, and 40 9C is
  // 40000 against 32768. The title's length byte is at r1 + 5, after the 3-byte record header and
  // the 2-byte category.
  const struct {
    const char* name;
    std::string bytes;
    std::string first;  // the first problem line after "FILE: "
    int problems;
    // Damage inside a payload leaves the record's length usable, so the reader can go straight to
    // the next record. Where the header itself is damaged it may have to search for a place to go
    // on, and then says so in a line of its own.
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
       std::string("record 4 at offset ") + std::to_string(sound.size()) +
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
  // The same file name is reused for each row, so the message prefix is the same and dir.Write
  // replaces what the row before left.
  for (const auto& c : cases) {
    dir.Write("C.QLX", c.bytes);
    const ToolRun run = Qlzcat({"check", dir.File("C.QLX")});
    EXPECT_EQ(run.status, c.problems == 0 ? 0 : 1) << c.name;
    const std::string prefix = dir.File("C.QLX") + ": ";
    std::vector<std::string> problems;
    std::istringstream lines(run.err);
    for (std::string line; std::getline(lines, line);) {
      // The lines about where reading went on are notes, not problems; counting them would make
      // the number depend on how the reader recovers.
      if (line.find("reading resumed") == std::string::npos) problems.push_back(line);
    }
    EXPECT_EQ(static_cast<int>(problems.size()), c.problems) << c.name << "\n" << run.err;
    if (c.steps_over) {
      EXPECT_EQ(run.err.find("reading resumed"), std::string::npos) << c.name << "\n" << run.err;
    }
    if (c.problems > 0 && !problems.empty()) {
      // The line is compared whole, so a change in wording, record number or offset shows up here.
      // Later problems of a file are counted but their text is not compared.
      EXPECT_EQ(problems[0], prefix + c.first) << c.name;
    }
    // The summary is singular for one: "0 problems", "1 problem", "2 problems".
    EXPECT_NE(
        run.out.find(std::to_string(c.problems) + (c.problems == 1 ? " problem" : " problems")),
        std::string::npos)
        << c.name << ": " << run.out;
    // check must leave even a damaged file as it found it, so the bytes are compared after each
    // run.
    EXPECT_EQ(dir.Read("C.QLX"), c.bytes) << c.name << ": check wrote";
  }
}

// The damage is put in a record's kind byte while its length stays right, with sound entries on
// both sides. The salvage must give up that one record, go on with the next and carry over the
// comment from the damaged file's header.
TEST_F(QlzcatTest, SalvageKeepsTheEntriesBeforeAndAfterDamageInTheMiddle) {
  std::string records;
  std::vector<std::size_t> offsets;
  for (const char* t : {"One", "Two", "Three", "Four", "Five"}) {
    // The offset is noted before the record is appended, so offsets[i] is where the i-th title's
    // record starts, counted from the beginning of the file.
    offsets.push_back(120 + records.size());
    records += EntryBytes(Entry(t, "kw"));
    // The free record after "Two" makes record numbers differ from entry numbers: "Three" is the
    // third entry but record 4, which is the number the message must give.
    if (std::string(t) == "Two") records += FreeRecord(40);
  }
  // Five entries and one free record make the count of 6.
  std::string damaged = CatalogBytes(6, records, "old comment");
  // Byte 2 of a record is its kind, after the two length bytes.
  damaged[offsets[2] + 2] = '\x09';  // Three: a kind no record has
  dir.Write("BAD.QLX", damaged);

  const ToolRun run = Qlzcat({"salvage", dir.File("BAD.QLX"), dir.File("NEW.QLX")});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find(std::string("skipped record 4 at offset ") + std::to_string(offsets[2]) +
                         ": unknown record kind"),
            std::string::npos)
      << run.err;
  std::vector<std::string> titles;
  for (const EntryRecord& e : Entries("NEW.QLX")) titles.push_back(e.Field(TitleField).Str());
  // The order of the file is kept and nothing stands in for the lost entry. The free record is not
  // reported as damage either: the summary below speaks of 1 skipped record.
  EXPECT_EQ(titles, (std::vector<std::string>{"One", "Two", "Four", "Five"}));
  EXPECT_EQ(run.out, dir.File("NEW.QLX") + ": 4 entries salvaged from " + dir.File("BAD.QLX") +
                         ", 1 damaged record skipped\n");
  // The damaged file is the source and must stay as it was, so that a salvage can be run again.
  EXPECT_EQ(dir.Read("BAD.QLX"), damaged);
  std::string comment;
  std::vector<std::uint8_t> bytes;
  IoResult r = io::Ok;
  ASSERT_TRUE(ReadWholeFile(posix, dir.File("NEW.QLX"), bytes, r));
  ASSERT_TRUE(ReadHeaderLines(bytes, comment));
  EXPECT_EQ(comment, "old comment");

  // The new catalog is made exclusively: an existing one is never written.
  const std::string before = dir.Read("NEW.QLX");
  // The second run has the same arguments, so the refusal can come from nothing but the target
  // being there already.
  const ToolRun again = Qlzcat({"salvage", dir.File("BAD.QLX"), dir.File("NEW.QLX")});
  EXPECT_EQ(again.status, 1);
  EXPECT_EQ(dir.Read("NEW.QLX"), before);
}

// ---- export and import -------------------------------------------------------------

// Entries holding every byte that has a glyph, in texts where the codec keeps them as they
// are, with categories, flags and default texts.
std::vector<EntryRecord> GlyphEntries() {
  // Six entries come out, for start 1, 51, 101, 151, 201 and 251. The first five carry 50 bytes
  // each and the last the five bytes 251 to 255, which together cover 1 to 255; the zero byte is
  // left out.
  std::vector<EntryRecord> entries;
  for (int start = 1; start <= 255; start += 50) {
    std::string chunk;
    for (int b = start; b < start + 50 && b <= 255; ++b) chunk.push_back(static_cast<char>(b));
    EntryRecord e;
    // Letters are set around the chunk so that its bytes stand inside the text: bytes such as
    // blanks at either end could otherwise be treated differently. With the letter a title is at
    // most 51 characters, under the limit of 60.
    e.Field(TitleField) = "T" + chunk;
    e.Field(AuthorField) = std::string(chunk.rbegin(), chunk.rend()) + "A";
    // append with a string and a position takes everything from that position on, so this is the
    // second half of the chunk: 25 bytes for a full chunk, 3 for the last one.
    e.Field(Description1Field) = std::string("D").append(chunk, chunk.size() / 2).append("d");
    e.Field(Description4Field) = "  lead";
    e.Field(IssueField) =
        start % 2 ? std::string("Quarterlyzine #") + std::to_string(start) : "Bonus";
    // The list is two keywords, such as "k1" and "caf" followed by byte 0x82. The literal is
    // broken after \xFF because a hex escape takes in every hex digit that follows, and c, a and f
    // are hex digits.
    e.Field(KeywordsField) = std::string("k")
                                 .append(std::to_string(start))
                                 .append(
                                     ",\xFF"
                                     "caf\x82");
    e.Field(PublisherField) = start < 100 ? "Brindlex, Inc." : "Other";
    e.Field(DosField) = "DOS 3.3";
    // The high byte is the group and the low byte the subcategory. For start 51 this gives 0x0100
    // + 15 + 1 = 0x0110, group 1 and subcategory 16; from 201 on the entry has no category, which
    // is 0.
    e.Category = static_cast<std::uint16_t>(start < 200 ? 0x0100 + start % 18 + 1 : 0);
    e.Mono = static_cast<std::uint8_t>(start & 1);
    e.VGA = static_cast<std::uint8_t>((start >> 1) & 1);
    entries.push_back(e);
  }
  return entries;
}

// A salvage is one change, as an import is: a few syncs for 2500 entries, not some per
// entry; every entry that decodes is kept; progress only on a terminal.
TEST_F(QlzcatTest, SalvageOfAFullDamagedCatalogIsOneChange) {
  // The catalog is made by an import of kMaxRecords rows, so it holds as many records as it can
  // and, with no free record among them, record n is the entry "Program n-1".
  std::string csv = "title,issue\n";
  for (int i = 0; i < kMaxRecords; ++i)
    csv += std::string("Program ") + std::to_string(i) + std::string(",QLZ #") +
           std::to_string(i % 200 + 1) + "\n";
  dir.Write("full.csv", csv);
  ASSERT_EQ(Qlzcat({"import", dir.File("full.csv"), dir.File("FULL.QLX")}).status, 0);
  std::string bytes = dir.Read("FULL.QLX");
  // Record 1001's kind byte becomes one no catalog has.
  std::size_t at = 120;
  // Records have different lengths, so the place of record 1001 is found by walking over the 1000
  // before it: each step is the 3-byte header plus the payload length read from it.
  for (int r = 1; r < 1001; ++r) {
    const RecordHeader h =
        ReadRecordHeader(reinterpret_cast<const std::uint8_t*>(bytes.data()) + at);
    at += 3u + h.PayloadLength;
  }
  // With the kind spoiled and the length left alone, exactly one record is lost and the 1499 after
  // it can still be found.
  bytes[at + 2] = 7;
  dir.Write("FULL.QLX", bytes);
  // The layer's counters run on from the import above, so the salvage's own syncs are the
  // difference between two readings.
  const int syncs = files.Calls(FaultOp::Sync);
  // The target is given without an extension, and the file that appears is NEW.QLX.
  const ToolRun run = Qlzcat({"salvage", dir.File("FULL.QLX"), dir.File("NEW")});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, dir.File("NEW.QLX") + ": 2499 entries salvaged from " + dir.File("FULL.QLX") +
                         ", 1 damaged record skipped\n");
  // The bound is a small fixed number on purpose: one sync per entry would give about 2500.
  EXPECT_LE(files.Calls(FaultOp::Sync) - syncs, 8);
  EXPECT_EQ(run.err.find('\r'), std::string::npos);
  const std::vector<EntryRecord> kept = Entries("NEW.QLX");
  ASSERT_EQ(kept.size(), 2499u);
  // Record 1001 held "Program 1000", counting from 0. Index 999 is therefore the last entry before
  // the gap and index 1000 the first one after it.
  EXPECT_EQ(kept[999].Field(TitleField).View(), "Program 999");
  EXPECT_EQ(kept[1000].Field(TitleField).View(), "Program 1001");

  // On a terminal the work shows its progress on standard error, and clears it.
  std::istringstream in;
  // RunQlzcat is called directly here because the helpers of the fixture pass false for the
  // terminal.
  std::ostringstream out, err;
  ASSERT_EQ(RunQlzcat({"salvage", dir.File("FULL.QLX"), dir.File("SHOWN.QLX")}, files, in, out, err,
                      true),
            0);
  EXPECT_NE(err.str().find("\rqlzcat: salvage: "), std::string::npos);
  // A carriage return followed by ESC [ K goes to the start of the line and erases it, so the
  // progress does not stay on the screen beside later messages.
  EXPECT_NE(err.str().find("\r\x1b[K"), std::string::npos);
}

// The loop through CSV has to bring back each byte, flag, category and default text. The entries
// of both files are decoded and compared, not the raw files, since the two may lay out their
// records differently.
TEST_F(QlzcatTest, ExportThenImportIntoANewCatalogGivesTheSameEntries) {
  MakeCatalog("GLYPHS.QLX", GlyphEntries());
  const ToolRun exported = Qlzcat({"export", dir.File("GLYPHS.QLX")});
  ASSERT_EQ(exported.status, 0) << exported.err;
  // The export went to standard output; writing the text to a file makes it the import's input
  // without any conversion between the two.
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

// Compares whole outputs, so a change to column order, quoting, line ends or spacing fails here.
// The two entries are chosen to cover quotes, commas, a character outside ASCII, a category with a
// label and fields left empty.
TEST_F(QlzcatTest, ExportOfASmallFixtureIsTheGoldenText) {
  // The texts put in are not quite the ones that come out: "QLZ #1" is exported as "Quarterlyzine
  // # 1" with the number 1, and the 0xFF after the comma between keywords becomes a blank.
  EntryRecord a = Entry("Comet Courier", "arcade,\xFFspace", "QLZ #1");
  a.Field(AuthorField) = "Dana Whitlock";
  // Given in lower case, the publisher comes out as "Brindlex, Inc.".
  a.Field(PublisherField) = "brindlex, inc.";
  a.Field(MemoryField) = "384K";
  // 0x0302 is group 3, subcategory 2, which the export writes as two numbers and adds the label
  // to.
  a.Category = 0x0302;
  a.CGA = 1;
  a.EGA = 1;
  // Quotes inside the text have to be escaped in each format: doubled within a quoted CSV field,
  // with a backslash in JSON.
  a.Field(Description1Field) = "Steer a rocket, \"fast\"";
  // The byte 0x82 is an accented e in the catalog's character set and must leave as UTF-8. The
  // issue has no number in it, which is exported as 0.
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

  // In this format each entry is one object on one line. Keywords and description lines are arrays
  // and the video flags are booleans, where the CSV has single texts and 0 or 1.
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
  // For the indented format the beginning is enough to fix the layout; the content is compared
  // below with the line format, whose text has been checked in full.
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
    // Compared as parsed values, so indentation does not matter and the two formats must agree on
    // names, types and contents, entry by entry.
    EXPECT_EQ(object, nlohmann::json::parse(line));
  }
}

// An import checks its rows before it touches the catalog. The test follows the same CSV through a
// plain import, an import into a missing catalog and one that skips bad rows, and then tries the
// limit on the number of records.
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
  // Rows are counted here, not messages: three messages above belong to two rows.
  EXPECT_NE(run.err.find("nothing imported: 2 rows are invalid"), std::string::npos);

  // Into a catalog that does not exist yet: none is made.
  EXPECT_EQ(Qlzcat({"import", csv, dir.File("NONE.QLX")}).status, 1);
  EXPECT_TRUE(dir.Read("NONE.QLX").empty());

  // --skip-invalid adds the good row and still reports the others.
  const ToolRun skip = Qlzcat({"import", "--skip-invalid", csv, dir.File("HAVE.QLX")});
  // The status is 1 although a row was added, so a script can tell that some rows were left out.
  EXPECT_EQ(skip.status, 1);
  EXPECT_NE(skip.out.find("1 entry imported, 2 invalid rows skipped"), std::string::npos)
      << skip.out;
  const std::vector<EntryRecord> entries = Entries("HAVE.QLX");
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1].Field(TitleField), "Good one");
  // The CSV's "a, b" is stored with the catalog's own separator, a comma and 0xFF.
  EXPECT_EQ(entries[1].Field(KeywordsField),
            "a,\xFF"
            "b");
  // "Utilities: DOS" is looked up by its label and becomes group 4, subcategory 1.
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
  EXPECT_NE(over.err.find("nothing imported: 1 entry does not fit beside the 2500 records"),
            std::string::npos)
      << over.err;
  EXPECT_EQ(dir.Read("FULL.QLX"), full);
}

// A dry run counts the writes an import makes on this catalog; the import is then repeated with
// each of those writes failing in turn. Whichever write fails, the catalog must be put back byte
// for byte.
TEST_F(QlzcatTest, AnImportThatFailsOnTheWayWritesNothing) {
  MakeCatalog("HAVE.QLX", {Entry("Kept"), Entry("Also kept")});
  const std::string before = dir.Read("HAVE.QLX");
  dir.Write("rows.csv", "title,author\nOne,A\nTwo,B\nThree,C\n");
  const int writes_before = files.Calls(FaultOp::Write);
  ASSERT_EQ(Qlzcat({"import", dir.File("rows.csv"), dir.File("HAVE.QLX")}).status, 0);
  // Counters are never reset here, so the number of writes of one import is the difference. The
  // loop relies on a repeated import making the same calls in the same order, which holds because
  // it starts from the same bytes.
  const int writes = files.Calls(FaultOp::Write) - writes_before;
  // With a single write there would be no half-finished state to test.
  ASSERT_GT(writes, 1);
  for (int n = 1; n <= writes; ++n) {
    // Restored before each round, since the dry run has added its rows and a changed catalog would
    // make a different series of writes.
    dir.Write("HAVE.QLX", before);
    files.FailNth(FaultOp::Write, n, io::DiskFull);
    const ToolRun run = Qlzcat({"import", dir.File("rows.csv"), dir.File("HAVE.QLX")});
    // Cleared before anything else is checked, so that a fault that was not reached in this round
    // cannot hit the next one.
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
  // Two lines are expected, in this order: the device error with what was being done, then what it
  // means for the import. The text is compared whole, so a third line would fail too.
  EXPECT_EQ(fault.err, "qlzcat: " + dir.File("HAVE.QLX") + ": write fault while writing\nqlzcat: " +
                           dir.File("HAVE.QLX") + ": nothing imported: a write error\n");
  EXPECT_EQ(dir.Read("HAVE.QLX"), before);
  // Into a new catalog: none is left behind.
  files.FailNth(FaultOp::Write, 3, io::DiskFull);
  EXPECT_EQ(Qlzcat({"import", dir.File("rows.csv"), dir.File("NEW.QLX")}).status, 1);
  files.ClearAll();
  std::vector<std::string> names;
  posix.ListFiles(dir.Dir(), names);
  // The listing is asked for the name rather than the file for its contents, so an empty file left
  // behind would be found as well.
  EXPECT_EQ(std::count(names.begin(), names.end(), "NEW.QLX"), 0);
}

// ---- keywords ----------------------------------------------------------------------

std::vector<std::pair<std::string, int>> DictionaryOf(FileSystem& files, const std::string& dir,
                                                      const std::string& name) {
  // Loads the catalog as the program does, which builds the keyword dictionary from the entries,
  // and returns its keywords with their counts. Tests use it to see a rename in the dictionary and
  // not just in the texts.
  CatalogSession session(files);
  session.path.Dir = dir;
  session.path.Name = name;
  session.path.Ext = ".QLX";
  PlainStoreEvents events;
  EXPECT_EQ(LoadCatalog(session, events), StoreOk);
  std::vector<std::pair<std::string, int>> out;
  // The dictionary is a linked list in index order, and the result keeps that order. The texts are
  // copied out here because the nodes belong to the session, whose catalog is cleared below.
  for (const KeywordNode* k = session.keywords.Head; k != nullptr; k = k->Next)
    out.emplace_back(std::string(k->Text()), k->UseCount);
  ClearCatalog(session, events);
  return out;
}

// What stands between two keywords in a stored list. It takes two of the field's 60 characters.
const std::string kSep = ",\xFF";

// "arcade" is in four entries, once in other case. B and C hold "action" as well, which is where a
// rename and a merge differ. E is close to the limit: four keywords of 10, four separators of 2
// and "arcade" make 54 of 60 characters.
std::vector<EntryRecord> KeywordFixture() {
  return {Entry("A", "arcade" + kSep + "space"), Entry("B", "Arcade" + kSep + "action"),
          Entry("C", "action" + kSep + "arcade" + kSep + "maze"), Entry("D", "maze"),
          Entry("E", "aaaaaaaaaa" + kSep + "bbbbbbbbbb" + kSep + "cccccccccc" + kSep +
                         "dddddddddd" + kSep + "arcade")};
}

// A rename replaces the keyword where it stands, even if the list then names the new one twice; a
// merge leaves it once in each list. The same fixture is put through both so the counts can be
// compared.
TEST_F(QlzcatTest, KeywordRenameAndMergeRewriteEveryEntryHoldingTheKeyword) {
  using Counts = std::vector<std::pair<std::string, int>>;
  MakeCatalog("KW.QLX", KeywordFixture());
  const ToolRun rename = Qlzcat({"keywords", "--rename", "ARCADE", "action", dir.File("KW.QLX")});
  EXPECT_EQ(rename.status, 0) << rename.err;
  EXPECT_NE(rename.out.find("4 entries changed"), std::string::npos) << rename.out;
  // "action" is counted 6 times after the rename: once each in A and E, twice each in B and C,
  // where it already stood beside "arcade". The old keyword was given as ARCADE and still matched
  // each spelling.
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
  // After the merge the count is 4, one for each of A, B, C and E, since B and C no longer hold it
  // twice.
  EXPECT_EQ(DictionaryOf(posix, dir.Dir(), "KW2"), (Counts{{"aaaaaaaaaa", 1},
                                                           {"action", 4},
                                                           {"bbbbbbbbbb", 1},
                                                           {"cccccccccc", 1},
                                                           {"dddddddddd", 1},
                                                           {"maze", 2},
                                                           {"space", 1}}));
  std::vector<std::string> lists;
  for (const EntryRecord& e : Entries("KW2.QLX")) lists.push_back(e.Field(KeywordsField).Str());
  // Sorted so that the comparison does not depend on where the rewritten entries lie in the file.
  // E's list begins with "a" ten times and comes first, which lets lists[0] stand for it further
  // down.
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
      // E must still hold the list the merge gave it, "action" included.
      EXPECT_EQ(e.Field(KeywordsField).Str(), lists[0]);
    }
  }
  EXPECT_EQ(Qlzcat({"keywords", "--rename", "a", "b,c", dir.File("KW2.QLX")}).status, 1);
}

// A catalog of 2500 entries has no record to spare: a rename or merge rewrites each entry
// in its own record when it fits there, and otherwise changes nothing and says why.
TEST_F(QlzcatTest, KeywordRenameAndMergeWorkOnAFullCatalog) {
  // Even rows hold two keywords and odd rows one, so a change to "arcade" touches 1250 entries and
  // a change to "lander greeting" all 2500.
  std::string csv = "TITLE,Keywords\n";  // column names in any case
  for (int i = 0; i < kMaxRecords; ++i) {
    csv += std::string("Program ") + std::to_string(i) + ",\"" +
           (i % 2 == 0 ? "lander greeting, arcade" : "lander greeting") + "\"\n";
  }
  dir.Write("full.csv", csv);
  const std::string file = dir.File("FULL.QLX");
  ASSERT_EQ(Qlzcat({"import", dir.File("full.csv"), file}).status, 0);
  const std::string before = dir.Read("FULL.QLX");

  // Longer than every record holds: refused whole.
  const ToolRun longer = Qlzcat({"keywords", "--rename", "arcade", "arcade and action!!", file});
  EXPECT_EQ(longer.status, 1);
  EXPECT_NE(longer.err.find("the catalog holds 2500 records, the most it can"), std::string::npos)
      << longer.err;
  EXPECT_NE(longer.err.find("the catalog is unchanged"), std::string::npos);
  EXPECT_EQ(dir.Read("FULL.QLX"), before);

  // "lg" is 13 characters shorter than the old keyword, so each entry fits into the record it has.
  const ToolRun renamed = Qlzcat({"keywords", "--rename", "lander greeting", "lg", file});
  EXPECT_EQ(renamed.status, 0) << renamed.err;
  EXPECT_EQ(renamed.out, file + ": 2500 entries changed\n");
  // The even entries now hold "lg" and "arcade"; merging leaves them a single "lg", the same list
  // as the odd ones.
  const ToolRun merged = Qlzcat({"keywords", "--merge", "arcade", "lg", file});
  EXPECT_EQ(merged.status, 0) << merged.err;
  EXPECT_EQ(merged.out, file + ": 1250 entries changed\n");
  EXPECT_EQ(Qlzcat({"check", file}).status, 0);
  const std::vector<EntryRecord> after = Entries("FULL.QLX");
  ASSERT_EQ(after.size(), 2500u);
  for (const EntryRecord& e : after) EXPECT_EQ(e.Field(KeywordsField).View(), "lg");
  // The entries shrank but the file did not: each record keeps its length and the rest of it
  // becomes slack, which check accepts.
  EXPECT_EQ(dir.Read("FULL.QLX").size(), before.size());

  // A keyword no entry holds: said so, nothing done.
  const std::string now = dir.Read("FULL.QLX");
  const ToolRun none = Qlzcat({"keywords", "--rename", "zebra", "horse", file});
  // Finding nothing to change counts as status 1, so a mistyped keyword does not look like
  // success.
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.err,
            "qlzcat: " + file + ": no entry holds the keyword \"zebra\"; nothing changed\n");
  EXPECT_EQ(dir.Read("FULL.QLX"), now);
}

TEST_F(QlzcatTest, ReadingCommandsCallAFileThatIsNoCatalogSo) {
  // 300 bytes are more than the 120 of a header, so the file is refused for what its first lines
  // say and not for being too short.
  dir.Write("TEXT.QLX", std::string(300, 'x'));
  for (const char* command : {"export", "stats", "keywords", "dups"}) {
    const ToolRun run = Qlzcat({command, dir.File("TEXT.QLX")});
    EXPECT_EQ(run.status, 1) << command;
    EXPECT_EQ(run.err, "qlzcat: " + dir.File("TEXT.QLX") +
                           ": is not a catalog (its first lines are not a catalog's header)\n")
        << command;
  }
}

TEST_F(QlzcatTest, KeywordListCountsPastTheDictionaryLimitInIndexOrder) {
  // The catalog is written byte for byte with 300 entries that use the same two keywords, more
  // uses than a dictionary node can count, so the command needs a counter of its own.
  std::string records;
  for (int i = 0; i < 300; ++i) records += EntryBytes(Entry("T", "games" + kSep + "Zap"));
  // "GAMES" adds to "games", giving 301, and the list shows the spelling that came first.
  records += EntryBytes(Entry("U", "3-D" + kSep + "GAMES" + kSep + "{misc}" + kSep + "apple"));
  dir.Write("MANY.QLX", CatalogBytes(301, records));
  const ToolRun run = Qlzcat({"keywords", dir.File("MANY.QLX")});
  EXPECT_EQ(run.status, 0) << run.err;
  // The order ignores case and goes by character otherwise: the digit first, then apple, games and
  // Zap, and the brace after the letters. Counts are set right-aligned in six columns, followed by
  // two blanks.
  EXPECT_EQ(run.out, "     1  3-D\n     1  apple\n   301  games\n   300  Zap\n     1  {misc}\n");
}

// ---- stats and dups ----------------------------------------------------------------

TEST_F(QlzcatTest, StatsGiveTheFiguresOfTheStatisticsScreen) {
  // 10,240 bytes: 9,000 in entry records, 1,120 in free records, the 120 of the header.
  std::string records;
  // 15 entries of 600 bytes are 9,000; with the free record of 1,120 the records take 10,120,
  // which the check below the loop confirms. The keywords go round kw0, kw1 and kw2, so there are
  // three.
  for (int i = 0; i < 15; ++i) {
    records += EntryBytes(SizedEntry(600, "E", std::string("kw") + std::to_string(i % 3)));
    if (i == 6) records += FreeRecord(1120);
  }
  ASSERT_EQ(records.size(), 10120u);
  // The count of 16 is the 15 entries and the one free record.
  dir.Write("S.QLX", CatalogBytes(16, records, "figures"));
  const ToolRun text = Qlzcat({"stats", dir.File("S.QLX")});
  EXPECT_EQ(text.status, 0) << text.err;
  // The header is counted with the entries: 9,000 + 120 = 9,120 of 10,240 bytes is 89.06 percent,
  // shown as 89, and 1,120 is 10.94 percent, shown as 11.
  for (const char* line :
       {"Entries:          15\n", "Keywords:         3\n", "Bytes occupied:   10,240\n",
        "In entries:        9,120  (89%)\n", "In free records:   1,120  (11%) in 1 record\n",
        "Comment:          figures\n"}) {
    EXPECT_NE(text.out.find(line), std::string::npos) << line << text.out;
  }
  const ToolRun json = Qlzcat({"stats", "--json", dir.File("S.QLX")});
  ASSERT_EQ(json.status, 0);
  const nlohmann::json o = nlohmann::json::parse(json.out);
  // The JSON gives the same figures as plain numbers, without the thousands separator of the text.
  EXPECT_EQ(o["entries"], 15);
  EXPECT_EQ(o["bytes_occupied"], 10240);
  EXPECT_EQ(o["bytes_in_entries"], 9120);
  EXPECT_EQ(o["percent_in_entries"], 89);
  EXPECT_EQ(o["bytes_in_free_records"], 1120);
  EXPECT_EQ(o["percent_in_free_records"], 11);
  EXPECT_EQ(o["keywords"], 3);
}

// stats reads each record's stored keyword list without decoding the entry; its figures
// are those of the entries decoded and held, with their keywords walked into a dictionary
// one list at a time.
TEST_F(QlzcatTest, StatsStreamedFromTheRecordsEqualTheFiguresOfTheHeldEntries) {
  // The expected figures are added up while the file is being put together, apart from the
  // command's own reading, and the number of keywords is worked out below with the program's
  // dictionary.
  std::string records;
  std::uint64_t entry_bytes = 0, free_bytes = 0;
  int count = 0;
  // slack is the number of unused bytes at the end of the payload. They belong to the record, so
  // they count as entry bytes. count goes up for both kinds of record, as the count in the header
  // does.
  const auto entry = [&](EntryRecord e, int slack = 0) {
    const std::string r = EntryBytes(e, slack);
    records += r;
    entry_bytes += r.size();
    ++count;
  };
  const auto free = [&](int length) {
    records += FreeRecord(length);
    free_bytes += static_cast<std::uint64_t>(length);
    ++count;
  };
  // More uses of one keyword than a node's count holds, its case varying; issues stored
  // as codes and as text; the default texts stored as markers; payloads with slack.
  for (int i = 0; i < 300; ++i) {
    EntryRecord e = Entry(std::string(1, 'T').append(std::to_string(i)),
                          (i % 2 ? "games" : "GAMES") + kSep + "Zap",
                          i % 3 ? std::string(kIssuePrefix) + std::to_string(i % 80 + 1)
                                : std::string("Bonus disk ").append(std::to_string(i)));
    if (i % 4 == 0) e.Field(PublisherField) = FieldDefault(PublisherField);
    // Four lines of 60 characters make the entries large. The file then takes several blocks to
    // read, which the part on read errors below depends on.
    for (int d = Description1Field; d <= Description4Field; ++d)
      e.Field(d) = std::string(60, static_cast<char>('a' + d));
    entry(e, i % 5 == 0 ? 7 : 0);
    if (i == 100) free(100);
    // Three bytes are a record header with no payload, the smallest free record there can be.
    if (i == 200) free(3);
  }
  // Keywords alike in their first 20 characters, one list at the most the field holds.
  entry(Entry("Long", "abcdefghijklmnopqrstuvwxyz" + kSep + "ABCDEFGHIJKLMNOPQRSTuvw" + kSep + "a" +
                          kSep + "b"));
  entry(Entry("None"));
  entry(Entry("Full", std::string(60, 'k')));
  free(40);
  dir.Write("SAT.QLX", CatalogBytes(static_cast<std::uint16_t>(count), records, "saturated"));

  const std::vector<EntryRecord> held = Entries("SAT.QLX");
  KeywordDictionary dict;
  // The old list is given as empty, so each call only adds keywords and the dictionary ends up
  // with those of all the entries.
  for (const EntryRecord& e : held) UpdateKeywords(dict, "", e.Field(KeywordsField).View());
  int keywords = 0;
  for (const KeywordNode* k = dict.Head; k != nullptr; k = k->Next) ++keywords;
  // The dictionary does not belong to a session here, so its nodes are released by hand, after
  // they have been counted.
  FreeKeywordDictionary(dict);

  const ToolRun run = Qlzcat({"stats", "--json", dir.File("SAT.QLX")});
  ASSERT_EQ(run.status, 0) << run.err;
  const nlohmann::json o = nlohmann::json::parse(run.out);
  EXPECT_EQ(o["entries"], held.size());
  EXPECT_EQ(o["keywords"], keywords);
  // The free records of 100, 3 and 40 bytes.
  EXPECT_EQ(o["free_records"], 3);
  EXPECT_EQ(o["bytes_occupied"], 120 + records.size());
  EXPECT_EQ(o["bytes_in_entries"], 120 + entry_bytes);
  EXPECT_EQ(o["bytes_in_free_records"], free_bytes);
  EXPECT_EQ(o["comment"], "saturated");

  // The file is read in blocks: a read that fails at any of them is told, with no figures.
  const int before = files.Calls(FaultOp::Read);
  ASSERT_EQ(Qlzcat({"stats", dir.File("SAT.QLX")}).status, 0);
  const int reads = files.Calls(FaultOp::Read) - before;
  ASSERT_GE(reads, 3);  // the header and at least two blocks of records
  for (int n = 1; n <= reads; ++n) {
    files.FailNth(FaultOp::Read, n, io::ReadFault);
    const ToolRun failed = Qlzcat({"stats", dir.File("SAT.QLX")});
    files.ClearAll();
    EXPECT_EQ(failed.status, 1) << n;
    // Nothing may have been printed when a late block fails: figures from half a file would look
    // like real ones.
    EXPECT_TRUE(failed.out.empty()) << n;
    // rfind with position 0 can match at the very start and nowhere else, so this asks whether the
    // message begins with the text. What follows it, the cause, is left open.
    EXPECT_EQ(failed.err.rfind("qlzcat: " + dir.File("SAT.QLX") + ": cannot be read: ", 0), 0u)
        << n << failed.err;
  }
}

// Three titles differ in case and in blanks at the ends and must form one group; "Other" stands
// alone and is not listed.
TEST_F(QlzcatTest, DupsGroupTitlesEqualIgnoringCaseAndEndBlanks) {
  MakeCatalog("D.QLX", {Entry("Doodle Board", "", "QLZ #9"), Entry("Other"),
                        Entry(" DOODLE BOARD  ", "", "QLZ #30"), Entry("doodle board", "", "")});
  const ToolRun run = Qlzcat({"dups", dir.File("D.QLX")});
  // Duplicates are a finding, hence 1; the catalog without any gives 0 and no output.
  EXPECT_EQ(run.status, 1);
  // The group is headed by the title of its first entry. The blanks after the second title are
  // gone from the stored text, while the one before it is kept and shown within the quotes. The
  // issue number takes two places, so 9 has a blank before it and 30 has none.
  EXPECT_EQ(run.out,
            "Doodle Board\n"
            "  \"Doodle Board\" | Quarterlyzine # 9 | (no author)\n"
            "  \" DOODLE BOARD\" | Quarterlyzine #30 | (no author)\n"
            "  \"doodle board\" | (no issue) | (no author)\n");
  const ToolRun json = Qlzcat({"dups", "--json", dir.File("D.QLX")});
  EXPECT_EQ(json.status, 1);
  const nlohmann::json groups = nlohmann::json::parse(json.out);
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0]["entries"].size(), 3u);
  EXPECT_EQ(groups[0]["entries"][1]["title"], " DOODLE BOARD");
  // In the JSON a missing issue is an empty text; "(no issue)" belongs to the text output.
  EXPECT_EQ(groups[0]["entries"][2]["issue"], "");
  MakeCatalog("U.QLX", {Entry("One"), Entry("Two")});
  const ToolRun none = Qlzcat({"dups", dir.File("U.QLX")});
  EXPECT_EQ(none.status, 0);
  EXPECT_TRUE(none.out.empty());
}

// ---- compact -----------------------------------------------------------------------

std::string Fragmented(std::vector<std::string>& titles) {
  // Makes a catalog with something to compact and appends its titles, in file order, to titles.
  // Free records of 50, 52 and 54 bytes follow entries 0, 2 and 4, and entry 2 has 3 bytes of
  // slack.
  std::string records;
  for (int i = 0; i < 6; ++i) {
    titles.push_back(std::string("Entry ") + std::to_string(i));
    records += EntryBytes(Entry(titles.back(), "kw"), i == 2 ? 3 : 0);  // one with slack
    if (i % 2 == 0) records += FreeRecord(50 + i);
  }
  // Six entries and three free records make 9.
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
  // Header and entry records account for the whole file, so no gap and no tail is left over.
  EXPECT_EQ(bytes.size(), 120u + contents.entry_bytes);
  std::vector<std::string> after;
  for (const EntryRecord& e : contents.entries) after.push_back(e.Field(TitleField).Str());
  EXPECT_EQ(after, titles);
  std::string comment;
  EXPECT_TRUE(ReadHeaderLines(bytes, comment));
  EXPECT_EQ(comment, "fragmented");
  std::vector<std::string> names;
  posix.ListFiles(dir.Dir(), names);
  // The directory holds the catalog and nothing else, so neither a journal nor a temporary file
  // remains.
  EXPECT_EQ(names, std::vector<std::string>{"F.QLX"});
}

// Every write of a compact fails once cleanly and once torn, then the first sync and the first
// truncation. Each time the command must report failure and leave the original bytes.
TEST_F(QlzcatTest, AnInterruptedCompactLeavesACompleteFile) {
  std::vector<std::string> titles;
  const std::string original = Fragmented(titles);
  dir.Write("F.QLX", original);
  const int writes_before = files.Calls(FaultOp::Write);
  ASSERT_EQ(Qlzcat({"compact", dir.File("F.QLX")}).status, 0);
  const int writes = files.Calls(FaultOp::Write) - writes_before;
  ASSERT_GT(writes, 2);
  // Checks what a later reader would find: all titles in their order, and no file beside the
  // catalog.
  const auto loads_whole = [&](const std::string& what) {
    std::vector<std::string> after;
    for (const EntryRecord& e : Entries("F.QLX")) after.push_back(e.Field(TitleField).Str());
    EXPECT_EQ(after, titles) << what;
    std::vector<std::string> names;
    posix.ListFiles(dir.Dir(), names);
    EXPECT_EQ(names, std::vector<std::string>{"F.QLX"}) << what;
  };
  for (int n = 1; n <= writes; ++n) {
    // With 7, part of the failing write reaches the file before the error, so the bytes to put
    // back include some the command never learned it had written.
    for (const std::size_t torn : {std::size_t{0}, std::size_t{7}}) {
      dir.Write("F.QLX", original);
      files.SetPartialWrite(torn);
      files.FailNth(FaultOp::Write, n, io::DiskFull);
      const ToolRun run = Qlzcat({"compact", dir.File("F.QLX")});
      files.ClearAll();
      // The torn size is a setting apart from the armed fault and is put back to 0 for the loop on
      // sync and truncation.
      files.SetPartialWrite(0);
      EXPECT_EQ(run.status, 1) << "write " << n;
      EXPECT_EQ(dir.Read("F.QLX"), original) << "write " << n;
      loads_whole(std::string("write ") + std::to_string(n));
    }
  }
  // Compacting makes the file shorter, so it ends in a truncation; a failure there or in a sync
  // comes when data has already been moved.
  for (const FaultOp op : {FaultOp::Sync, FaultOp::Truncate}) {
    dir.Write("F.QLX", original);
    files.FailNth(op, 1, io::WriteFault);
    const ToolRun run = Qlzcat({"compact", dir.File("F.QLX")});
    files.ClearAll();
    EXPECT_EQ(run.status, 1) << static_cast<int>(op);
    EXPECT_EQ(dir.Read("F.QLX"), original);
    loads_whole("sync or rename");
  }
}

// Builds by hand what a crash in the middle of a change leaves: a complete journal and a
// half-changed catalog. Reading commands must work out the old state without writing, while a
// writing command restores it on disk.
TEST_F(QlzcatTest, ReadingCommandsSeeTheCatalogAsTheJournalOfACrashPutsItBack) {
  MakeCatalog("J.QLX", {Entry("First"), Entry("Second")});
  const std::string intact = dir.Read("J.QLX");
  // A change journalled and then cut short: its first bytes reached the catalog.
  {
    IoResult r = io::Ok;
    std::unique_ptr<File> catalog = posix.Open(dir.File("J.QLX"), OpenMode::ReadWrite, r);
    ASSERT_TRUE(catalog);
    RollbackJournal journal(posix, dir.File("J.QLX"));
    // Captures everything from the count at offset 118 to the end of the file, along with the new
    // bytes meant for offset 118.
    ASSERT_EQ(journal.Capture(*catalog, {{118, intact.size() - 118}},
                              {{118, {0x07, 0x00, 0x09, 0x09, 0x09}}}),
              io::Ok);
    // The journal is written before the catalog is touched. The other way round, a crash between
    // the two would leave changed bytes and nothing to restore them from.
    ASSERT_EQ(journal.Write(), io::Ok);
    ASSERT_EQ(catalog->Seek(118), io::Ok);
    // The five bytes set the count to 7 and the first record's header to length 0x0909 and kind 9,
    // which no reader could make sense of. The length is passed because the text has a zero byte
    // in it.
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
  const ToolRun stats = Qlzcat({"stats", "--json", dir.File("J.QLX")});
  EXPECT_EQ(stats.status, 0) << stats.err;
  EXPECT_EQ(nlohmann::json::parse(stats.out)["entries"], 2);
  // The size reported is that of the restored catalog, not taken from the torn bytes.
  EXPECT_EQ(nlohmann::json::parse(stats.out)["bytes_occupied"], intact.size());
  EXPECT_NE(stats.err.find("an interrupted change is left out"), std::string::npos);
  EXPECT_EQ(Qlzcat({"check", dir.File("J.QLX")}).status, 0);
  // Both files are as the crash left them, so the journal is still there for the command that will
  // write.
  EXPECT_EQ(dir.Read("J.QLX"), torn);
  EXPECT_EQ(dir.Read("J.QLX-journal"), journal);
  // A writing command opens it through the store, which rolls the change back.
  EXPECT_EQ(Qlzcat({"compact", dir.File("J.QLX")}).status, 0);
  EXPECT_EQ(Entries("J.QLX").size(), 2u);
}

// In place through the journal: whatever a crash leaves, the next opening finds the old
// catalog or the compacted one, byte for byte, and nothing beside it.
TEST_F(QlzcatTest, ACrashAnywhereInACompactLeavesTheOldOrTheNewCatalog) {
  // A first run gives the compacted bytes to compare with. The second runs on a recorder, which
  // can then rebuild the directory as a crash at each recorded point would have left it.
  std::vector<std::string> titles;
  const std::string original = Fragmented(titles);
  dir.Write("F.QLX", original);
  ASSERT_EQ(Qlzcat({"compact", dir.File("F.QLX")}).status, 0);
  const std::string compacted = dir.Read("F.QLX");
  // If both were equal, the checks below could not tell the old state from the new one.
  ASSERT_NE(compacted, original);
  dir.Write("F.QLX", original);
  CrashRecorder crash(posix);
  crash.Start(dir.Dir());
  // Recording covers this one command: it starts with the original in place, and Stop keeps the
  // rebuilding and loading below out of the record.
  ASSERT_EQ(QlzcatOn(crash, {"compact", dir.File("F.QLX")}).status, 0);
  crash.Stop();
  int points = 0;
  int old_ones = 0;
  for (const CrashPoint& point : crash.CrashPoints()) {
    SCOPED_TRACE(::testing::Message() << "step " << point.steps << " torn " << point.torn
                                      << " lost " << static_cast<int>(point.lost));
    // Puts the files of this crash point into the scratch directory, in place of those from the
    // point before.
    crash.Materialize(crash.FilesAt(point));
    CatalogSession session(posix);
    session.path.Dir = dir.Dir();
    session.path.Name = "F";
    session.path.Ext = ".QLX";
    PlainStoreEvents events;
    // Opening through the store is what finishes or undoes the change, so the bytes are read only
    // after this load.
    ASSERT_EQ(LoadCatalog(session, events), StoreOk);
    ClearCatalog(session, events);
    const std::string now = dir.Read("F.QLX");
    EXPECT_TRUE(now == original || now == compacted);
    old_ones += now == original ? 1 : 0;
    std::vector<std::string> names;
    posix.ListFiles(dir.Dir(), names);
    EXPECT_EQ(names, std::vector<std::string>{"F.QLX"});
    ++points;
  }
  EXPECT_GT(points, 10);
  // Some points must lead back to the old catalog and some to the new one. If all gave the same
  // result, the recording would have missed the moment at which the change takes hold.
  EXPECT_GT(old_ones, 0);
  EXPECT_LT(old_ones, points);
}

// The same file before and after: its other names, its permissions and its inode stay.
TEST_F(QlzcatTest, CompactKeepsTheFileItsLinksName) {
  std::vector<std::string> titles;
  dir.Write("F.QLX", Fragmented(titles));
  namespace fs = std::filesystem;
  // Permissions of 0640, which a newly made file would be unlikely to have by default, so a
  // replaced file would show.
  fs::permissions(dir.File("F.QLX"),
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  fs::create_hard_link(dir.File("F.QLX"), dir.File("HARD.QLX"));
  fs::create_directory(dir.File("other"));
  fs::create_symlink(dir.File("F.QLX"), dir.File("other/SYM.QLX"));
  // The command is given the symbolic link, which lies in another directory than the file it leads
  // to.
  const ToolRun run = Qlzcat({"compact", dir.File("other/SYM.QLX")});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(fs::is_symlink(dir.File("other/SYM.QLX")));
  EXPECT_TRUE(fs::equivalent(dir.File("F.QLX"), dir.File("HARD.QLX")));
  // The count is 2 for F.QLX and HARD.QLX. Writing a new file and renaming it over the old one
  // would leave each name with a file of its own.
  EXPECT_EQ(fs::hard_link_count(dir.File("F.QLX")), 2u);
  EXPECT_EQ(fs::status(dir.File("F.QLX")).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  std::vector<std::string> after;
  for (const EntryRecord& e : Entries("HARD.QLX")) after.push_back(e.Field(TitleField).Str());
  EXPECT_EQ(after, titles);
  std::size_t entry_bytes = 0;
  // Entry 2 is expected with its 3 bytes of slack: compacting removes free records and keeps each
  // entry's record as it is.
  for (std::size_t i = 0; i < 6; ++i)
    entry_bytes += EntryBytes(Entry(titles[i], "kw"), i == 2 ? 3 : 0).size();
  EXPECT_EQ(dir.Read("HARD.QLX").size(), 120u + entry_bytes);
}

// ---- find --------------------------------------------------------------------------

EntryRecord Program(const std::string& title, const std::string& author,
                    const std::string& keywords, const std::string& issue,
                    const std::string& description = "") {
  // An entry with the texts that find searches and prints; the rest is as Entry leaves it.
  EntryRecord e = Entry(title, keywords, issue);
  e.Field(AuthorField) = author;
  e.Field(Description1Field) = description;
  return e;
}

// Gives the search tests two catalogs side by side and a third two directories down, whose
// extension is in lower case. "comet" is placed in a title, an author and a description so that
// each search mode finds a different set.
class FindTest : public QlzcatTest {
 protected:
  void SetUp() override {
    MakeCatalog("GAMES.QLX", {Program("Comet Courier", "Dana Whitlock", "arcade,\xFFspace",
                                      "QLZ #1", "A mail rocket"),
                              Program("Maze Mouse", "Ann Lee", "maze", "QLZ #3"),
                              Program("comet courier", "Dana Whitlock", "arcade", "QLZ #9")});
    MakeCatalog("TOOLS.QLX", {Program("Disk Doctor", "Bo Comet", "disk", "QLZ #2"),
                              Program("Ledger", "Ann Lee", "finance", "QLZ #4", "no comets")});
    // MakeCatalog does not make directories, so these come first.
    std::filesystem::create_directories(dir.File("more/deep"));
    MakeCatalog("more/deep/old.qlx", {Program("Comet Again", "X", "space", "QLZ #5")});
  }

  // catalog name, title, issue of every match, in the order printed.
  std::vector<std::string> Found(const ToolRun& run) {
    // Expects the output of a run with --json. The catalog is cut down to the name after its last
    // slash, since the scratch directory's path is not known beforehand.
    std::vector<std::string> found;
    const nlohmann::json all = nlohmann::json::parse(run.out);
    for (const auto& m : all) {
      const std::string catalog = m["catalog"];
      found.push_back(catalog.substr(catalog.rfind('/') + 1) + " " + m["title"].get<std::string>() +
                      " " + m["issue"].get<std::string>());
    }
    return found;
  }
};

// Matches from both catalogs come as one sorted list, not file by file: for the author "lee",
// Ledger from TOOLS.QLX stands before Maze Mouse from GAMES.QLX. A comma in the keyword option
// means either keyword, and blanks around a text do not count.
TEST_F(FindTest, EachModeFindsWhatTheProgramsSearchFinds) {
  const std::string games = dir.File("GAMES.QLX");
  const std::string tools = dir.File("TOOLS.QLX");
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> found;
  } cases[] = {
      // Equal titles: the higher issue first.
      {{"--title", "COMET"},
       {"GAMES.QLX comet courier Quarterlyzine # 9", "GAMES.QLX Comet Courier Quarterlyzine # 1"}},
      {{"--author", "lee"},
       {"TOOLS.QLX Ledger Quarterlyzine # 4", "GAMES.QLX Maze Mouse Quarterlyzine # 3"}},
      {{"--keyword", "space, finance"},
       {"GAMES.QLX Comet Courier Quarterlyzine # 1", "TOOLS.QLX Ledger Quarterlyzine # 4"}},
      // Any field: a title, an author, a description line.
      {{"comet"},
       {"GAMES.QLX comet courier Quarterlyzine # 9", "GAMES.QLX Comet Courier Quarterlyzine # 1",
        "TOOLS.QLX Disk Doctor Quarterlyzine # 2", "TOOLS.QLX Ledger Quarterlyzine # 4"}},
      {{"--text", "  mail rocket "}, {"GAMES.QLX Comet Courier Quarterlyzine # 1"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args{"find", "--json"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    // Both catalogs are given in each case, so a mode that looked into the wrong field would bring
    // in extra matches from one of them.
    args.push_back(games);
    args.push_back(tools);
    const ToolRun run = Qlzcat(args);
    EXPECT_EQ(run.status, 0) << c.args[0] << run.err;
    EXPECT_EQ(Found(run), c.found) << c.args[0];
  }
}

TEST_F(FindTest, TextAndCsvOutputWalkingDirectoriesAndNoMatch) {
  const ToolRun text = Qlzcat({"find", "--title", "maze", dir.File("GAMES.QLX")});
  EXPECT_EQ(text.status, 0);
  EXPECT_EQ(text.out, dir.File("GAMES.QLX") + ": Maze Mouse | Quarterlyzine # 3 | Ann Lee\n");
  // "again" is found just in the nested catalog, which shows that the walk goes down more than one
  // level and accepts the extension .qlx.
  const ToolRun csv = Qlzcat({"find", "--csv", "--title", "again", "-r", dir.Dir()});
  EXPECT_EQ(csv.status, 0) << csv.err;
  EXPECT_EQ(csv.out, "catalog,title,issue,author\r\n" + dir.File("more/deep/old.qlx") +
                         ",Comet Again,Quarterlyzine # 5,X\r\n");
  // Without -r a directory is no catalog.
  const ToolRun no_walk = Qlzcat({"find", "comet", dir.File("more")});
  // For find, 1 means that nothing matched, so trouble with a file has the status 2 to keep the
  // two apart.
  EXPECT_EQ(no_walk.status, 2);
  EXPECT_EQ(no_walk.err, "qlzcat: " + dir.File("more") + ": is a directory, not a catalog file\n");
  const ToolRun none = Qlzcat({"find", "--json", "zebra", "-r", dir.Dir()});
  EXPECT_EQ(none.status, 1);
  // Without a match the JSON is still valid, an empty array.
  EXPECT_EQ(nlohmann::json::parse(none.out), nlohmann::json::array());
  // A text longer than the program's search field.
  EXPECT_EQ(Qlzcat({"find", std::string(21, 'x'), dir.File("GAMES.QLX")}).status, 2);
}

// find and the program's own scans agree on a catalog of the realistic kind, in every mode.
TEST_F(FindTest, AgreesWithTheSearchCoreOnTheSameCatalog) {
  // i % 37 in the title and i % 50 in the issue repeat together only after 1850 entries, so among
  // 300 each pair of title and issue occurs once and can stand for its entry.
  std::vector<EntryRecord> entries;
  const char* words[] = {"comet", "maze", "Ledger", "disk", "space", "lee"};
  for (int i = 0; i < 300; ++i) {
    entries.push_back(Program(std::string(words[i % 6]) + std::string(" ") + std::to_string(i % 37),
                              i % 5 == 0 ? "Ann Lee" : "Bo Comet",
                              i % 3 == 0 ? "space,\xFFmaze" : "disk",
                              std::string("QLZ #") + std::to_string(i % 50 + 1),
                              i % 7 == 0 ? "a Comet in the text" : ""));
  }
  MakeCatalog("BIG.QLX", entries);
  CatalogSession session(posix);
  session.path.Dir = dir.Dir();
  session.path.Name = "BIG";
  session.path.Ext = ".QLX";
  PlainStoreEvents events;
  ASSERT_EQ(LoadCatalog(session, events), StoreOk);
  // Each mode pairs an option of the command with the scan the program uses for it. The lambdas
  // capture nothing, so they convert to the plain function pointer that scan is.
  const struct {
    const char* flag;
    const char* term;
    bool (*scan)(CatalogSession&, StoreEvents&, SearchState&);
  } modes[] = {
      {"--title", "comet",
       [](CatalogSession& s, StoreEvents& e, SearchState& t) {
         return CollectTitleMatches(s, e, t);
       }},
      {"--author", "LEE", CollectAuthorMatches},
      {"--keyword", "MAZE",
       [](CatalogSession& s, StoreEvents& e, SearchState& t) {
         return CollectKeywordMatches(s, e, t);
       }},
      {"--text", "comet", CollectContainsMatches},
  };
  // While a program holds the catalog for writing, find waits its turn.
  const ToolRun held = Qlzcat({"find", "comet", dir.File("BIG.QLX")});
  EXPECT_EQ(held.status, 2);
  EXPECT_NE(held.err.find("is being changed"), std::string::npos) << held.err;
  std::vector<std::vector<std::string>> programs;
  for (const auto& m : modes) {
    auto search = std::make_unique<SearchState>();
    // The terms and the match list are counted from 1; index 0 is not used.
    search->SearchTerms.Terms[1] = m.term;
    search->SearchTerms.Count = 1;
    ASSERT_TRUE(m.scan(session, events, *search));
    // The scans give matches as they come, and find sorts by title, so the program's list is put
    // into that order before the two are compared.
    SortMatchList(*search, ByTitle);
    std::vector<std::string> program;
    for (int i = 1; i <= search->MatchCount; ++i) {
      program.push_back("BIG.QLX " + search->MatchList[i]->Title.Str() + " " +
                        std::to_string(search->MatchList[i]->IssueNo));
    }
    programs.push_back(program);
  }
  // The session has to let go of the catalog before find is run on it, which is why the program's
  // results for each mode are collected first.
  ClearCatalog(session, events);
  for (std::size_t k = 0; k < std::size(modes); ++k) {
    const auto& m = modes[k];
    const std::vector<std::string>& program = programs[k];
    const ToolRun run = Qlzcat({"find", "--json", m.flag, m.term, dir.File("BIG.QLX")});
    EXPECT_EQ(run.status, 0) << m.flag;
    std::vector<std::string> found;
    for (const auto& j : nlohmann::json::parse(run.out)) {
      const std::string issue = j["issue"];
      // The command gives the issue as text, "Quarterlyzine # 9", the program a number. stoi skips
      // the blank after the number sign, so both end up as "9".
      found.push_back("BIG.QLX " + j["title"].get<std::string>() + " " +
                      std::to_string(std::stoi(issue.substr(issue.find('#') + 1))));
    }
    // Two empty lists would be equal, so the program must have found something for the comparison
    // to mean anything.
    ASSERT_FALSE(program.empty()) << m.flag;
    // The same entries in the same order (titles and issues tell these entries apart).
    EXPECT_EQ(found, program) << m.flag;
  }
}

// ---- list and the JSON of check and keywords ------------------------------------------

// list gives the entries exactly as the program's browser orders them.
TEST_F(FindTest, ListInTheThreeOrdersIsTheProgramsSort) {
  std::vector<EntryRecord> entries;
  // 200 entries share 23 titles, 17 issue numbers and a few categories, so each order has many
  // ties, and the way ties are settled is compared too. The author "A" plus i is different for
  // each entry and identifies it.
  for (int i = 0; i < 200; ++i) {
    EntryRecord e = Program(std::string("Title ") + std::to_string(i % 23),
                            std::string("A") + std::to_string(i), "",
                            i % 9 == 0 ? "" : std::string("QLZ #") + std::to_string(i % 17 + 1));
    // Every fifth entry has no category; the others have groups 1 to 4 in the high byte and 0 to 2
    // in the low one. For i = 7 that is 0x0100 * 4 + 1 = 0x0401.
    e.Category = static_cast<std::uint16_t>(i % 5 == 0 ? 0 : 0x0100 * (i % 4 + 1) + i % 3);
    entries.push_back(e);
  }
  MakeCatalog("L.QLX", entries);
  CatalogSession session(posix);
  session.path.Dir = dir.Dir();
  session.path.Name = "L";
  session.path.Ext = ".QLX";
  PlainStoreEvents events;
  ASSERT_EQ(LoadCatalog(session, events), StoreOk);
  std::vector<std::vector<std::string>> program;
  for (const ListOrder order : {ByTitle, ByCategory, ByIssue}) {
    auto search = std::make_unique<SearchState>();
    CollectAllEntries(session, *search);
    SortMatchList(*search, order);
    EntryReader reader(session, events);
    std::vector<std::string> authors;
    for (int m = 1; m <= search->MatchCount; ++m) {
      EntryRecord e;
      // The sorted list holds summaries. The slot that belongs to a summary leads to the record,
      // from which the whole entry is read to get at its author.
      ASSERT_EQ(reader.Read(SlotOfSummary(session.index, search->MatchList[m]), e), StoreOk);
      authors.push_back(e.Field(AuthorField).Str());
    }
    program.push_back(authors);
  }
  // As with find, the catalog is let go before the command reads it.
  ClearCatalog(session, events);
  // In the same order as the ListOrder values above, since program[k] and orders[k] are matched by
  // index.
  const char* orders[] = {"title", "category", "issue"};
  for (std::size_t k = 0; k < 3; ++k) {
    const ToolRun run =
        Qlzcat({"list", "--by", orders[k], "--fields", "author", "--json", dir.File("L.QLX")});
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<std::string> listed;
    for (const auto& j : nlohmann::json::parse(run.out)) listed.push_back(j["author"]);
    EXPECT_EQ(listed, program[k]) << orders[k];
  }
  const ToolRun text = Qlzcat({"list", dir.File("GAMES.QLX")});
  // Without --by the order is by title, with the higher issue first among equal ones. Columns are
  // padded to their longest text, here 13 characters, plus two blanks.
  EXPECT_EQ(text.out,
            "comet courier  Quarterlyzine # 9  Dana Whitlock\n"
            "Comet Courier  Quarterlyzine # 1  Dana Whitlock\n"
            "Maze Mouse     Quarterlyzine # 3  Ann Lee\n");
  EXPECT_EQ(Qlzcat({"list", "--fields", "nope", dir.File("GAMES.QLX")}).status, 2);
}

TEST_F(FindTest, CheckAndKeywordsGiveJson) {
  const ToolRun check = Qlzcat({"check", "--json", dir.File("GAMES.QLX")});
  EXPECT_EQ(check.status, 0);
  const nlohmann::json c = nlohmann::json::parse(check.out);
  // check gives an array with one object for each file, so the single catalog is at index 0.
  EXPECT_EQ(c[0]["entries"], 3);
  EXPECT_TRUE(c[0]["problems"].empty());
  const ToolRun keywords = Qlzcat({"keywords", "--json", dir.File("GAMES.QLX")});
  EXPECT_EQ(nlohmann::json::parse(keywords.out),
            nlohmann::json::parse(R"([{"keyword":"arcade","count":2},{"keyword":"maze","count":1},
                                      {"keyword":"space","count":1}])"));
}

// ---- refusals and usage ------------------------------------------------------------

TEST_F(QlzcatTest, WritingCommandsRefuseACatalogHeldOpenElsewhere) {
  // Each writing command is tried on a catalog another handle has locked. The fixture has entries
  // with "maze", so the keyword commands would have work to do if they were let in.
  MakeCatalog("OPEN.QLX", KeywordFixture());
  dir.Write("one.csv", "title\nNew\n");
  const std::string before = dir.Read("OPEN.QLX");
  // Held as a running qlzindex holds its open catalog.
  IoResult r = io::Ok;
  // The handle has to live to the end of the test, since closing it would give up the lock.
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
  // Offsets and sizes are taken from the encoded records, so the expected text follows the
  // encoding of the two entries.
  const std::string sound = CatalogBytes(2, EntryBytes(Entry("Alpha")) + EntryBytes(Entry("Beta")));
  const std::size_t second = 120 + EntryBytes(Entry("Alpha")).size();
  dir.Write("one.csv", "title\nNew\n");
  const struct {
    const char* name;
    // A pointer and a size rather than a C string, because a catalog has zero bytes in it. The
    // last row points into sound and gives just part of its length.
    const char* bytes;  // nullptr: no file at all
    std::size_t size;
    std::string problem;
  } cases[] = {
      {"missing", nullptr, 0, "cannot be read: no such file"},
      {"empty", "", 0, "shorter than the 120-byte header"},
      {"a text file", "hello world\n", 12, "shorter than the 120-byte header"},
      {"cut in the second record", sound.data(), second + 5,
       std::string("record 2 at offset ") + std::to_string(second) +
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
      // Each command starts from a fresh file, so what one of them leaves cannot hide a mistake of
      // the next.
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

// Every command on what is no regular file: named as what it is, nothing written, and
// nothing made in its place.
TEST_F(QlzcatTest, EveryCommandRefusesWhatIsNoRegularFile) {
  namespace fs = std::filesystem;
  MakeCatalog("GOOD.QLX", {Entry("Alpha")});
  dir.Write("one.csv", "title\nNew\n");
  fs::create_directory(dir.File("DIR.QLX"));
  // Opening a pipe for reading normally waits for a writer. A command that opened it before
  // looking at what it is would hang here instead of failing.
  ASSERT_EQ(::mkfifo(dir.File("PIPE.QLX").c_str(), 0644), 0);
  // This device never comes to an end, so reading it whole would not finish either.
  fs::create_symlink("/dev/zero", dir.File("ZERO.QLX"));
  // A link is judged by what it leads to, so this one counts as a directory.
  fs::create_symlink(dir.File("DIR.QLX"), dir.File("TODIR.QLX"));
  const struct {
    std::string path;
    std::string what;
  } targets[] = {
      {dir.File("DIR.QLX"), "is a directory"},   {dir.File("PIPE.QLX"), "is a named pipe (FIFO)"},
      {dir.File("ZERO.QLX"), "is a device"},     {"/dev/null", "is a device"},
      {dir.File("TODIR.QLX"), "is a directory"},
  };
  for (const auto& t : targets) {
    const std::string& f = t.path;
    // The path is used in each role a file can have: read, changed in place, as the CSV source,
    // and as source and target of a salvage.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"check", f},
                                                 {"export", f},
                                                 {"stats", f},
                                                 {"keywords", f},
                                                 {"dups", f},
                                                 {"compact", f},
                                                 {"keywords", "--rename", "a", "b", f},
                                                 {"import", dir.File("one.csv"), f},
                                                 {"import", f, dir.File("GOOD.QLX")},
                                                 {"salvage", f, dir.File("NEW.QLX")},
                                                 {"salvage", dir.File("GOOD.QLX"), f}}) {
      const ToolRun run = Qlzcat(args);
      // The CSV file of an import is no catalog either way.
      const bool csv = args[0] == "import" && args[1] == f;
      EXPECT_EQ(run.status, 1) << args[0] << " " << f;
      EXPECT_EQ(run.err,
                "qlzcat: " + f + ": " + t.what + (csv ? "" : ", not a catalog file") + "\n")
          << args[0] << " " << f;
      EXPECT_TRUE(run.out.empty()) << args[0] << " " << f;
    }
  }
  // The targets must still be what they were: a command that replaced its target by renaming a new
  // file over it would have turned them into regular files.
  EXPECT_TRUE(fs::is_directory(dir.File("DIR.QLX")));
  EXPECT_TRUE(fs::is_empty(dir.File("DIR.QLX")));
  EXPECT_TRUE(fs::is_fifo(dir.File("PIPE.QLX")));
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  EXPECT_FALSE(fs::exists(dir.File("NEW.QLX")));
  EXPECT_EQ(Entries("GOOD.QLX").size(), 1u);
  for (const char* leftover : {"DIR.QLX-journal", "PIPE.QLX-journal", "ZERO.QLX-journal"})
    EXPECT_FALSE(fs::exists(dir.File(leftover))) << leftover;
}

// A writing command changes only what check calls sound: a damaged or foreign file is
// refused with check's reason and left byte for byte.
TEST_F(QlzcatTest, WritingCommandsRefuseWhatCheckCallsDamaged) {
  // Both entries hold "maze", so the keyword commands have something to change and can be stopped
  // by nothing but the damage.
  const std::string alpha = EntryBytes(Entry("Alpha", "maze"));
  const std::string beta = EntryBytes(Entry("Beta", "maze"));
  std::string foreign = CatalogBytes(2, alpha + beta);
  // The records stay sound and the file keeps its length; only the text at the start of the header
  // is wrong.
  foreign.replace(0, 3, "XYZ");
  const struct {
    const char* name;
    std::string bytes;
    std::string problem;
  } cases[] = {
      {"a count below its records", CatalogBytes(1, alpha + beta),
       std::string("record 2 at offset ") + std::to_string(120 + alpha.size()) +
           ": records do not end where the count says (the count says 1, the file holds 2)"},
      {"another program's header", foreign, "offset 0: the header's lines are not a catalog's"},
      {"bytes after the last record", CatalogBytes(2, alpha + beta) + "\x01\x02",
       "record 3 at offset"},
  };
  dir.Write("one.csv", "title\nNew\n");
  const std::string file = dir.File("D.QLX");
  for (const auto& c : cases) {
    dir.Write("D.QLX", c.bytes);
    const ToolRun checked = Qlzcat({"check", file});
    EXPECT_EQ(checked.status, 1) << c.name;
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"compact", file},
          {"import", dir.File("one.csv"), file},
          {"keywords", "--rename", "maze", "labyrinth", file},
          {"keywords", "--merge", "maze", "arcade", file}}) {
      const ToolRun run = Qlzcat(args);
      EXPECT_EQ(run.status, 1) << c.name << ", " << args[0];
      // Compared from the start of the message only, because the row on extra bytes gives no more
      // than the beginning of its text.
      EXPECT_EQ(run.err.rfind("qlzcat: " + file + ": " + c.problem, 0), 0u)
          << c.name << ", " << args[0] << ": " << run.err;
      // Takes 20 characters from within the reason, past the names of program and file, and looks
      // for them in check's output, whose lines begin with the file and not with "qlzcat: ".
      EXPECT_NE(checked.err.find(run.err.substr(9 + file.size() + 2, 20)), std::string::npos)
          << "check names it too: " << checked.err;
      EXPECT_EQ(dir.Read("D.QLX"), c.bytes) << c.name << ", " << args[0];
      std::vector<std::string> names;
      posix.ListFiles(dir.Dir(), names);
      // The catalog and one.csv; a journal or temporary file would be a third.
      EXPECT_EQ(names.size(), 2u) << c.name << ", " << args[0];
    }
  }
}

// A catalog that cannot be written: writing commands say so and why, write nothing and
// leave nothing beside it.
TEST_F(QlzcatTest, WritingCommandsRefuseAWriteProtectedCatalog) {
  MakeCatalog("RO.QLX", KeywordFixture());
  dir.Write("one.csv", "title\nNew\n");
  const std::string before = dir.Read("RO.QLX");
  const std::string file = dir.File("RO.QLX");
  const struct {
    std::vector<std::string> args;
    // The import makes one other Open call before it, so the fault has to wait for the second.
    int open;  // the Open call that asks for writing
  } commands[] = {
      {{"compact", file}, 1},
      {{"keywords", "--rename", "maze", "labyrinth", file}, 1},
      {{"keywords", "--merge", "maze", "arcade", file}, 1},
      {{"import", dir.File("one.csv"), file}, 2},
  };
  for (const auto& [cause, text] : {std::pair{io::AccessDenied, "no permission to write it"},
                                    std::pair{io::WriteProtected, "read-only file system"}}) {
    for (const auto& c : commands) {
      // The error is injected rather than made with file permissions, which would not stop a test
      // run by the superuser.
      files.FailNth(FaultOp::Open, c.open, cause);
      const ToolRun run = Qlzcat(c.args);
      files.ClearAll();
      EXPECT_EQ(run.status, 1) << c.args[0] << " " << text;
      EXPECT_EQ(run.err, "qlzcat: " + file + ": the catalog is write-protected (" + text + ")\n")
          << c.args[0];
      // The refusal has to come before the first write, not be followed by a repair.
      EXPECT_EQ(dir.Read("RO.QLX"), before);
      std::vector<std::string> names;
      posix.ListFiles(dir.Dir(), names);
      EXPECT_EQ(names.size(), 2u) << c.args[0];
    }
  }
}

// Bad invocations, each with its status and the start of its message; and "-" for the
// standard streams.
TEST_F(QlzcatTest, BadInvocationsSayWhatIsWrongAndStandardStreamsWork) {
  MakeCatalog("S.QLX", {Entry("Alpha", "maze", "QLZ #2")});
  std::filesystem::create_directory(dir.File("folder"));
  ASSERT_EQ(::mkfifo(dir.File("pipe.csv").c_str(), 0644), 0);
  const std::string s = dir.File("S.QLX");
  // Status 2 is for a command line that cannot be understood, 1 for a proper one whose file is of
  // the wrong kind. The texts are beginnings, since some messages go on with details such as the
  // list of formats.
  const struct {
    std::vector<std::string> args;
    int status;
    std::string err;  // the first line
  } cases[] = {
      {{}, 2, "qlzcat: a command is required"},
      {{"frobnicate"}, 2, "qlzcat: 'frobnicate' is not a qlzcat command"},
      {{"help", "frobnicate"}, 2, "qlzcat: help: 'frobnicate' is not a qlzcat command"},
      {{"--bogus"}, 2, "qlzcat: unknown option '--bogus'"},
      {{"export", "-f", "json", s}, 2, "qlzcat: export: unknown option '-f'"},
      {{"export", "--format", "xml", s}, 2, "qlzcat: export: --format: xml not in"},
      {{"check"}, 2, "qlzcat: check: FILE is required"},
      {{"export", s, "extra"}, 2, "qlzcat: export: unexpected argument 'extra'"},
      {{"check", dir.File("folder")},
       1,
       "qlzcat: " + dir.File("folder") + ": is a directory, not a catalog file"},
      {{"import", dir.File("pipe.csv"), s},
       1,
       "qlzcat: " + dir.File("pipe.csv") + ": is a named pipe (FIFO)"},
      {{"export", "-o", dir.File("folder"), s},
       1,
       "qlzcat: " + dir.File("folder") + ": is a directory"},
  };
  for (const auto& c : cases) {
    const ToolRun run = Qlzcat(c.args);
    std::string shown;
    for (const std::string& a : c.args) shown += a + " ";
    EXPECT_EQ(run.status, c.status) << shown;
    // Cuts out the first line and asks whether it begins with the expected text; usage hints on
    // further lines are left open.
    EXPECT_EQ(run.err.substr(0, run.err.find('\n')).rfind(c.err, 0), 0u) << shown << run.err;
    EXPECT_TRUE(run.out.empty()) << shown;
  }
  // help and --help give the usage of the program or of a command.
  EXPECT_EQ(Qlzcat({"help"}).out, Qlzcat({"--help"}).out);
  const ToolRun help = Qlzcat({"help", "export"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("Usage: qlzcat export [OPTIONS] FILE"), std::string::npos) << help.out;
  EXPECT_EQ(help.out, Qlzcat({"export", "--help"}).out);

  // "-": the rows of standard input, to standard output; a new name without an extension
  // gets ".QLX".
  const std::string csv = Qlzcat({"export", s}).out;
  // The exported text is fed back as standard input, and the catalog made from it is exported
  // again two lines below. Equal texts show that both directions work through the streams.
  const ToolRun in = QlzcatOn(files, {"import", "-", dir.File("NEW")}, csv);
  EXPECT_EQ(in.status, 0) << in.err;
  EXPECT_EQ(in.out, dir.File("NEW") + ".QLX: 1 entry imported\n");
  EXPECT_EQ(Qlzcat({"export", "-o", "-", dir.File("NEW.QLX")}).out, csv);
  const ToolRun bad = QlzcatOn(files, {"import", "-", s}, "title\n" + std::string(70, 'x') + "\n");
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.err.rfind("(standard input): line 2", 0), 0u) << bad.err;
  // -o makes a new file, and replaces one only with --force.
  EXPECT_EQ(Qlzcat({"export", "-o", dir.File("out.csv"), s}).status, 0);
  EXPECT_EQ(dir.Read("out.csv"), csv);
  // Other contents than an export would give, so it can be seen whether the refused command left
  // the file alone and whether the forced one replaced it.
  dir.Write("out.csv", "keep");
  const ToolRun exists = Qlzcat({"export", "-o", dir.File("out.csv"), s});
  EXPECT_EQ(exists.status, 1);
  EXPECT_EQ(exists.err,
            "qlzcat: " + dir.File("out.csv") + ": exists already (--force replaces it)\n");
  EXPECT_EQ(dir.Read("out.csv"), "keep");
  EXPECT_EQ(Qlzcat({"export", "--force", "-o", dir.File("out.csv"), s}).status, 0);
  EXPECT_EQ(dir.Read("out.csv"), csv);
}

// The file names in these rows do not exist. A usage error has to be noticed before any file is
// looked for, or the status would be 1.
TEST_F(QlzcatTest, UsageErrorsAreStatusTwoAndHelpIsZero) {
  const struct {
    std::vector<std::string> args;
    int status;
    // Text that standard output must contain. The empty one is found in any output, so it asks
    // nothing of the rows that have it.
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
    // An error in usage must be explained on standard error, whatever its wording.
    if (c.status == 2) {
      EXPECT_FALSE(run.err.empty()) << shown;
    }
  }
  // Commands given a file that is not there: a finding, named.
  const ToolRun missing = Qlzcat({"export", dir.File("NONE.QLX")});
  // The command line is in order here, so a missing file gives 1 and not 2.
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find(dir.File("NONE.QLX") + ": cannot be read: no such file"),
            std::string::npos)
      << missing.err;
}

}  // namespace
}  // namespace qlz

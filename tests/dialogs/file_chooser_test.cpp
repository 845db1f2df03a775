#include "dialogs/file_chooser.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "dialogs/command_rig.h"

namespace qlz::testing {
namespace {

std::string HeaderText(const std::string& comment) {
  return std::string(HeaderMagic) + "\r\n" + std::string(ProgramLine) + "\r\n" + comment +
         "\r\n\x1A";
}

class ChooserTest : public ::testing::Test {
 protected:
  // A catalog file of the scratch directory whose comment tells it apart.
  void Catalog(const std::string& name, const std::string& comment = "") {
    rig.WriteCatalog(name, 0, "", comment.empty() ? "about " + name : comment);
  }
  bool Choose(CatalogPath& location, const char* caption = "LOAD") {
    return ChooseCatalogFile(rig.files, rig.ui, location, caption);
  }
  CatalogPath Start() {
    CatalogPath p;
    p.Dir = rig.dir.Dir();
    return p;
  }
  std::string Row(int row) const { return rig.terminal.RowText(row); }

  CommandRig rig;
};

TEST_F(ChooserTest, ScanKeepsOnlyCatalogFilesSortedByName) {
  Catalog("Z.QLX");
  Catalog("A.QLX", "first comment");
  Catalog("b.qlx");  // extension in any case, kept as spelled
  Catalog("EIGHTCHR.QLX");
  Catalog("NINECHARS.QLX");  // its cut name would name another file
  Catalog("NOTCAT.TXT");
  Catalog(".QLX");
  rig.dir.Write("OLDVER.QLX",
                std::string(HeaderMagic) + "\r\nQLZ Indexer   Version 0m2.00\r\nx\r\n");
  rig.dir.Write("MAGIC.QLX", std::string(HeaderMagic) + "\r\n");
  rig.dir.Write("EMPTY.QLX", "");
  rig.dir.Write("LOWER.QLX", "qlz (c)brindlex, inc.\r\n" + std::string(ProgramLine) + "\r\n");
  rig.dir.Write("LF.QLX", std::string(HeaderMagic) + "\n" + std::string(ProgramLine) + "\nlf");
  std::filesystem::create_directory(rig.dir.File("SUB.QLX"));
  // The store's own files beside a catalog: its journal, and a catalog being created.
  Catalog("Z.QLX-journal");
  Catalog("N.QLX-new");

  ChooserList list;
  ASSERT_EQ(ScanCatalogFiles(rig.files, rig.dir.Dir(), list), io::Ok);
  const char* expected[][3] = {{"A", ".QLX", "first comment"},
                               {"EIGHTCHR", ".QLX", "about EIGHTCHR.QLX"},
                               {"LF", ".QLX", "lf"},
                               {"Z", ".QLX", "about Z.QLX"},
                               {"b", ".qlx", "about b.qlx"}};
  ASSERT_EQ(list.Count, 5);
  for (int i = 1; i <= list.Count; ++i) {
    EXPECT_EQ(list.Entries[i].Name.View(), expected[i - 1][0]) << i;
    EXPECT_EQ(list.Entries[i].Ext.View(), expected[i - 1][1]) << i;
    EXPECT_EQ(list.Entries[i].Comment.View(), expected[i - 1][2]) << i;
  }
}

// A name of 8 characters is listed whatever its bytes; one of 9 is not.
TEST_F(ChooserTest, NamesCountCharactersNotBytes) {
  Catalog("ABCDEFG\xC3\x89.QLX");   // ABCDEFGÉ: 9 bytes
  Catalog("ABCDEFGH\xC3\x89.QLX");  // 9 characters
  CatalogPath location = Start();
  rig.Keys({keys::Enter});
  ASSERT_TRUE(Choose(location));
  EXPECT_EQ(location.Name.View(), "ABCDEFG\xC3\x89");
  EXPECT_EQ(location.Comment.View(), "about ABCDEFG\xC3\x89.QLX");
  // The screen shows it in code page 437, with its extension right after the 8 cells.
  EXPECT_NE(rig.terminal.Seen().back().find("ABCDEFG\x90.QLX"), std::string::npos)
      << rig.terminal.Seen().back();
  ChooserList list;
  ASSERT_EQ(ScanCatalogFiles(rig.files, rig.dir.Dir(), list), io::Ok);
  EXPECT_EQ(list.Count, 1);
}

TEST_F(ChooserTest, ScanStopsAtOneHundredAndReportsMissingDirectory) {
  for (int i = 0; i <= 100; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "F%03d.QLX", i);
    rig.dir.Write(name, HeaderText(""));
  }
  ChooserList list;
  ASSERT_EQ(ScanCatalogFiles(rig.files, rig.dir.Dir(), list), io::Ok);
  ASSERT_EQ(list.Count, 100);
  EXPECT_EQ(list.Entries[1].Name.View(), "F000");
  EXPECT_EQ(list.Entries[100].Name.View(), "F099");

  EXPECT_NE(ScanCatalogFiles(rig.files, rig.dir.File("missing/"), list), io::Ok);
  EXPECT_EQ(list.Count, 0);
}

TEST_F(ChooserTest, HeaderCommentIsTheThirdLineCut) {
  const std::string long_comment(90, 'c');
  rig.dir.Write("LONG.QLX", HeaderText(long_comment));
  ShortString comment(kHeaderLineLength);
  ASSERT_TRUE(ReadCatalogHeaderLines(rig.files, rig.dir.File("LONG.QLX"), comment));
  EXPECT_EQ(comment.View(), std::string(80, 'c'));
  // Two lines only: the comment is empty.
  rig.dir.Write("TWO.QLX", std::string(HeaderMagic) + "\r\n" + std::string(ProgramLine));
  ASSERT_TRUE(ReadCatalogHeaderLines(rig.files, rig.dir.File("TWO.QLX"), comment));
  EXPECT_EQ(comment.View(), "");
  // A failing read leaves the file out.
  rig.files.FailNth(FaultOp::Read, 1, io::ReadFault);
  EXPECT_FALSE(ReadCatalogHeaderLines(rig.files, rig.dir.File("LONG.QLX"), comment));
}

TEST_F(ChooserTest, NormalizedPathEndsWithSeparatorAndFitsTheLine) {
  const std::string cwd = rig.files.CurrentDirectory();
  const std::string seg(30, 's');
  std::string e30, e32;
  for (int i = 0; i < 30; ++i) e30 += "\xC3\xA9";
  e32 = e30 + "\xC3\xA9\xC3\xA9";
  const struct {
    std::string typed;
    std::string expected;
  } cases[] = {
      {".", cwd},
      {"/data/cat", "/data/cat/"},
      {"/data/../x/", "/x/"},
      // 65 fits; 66 and more go back to the last separator.
      {"/" + seg + "/" + std::string(32, 't') + "/", "/" + seg + "/" + std::string(32, 't') + "/"},
      {"/" + seg + "/" + seg + "/abcd", "/" + seg + "/" + seg + "/"},
      {"/" + seg + "/" + seg + "/abcde", "/" + seg + "/" + seg + "/"},
      {"/" + std::string(80, 'a'), "/"},
      // The limits count characters: é takes two bytes.
      {"/" + e30 + "/" + e32 + "/", "/" + e30 + "/" + e32 + "/"},
      {"/" + e30 + "/" + e30 + "/abcd", "/" + e30 + "/" + e30 + "/"},
      {"/" + e30 + "/" + e30 + "/" + e30, "/" + e30 + "/" + e30 + "/"},
  };
  for (const auto& c : cases) {
    ShortString path(c.typed, HostCapacity(kChooserPathCapacity));
    NormalizeChooserPath(rig.files, path);
    EXPECT_EQ(path.View(), c.expected) << "typed: " << c.typed;
    EXPECT_LE(HostTextLength(path.View()), static_cast<std::size_t>(kChooserPathShown));
  }
}

TEST_F(ChooserTest, EmptyListSendsFocusToThePathLine) {
  CatalogPath location = Start();
  location.Name = "KEEP";
  rig.Keys({keys::Esc});
  EXPECT_FALSE(Choose(location));
  EXPECT_NE(Row(18).find("There are no QLZ INDEXER files"), std::string::npos) << Row(18);
  EXPECT_NE(Row(24).find("Type a drive and path specifier"), std::string::npos) << Row(24);
  EXPECT_EQ(location.Name.View(), "KEEP");
  EXPECT_EQ(rig.terminal.CursorRow(), 14);
}

TEST_F(ChooserTest, MissingDirectoryShowsTheNotice) {
  CatalogPath location;
  location.Dir = rig.dir.File("gone/");
  rig.Keys({keys::Esc});
  EXPECT_FALSE(Choose(location));
  EXPECT_EQ(Row(17).substr(20, 37), "The file directory you specified does");
  EXPECT_EQ(Row(20).substr(20, 36), "Please correct the drive/path entry.");
}

TEST_F(ChooserTest, UpOnFirstEntryGoesToThePathLineDownDoesNot) {
  Catalog("A.QLX");
  Catalog("B.QLX");
  {
    CatalogPath location = Start();
    rig.Keys({keys::Up, keys::Esc});
    EXPECT_FALSE(Choose(location));
    EXPECT_NE(Row(24).find("Type a drive and path specifier"), std::string::npos) << Row(24);
  }
  {
    // Up in the path line does nothing (else Down would move the bar to B); Down goes
    // back to the list on the entry it left.
    CatalogPath location = Start();
    rig.Keys({keys::Up, keys::Up, keys::Down, keys::Enter});
    EXPECT_TRUE(Choose(location));
    EXPECT_EQ(location.Name.View(), "A");
  }
  {
    // Down on the last entry stays there: Enter takes B.
    CatalogPath location = Start();
    rig.Keys({keys::Down, keys::Down, keys::Down, keys::Enter});
    EXPECT_TRUE(Choose(location));
    EXPECT_EQ(location.Name.View(), "B");
  }
}

TEST_F(ChooserTest, EndTwiceWithSevenFilesShowsEntriesThreeToSeven) {
  for (const char* n : {"A", "B", "C", "D", "E", "F", "G"}) Catalog(std::string(n) + ".QLX");
  CatalogPath location = Start();
  rig.Keys({keys::End, keys::End, keys::Enter});
  ASSERT_TRUE(Choose(location));
  EXPECT_EQ(location.Name.View(), "G");
  EXPECT_EQ(location.Comment.View(), "about G.QLX");
  EXPECT_EQ(location.Ext.View(), ".QLX");
  EXPECT_EQ(location.Dir.View(), rig.dir.Dir());
  for (int row = 17; row <= 21; ++row) {
    EXPECT_EQ(Row(row)[4], static_cast<char>('C' + row - 17)) << Row(row);
  }
  EXPECT_EQ(Row(17).substr(19, 11), "about C.QLX");
  EXPECT_EQ(Row(16).substr(3, 10), "\xB4\x18 MORE \x18\xC3");
  EXPECT_EQ(Row(22).substr(3, 10), std::string(10, '\xC4'));
  EXPECT_EQ(rig.terminal.CursorRow(), 21);
}

TEST_F(ChooserTest, ScrollingKeepsMarkersAndHighlightInStep) {
  for (int i = 0; i < 12; ++i) Catalog(std::string(1, static_cast<char>('A' + i)) + ".QLX");
  const struct {
    std::initializer_list<KeyCode> keys;
    const char* chosen;
    char first_shown;
    bool top_marker;
    bool bottom_marker;
  } cases[] = {
      {{keys::Enter}, "A", 'A', false, true},
      // Down past the last row scrolls one line.
      {{keys::Down, keys::Down, keys::Down, keys::Down, keys::Down, keys::Enter},
       "F",
       'B',
       true,
       true},
      {{keys::PgDn, keys::Enter}, "F", 'F', true, true},
      // Near the end PgDn shows the last five and takes the last entry.
      {{keys::PgDn, keys::PgDn, keys::Enter}, "L", 'H', true, false},
      {{keys::PgDn, keys::PgDn, keys::PgUp, keys::Enter}, "G", 'C', true, true},
      {{keys::PgDn, keys::Down, keys::PgUp, keys::Enter}, "B", 'A', false, true},
      // Home goes to the first shown row, then to the first entry.
      {{keys::PgDn, keys::Down, keys::Home, keys::Enter}, "F", 'F', true, true},
      {{keys::PgDn, keys::Down, keys::Home, keys::Home, keys::Enter}, "A", 'A', false, true},
      // Up on the first row of a scrolled list scrolls back.
      {{keys::PgDn, keys::Up, keys::Enter}, "E", 'E', true, true},
      {{keys::End, keys::End, keys::Up, keys::Up, keys::Up, keys::Up, keys::Up, keys::Enter},
       "G",
       'G',
       true,
       true},
      // The keypad digits with NumLock are no movement keys here.
      {{keys::PadDown, keys::PadEnd, keys::PadHome, keys::Down, keys::PadUp, keys::Enter},
       "B",
       'A',
       false,
       true},
  };
  for (const auto& c : cases) {
    CatalogPath location = Start();
    rig.Keys(c.keys);
    ASSERT_TRUE(Choose(location));
    EXPECT_EQ(location.Name.View(), c.chosen);
    EXPECT_EQ(Row(17)[4], c.first_shown) << c.chosen;
    EXPECT_EQ(Row(16)[4] == '\x18', c.top_marker) << c.chosen;
    EXPECT_EQ(Row(22)[4] == '\x19', c.bottom_marker) << c.chosen;
    // The highlighted row shows the chosen name.
    EXPECT_EQ(Row(rig.terminal.CursorRow())[4], c.chosen[0]) << c.chosen;
  }
}

TEST_F(ChooserTest, HighlightUsesTheChooserColours) {
  Catalog("A.QLX");
  Catalog("B.QLX");
  CatalogPath location = Start();
  rig.Keys({keys::Down, keys::Esc});
  EXPECT_FALSE(Choose(location));
  // The screen was presented as the Esc was read, with the bar on row 18.
  const ColorScheme& c = rig.ui.colors;
  ASSERT_NE(c.ChooserColors[3], c.ChooserColors[4]);
  for (const int col : {4, 17, 19, 76}) {
    EXPECT_EQ(rig.terminal.CellAt(18, col).attr, c.ChooserColors[4]) << col;
    EXPECT_EQ(rig.terminal.CellAt(17, col).attr, c.ChooserColors[3]) << col;
  }
  EXPECT_EQ(rig.terminal.CellAt(18, 5).ch, 'B');
  EXPECT_EQ(rig.terminal.CursorRow(), 18);
}

TEST_F(ChooserTest, TypedPathIsListedAndChosenFrom) {
  std::filesystem::create_directory(rig.dir.File("sub"));
  rig.dir.Write("sub/INNER.QLX", HeaderText("inside"));
  CatalogPath location = Start();
  location.Comment = "old";
  // The empty list puts the cursor on the path line; replace its text.
  rig.Keys({keys::Home, keys::CtrlEnd});
  rig.Type(rig.dir.Dir() + "sub/../sub");
  rig.Keys({keys::Enter, keys::Enter});
  ASSERT_TRUE(Choose(location, "MERGE"));
  EXPECT_EQ(location.Dir.View(), rig.dir.Dir() + "sub/");
  EXPECT_EQ(location.Name.View(), "INNER");
  EXPECT_EQ(location.Comment.View(), "inside");
  // Names are case-sensitive: the typed path keeps its lower case.
  EXPECT_NE(Row(14).find(rig.dir.Dir() + "sub/"), std::string::npos) << Row(14);
  EXPECT_NE(Row(12).find("\xB4 MERGE an existing file \xC3"), std::string::npos) << Row(12);
  EXPECT_TRUE(rig.terminal.Showed("to MERGE it."));
}

TEST_F(ChooserTest, EscAfterTabLeavesTheLocationAlone) {
  Catalog("A.QLX");
  CatalogPath location = Start();
  location.Name = "OLD";
  location.Ext = ".QLX";
  location.Comment = "kept";
  rig.Keys({keys::Tab, keys::Esc});
  EXPECT_FALSE(Choose(location));
  EXPECT_EQ(location.Name.View(), "OLD");
  EXPECT_EQ(location.Comment.View(), "kept");
}

TEST_F(ChooserTest, LongCaptionIsCut) {
  Catalog("A.QLX");
  CatalogPath location = Start();
  rig.Keys({keys::Esc});
  Choose(location, "LOADING");
  EXPECT_EQ(Row(12).substr(5, 26), "\xB4 LOADI an existing file \xC3");
}

}  // namespace
}  // namespace qlz::testing

#include "shell/statistics_screen.h"

#include <gtest/gtest.h>

#include <string>

#include "dialogs/command_rig.h"

namespace qlz::testing {
namespace {

class StatisticsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rig.files.SetSpace({1000000, 500000});
    rig.files.SetMountPoint("/data");
  }
  // A 10,240-byte file: 15 entries of 600 bytes and one free record of 1,120.
  void ExampleCatalog() {
    std::string records;
    for (int i = 0; i < 15; ++i) records += EntryBytes(SizedEntry(600));
    records += FreeRecord(1120);
    rig.WriteCatalog("STATS.QLX", 16, records, "the comment");
    ASSERT_EQ(rig.Open("STATS.QLX"), StoreOk);
    rig.session->path.Comment = "the comment";
  }
  // Figures from column 29 of a row, as shown at the last key read.
  std::string Figure(int row, int length) const { return rig.terminal.RowText(row, 29, length); }
  void Run() { StatisticsScreen(rig.Context()); }

  CommandRig rig;
  int& bar_choice = rig.choices.statistics_bar;
};

TEST_F(StatisticsTest, ExampleFigures) {
  ExampleCatalog();
  rig.Keys({keys::Esc});
  Run();
  EXPECT_EQ(Figure(9, 38), "1,000,000 total bytes on Drive /data: ");
  EXPECT_EQ(Figure(10, 34), "  500,000 bytes remaining on disk ");
  EXPECT_EQ(Figure(13, 19), "15 catalog entries ");
  EXPECT_EQ(Figure(15, 22), "10,240 bytes occupied ");
  EXPECT_EQ(Figure(16, 20), " 9,120 bytes  (89%) ");
  EXPECT_EQ(Figure(17, 20), " 1,120 bytes  (11%) ");
  EXPECT_EQ(Figure(7, 11), "the comment");
  const std::string path = rig.dir.Dir() + "STATS.QLX";
  EXPECT_EQ(Figure(5, static_cast<int>(path.size())), path);
  EXPECT_NE(rig.terminal.RowText(25).find("Press F1 for Help."), std::string::npos);
}

TEST_F(StatisticsTest, EmptyCatalog) {
  rig.WriteCatalog("EMPTY.QLX", 0, "");
  ASSERT_EQ(rig.Open("EMPTY.QLX"), StoreOk);
  rig.Keys({keys::Esc});
  Run();
  EXPECT_EQ(Figure(13, 17), "0 catalog entries");
  EXPECT_EQ(Figure(15, 19), "120 bytes occupied ");
  EXPECT_EQ(Figure(16, 18), "120 bytes  (100%) ");
  EXPECT_EQ(Figure(17, 16), "  0 bytes  (0%) ");
}

TEST_F(StatisticsTest, DriveAndSizeFailures) {
  ExampleCatalog();
  const struct {
    DriveSpace space;
    bool size_fails;
    const char* row9;
    const char* row10;
    const char* row15;
    const char* row16;
  } cases[] = {
      {{0, 0},
       false,
       "(could not determine disk size)",
       nullptr,
       "10,240 bytes occupied",
       " 9,120 bytes  (89%)"},
      {{-1, -1},
       false,
       "(could not determine disk size)",
       nullptr,
       "10,240 bytes occupied",
       " 9,120 bytes  (89%)"},
      {{5000, 0},
       false,
       "5,000 total bytes on Drive /data:",
       "Disk is full!",
       "10,240 bytes occupied",
       " 9,120 bytes  (89%)"},
      // Beyond 32 bits.
      {{8000000000000, 7000000000},
       false,
       "8,000,000,000,000 total bytes on Drive /data:",
       "    7,000,000,000 bytes remaining on disk",
       "10,240 bytes occupied",
       " 9,120 bytes  (89%)"},
      {{1000, 10},
       true,
       "1,000 total bytes on Drive /data:",
       "   10 bytes remaining on disk",
       "Disk Error reading size",
       "9,120 bytes "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row9);
    rig.files.SetSpace(c.space);
    if (c.size_fails) rig.files.FailNth(FaultOp::Size, 1, io::OtherError);
    rig.Keys({keys::Esc});
    Run();
    const std::string row9 = c.row9;
    EXPECT_EQ(Figure(9, static_cast<int>(row9.size())), row9);
    if (c.row10) {
      EXPECT_EQ(Figure(10, static_cast<int>(std::string(c.row10).size())), c.row10);
    }
    EXPECT_EQ(Figure(15, static_cast<int>(std::string(c.row15).size())), c.row15);
    EXPECT_EQ(Figure(16, static_cast<int>(std::string(c.row16).size())), c.row16);
  }
  // Without a size there are no percentages at all.
  EXPECT_EQ(Figure(17, 14), "1,120 bytes   ");
}

TEST_F(StatisticsTest, LongMountPointIsCutToTheRow) {
  ExampleCatalog();
  rig.files.SetMountPoint("/" + std::string(60, 'm'));
  rig.Keys({keys::Esc});
  Run();
  // The figures end at column 77, inside the panel's frame.
  const std::string row9 = rig.terminal.RowText(9, 29, 49);
  EXPECT_EQ(row9.substr(0, 31), "1,000,000 total bytes on Drive ");
  EXPECT_EQ(row9[48], ':');
  EXPECT_EQ(rig.terminal.CellAt(9, 78).ch, rig.terminal.CellAt(4, 78).ch);  // the frame
}

TEST_F(StatisticsTest, LongPathIsSplitAfterALastSeparator) {
  const std::string d49 = "/" + std::string(47, 'a') + "/";  // 49 characters
  const struct {
    std::string path;
    std::string line1;
    std::string line2;
  } cases[] = {
      {d49 + "X", d49 + "X", ""},  // exactly 50: one line
      {d49 + "XY", d49 + "+", "XY"},
      {"/ab/" + std::string(60, 'c'), "/ab/+", std::string(60, 'c')},
      {std::string(51, 'n'), "+", std::string(51, 'n')},
      {"/" + std::string(49, 'p') + "/Q", "/+", std::string(49, 'p') + "/Q"},
  };
  for (const auto& c : cases) {
    std::string line1, line2;
    SplitStatisticsPath(c.path, line1, line2);
    EXPECT_EQ(line1, c.line1) << c.path;
    EXPECT_EQ(line2, c.line2) << c.path;
  }
}

TEST_F(StatisticsTest, PercentagesRoundHalfUp) {
  EXPECT_EQ(PercentText(1, 8), "  (13%)");  // 12.5
  EXPECT_EQ(PercentText(1, 3), "  (33%)");
  EXPECT_EQ(PercentText(5, 0), "");
  EXPECT_EQ(PercentText(0, 10), "  (0%)");
}

TEST_F(StatisticsTest, SaveWritesOnlyAChangedComment) {
  ExampleCatalog();
  const std::string before = rig.dir.Read("STATS.QLX");
  const int writes = rig.files.Calls(FaultOp::Write);

  // Unchanged comment: F4 closes without writing.
  rig.Keys({keys::F4});
  Run();
  EXPECT_EQ(rig.files.Calls(FaultOp::Write), writes);
  EXPECT_FALSE(rig.session->HeaderDirty);

  // Edited, then Cancel from the bar: nothing is stored.
  rig.Keys({keys::End});
  rig.Type(" changed");
  rig.Keys({keys::Tab, keys::Right, keys::Enter});
  Run();
  EXPECT_EQ(bar_choice, 3);
  EXPECT_EQ(rig.session->path.Comment.View(), "the comment");
  EXPECT_EQ(rig.files.Calls(FaultOp::Write), writes);

  // Edited, Enter to the bar (which reopens on Cancel), Left to Save, Enter.
  rig.Keys({keys::End});
  rig.Type(" changed");
  rig.Keys({keys::Enter, keys::Left, keys::Enter});
  Run();
  EXPECT_EQ(bar_choice, 2);
  EXPECT_EQ(rig.session->path.Comment.View(), "the comment changed");
  const std::string after = rig.dir.Read("STATS.QLX");
  const CatalogHeader header = BuildCatalogHeader(ProgramLine, "the comment changed");
  EXPECT_EQ(after.substr(0, 118), std::string(header.begin(), header.end()));
  EXPECT_EQ(after.substr(118), before.substr(118));

  // A save that fails without a retry prompt (the journal cannot be written; the disk is
  // full) leaves the file and the comment in memory as they were, and says so.
  for (const IoResult failure : {io::AccessDenied, io::DiskFull}) {
    SCOPED_TRACE(failure);
    const std::size_t seen = rig.terminal.Seen().size();
    rig.Keys({keys::End});
    rig.Type(" again");
    rig.Keys({keys::F4, keys::Space});
    rig.files.FailNth(FaultOp::Write, 1, failure);
    Run();
    rig.files.ClearAll();
    EXPECT_EQ(rig.dir.Read("STATS.QLX"), after);
    EXPECT_EQ(rig.session->path.Comment.View(), "the comment changed");
    EXPECT_GE(rig.terminal.FirstShowing("The comment could not be written to disk.",
                                        static_cast<int>(seen) - 1),
              0);
  }
}

TEST_F(StatisticsTest, ArrowsAndTabMoveBetweenCommentAndBar) {
  ExampleCatalog();
  // Down to the bar, Up back to the comment, Tab to the bar, Tab back, Shift-Tab to the
  // bar, then Enter on Help (the viewer is left with Esc) and Esc.
  rig.Keys({keys::Down, keys::Up, keys::Tab, keys::Tab, keys::ShiftTab, keys::Left, keys::Enter,
            keys::Esc, keys::Esc});
  Run();
  EXPECT_EQ(bar_choice, 1);
  EXPECT_EQ(rig.terminal.PendingKeys(), 0u);
  EXPECT_TRUE(rig.terminal.Showed("Type a descriptive comment about this catalog file."));
  EXPECT_TRUE(rig.terminal.Showed("to highlight an action and then press Enter."));
}

}  // namespace
}  // namespace qlz::testing

#include "shell/main_menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen/screen_library.h"
#include "screen/text_screen.h"
#include "shell_test_support.h"
#include "widgets/screen_stack.h"
#include "widgets/ui.h"

namespace qlz {
namespace {

using testing::RecordingTerminal;
using testing::Snapshot;

// Top-left cells of the nine menu buttons, column by column.
constexpr int kItemRow[10] = {0, 12, 16, 20, 12, 16, 20, 12, 16, 20};
constexpr int kItemCol[10] = {0, 3, 3, 3, 29, 29, 29, 55, 55, 55};

class MainMenuTest : public ::testing::Test {
 protected:
  MainMenuTest() = default;

  void SetUp() override {
    ASSERT_EQ(library_.OpenScreenLibrary(testing::BuildDirectory() + "VUZODUZA.TSL",
                                         [] { FAIL() << "screen library read failed"; }),
              0);
    library_.LoadColorScheme(ui_.colors);
    commands_.catalog_open = [this] { return catalog_open_; };
    commands_.create_catalog = [this] { ran_.push_back(1); };
    commands_.load_catalog = [this] { ran_.push_back(2); };
    commands_.merge_catalog = [this] { ran_.push_back(3); };
    commands_.add_entries = [this] { ran_.push_back(4); };
    commands_.browse_search = [this] { ran_.push_back(5); };
    commands_.statistics = [this] { ran_.push_back(6); };
  }

  // The buttons drawn highlighted in a snapshot.
  std::vector<int> Highlighted(const Snapshot& shot) const {
    std::vector<int> items;
    for (int i = 1; i <= 9; ++i) {
      if (shot.At(kItemRow[i] + 1, kItemCol[i] + 2).attr == ui_.colors.Colors[1])
        items.push_back(i);
    }
    return items;
  }

  // The one highlighted button, checked against the cursor, which sits on its letter.
  int Current(const Snapshot& shot) const {
    const std::vector<int> items = Highlighted(shot);
    if (items.size() != 1) {
      ADD_FAILURE() << items.size() << " buttons highlighted";
      return 0;
    }
    const int item = items[0];
    EXPECT_EQ(shot.cursor_row, kItemRow[item] + 1);
    EXPECT_EQ(shot.cursor_col, kItemCol[item] + 2);
    return item;
  }

  void Run() { MainMenu(ui_, commands_); }

  RecordingTerminal terminal_;
  PosixFileSystem files_;
  ScreenStack stack_{terminal_, files_};
  TextScreen& screen_ = stack_.screen;
  ScreenLibrary& library_ = stack_.library;
  Ui& ui_ = stack_.ui;
  MainMenuCommands commands_;
  bool catalog_open_ = false;
  std::vector<int> ran_;
};

TEST_F(MainMenuTest, HotLettersMoveTheHighlightWithoutRunningAnything) {
  struct Case {
    const char* letters;
    std::vector<int> items;  // highlighted before each letter, and after the last
  };
  const Case cases[] = {
      {"AAAA", {1, 4, 6, 8, 4}}, {"aaa", {1, 4, 6, 8}}, {"LLL", {1, 2, 9, 2}},
      {"MBH", {1, 3, 5, 7}},     {"Z", {1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.letters);
    terminal_.snapshots.clear();
    terminal_.TypeText(c.letters);
    terminal_.PressKeys({keys::Esc});
    terminal_.TypeText("Y");
    Run();
    ASSERT_EQ(terminal_.snapshots.size(), c.items.size() + 1);
    for (std::size_t k = 0; k < c.items.size(); ++k) {
      EXPECT_EQ(Current(terminal_.snapshots[k]), c.items[k]) << "step " << k;
    }
    EXPECT_TRUE(ran_.empty());
  }
}

TEST_F(MainMenuTest, ItemsThreeToSixNeedAnOpenCatalog) {
  struct Case {
    int item;
    const char* letters;
  };
  const Case cases[] = {{3, "M"}, {4, "A"}, {5, "B"}, {6, "AA"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    terminal_.snapshots.clear();
    terminal_.TypeText(c.letters);
    terminal_.PressKeys({keys::Enter, keys::Space, keys::Esc});
    terminal_.TypeText("Y");
    const int beeps_before = terminal_.BeepCount();
    Run();
    const std::size_t letters = std::string(c.letters).size();
    ASSERT_EQ(terminal_.snapshots.size(), letters + 4);
    // The refusal waits for a key, after one beep. Both lines are 56 characters (the
    // second ends in four blanks): a box from column 10, 62 wide, with the texts from
    // column 13 and the prompt on row 15.
    const Snapshot& message = terminal_.snapshots[letters + 1];
    EXPECT_EQ(message.RowText(12).substr(9, 62),
              "\xBA  You cannot perform this action until you open a catalog.  \xBA");
    EXPECT_EQ(message.RowText(13).substr(9, 62),
              "\xBA  Please open an existing catalog or create a new one.      \xBA");
    EXPECT_EQ(message.RowText(15).substr(26, 28), "Press any key to continue...");
    EXPECT_EQ(message.At(12, 13).attr, ui_.colors.Colors[11]);
    EXPECT_EQ(message.beeps, beeps_before + 1);
    // Back in the menu on the same item, with nothing run.
    EXPECT_EQ(Current(terminal_.snapshots[letters + 2]), c.item);
    EXPECT_TRUE(ran_.empty());
  }
}

TEST_F(MainMenuTest, EnterRunsTheItemsCommandOnceACatalogIsOpen) {
  catalog_open_ = true;
  struct Case {
    const char* letters;
    int command;
  };
  const Case cases[] = {{"", 1}, {"L", 2}, {"M", 3}, {"A", 4}, {"B", 5}, {"AA", 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    ran_.clear();
    terminal_.TypeText(c.letters);
    terminal_.PressKeys({keys::Enter, keys::Esc});
    terminal_.TypeText("Y");
    Run();
    EXPECT_EQ(ran_, std::vector<int>{c.command});
  }
}

// A full-screen command covers everything; after add entries and browse the menu draws the
// main background (frame and title) again, after create, load and merge only its panel.
TEST_F(MainMenuTest, MainBackgroundAfterFullScreenCommands) {
  catalog_open_ = true;
  MainBackground(ui_);
  std::string title_row;
  for (int col = 1; col <= 80; ++col)
    title_row.push_back(static_cast<char>(screen_.CellAt(5, col).ch));
  auto cover = [this] { screen_.FillRect(1, 1, 25, 80, 0x07, 'Z'); };
  commands_.create_catalog = commands_.load_catalog = commands_.merge_catalog = cover;
  commands_.add_entries = commands_.browse_search = cover;
  const struct {
    const char* letters;
    bool background;
  } cases[] = {{"", false}, {"L", false}, {"M", false}, {"A", true}, {"B", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.letters);
    terminal_.snapshots.clear();
    terminal_.TypeText(c.letters);
    terminal_.PressKeys({keys::Enter, keys::Esc});
    terminal_.TypeText("Y");
    Run();
    const Snapshot& back = terminal_.snapshots[terminal_.snapshots.size() - 2];
    EXPECT_EQ(back.RowText(5) == title_row, c.background);
    EXPECT_EQ(back.RowText(5) == std::string(80, 'Z'), !c.background);
  }
}

TEST_F(MainMenuTest, CommandsThisVersionLacksShowANotice) {
  catalog_open_ = true;
  commands_.add_entries = nullptr;
  terminal_.TypeText("A");
  terminal_.PressKeys({keys::Enter, keys::Space, keys::Esc});
  terminal_.TypeText("Y");
  Run();
  ASSERT_EQ(terminal_.snapshots.size(), 5u);
  EXPECT_NE(terminal_.snapshots[2].RowText(12).find(shell_text::kNotAvailable1), std::string::npos);
  EXPECT_TRUE(ran_.empty());
  // The add-entries action redraws the main background and the panel afterwards.
  EXPECT_EQ(Current(terminal_.snapshots[3]), 4);
}

TEST_F(MainMenuTest, LeavingAsksFirstExceptFromItemNine) {
  // Esc, then N or Esc as the answer, stays on the same item.
  terminal_.PressKeys({keys::Down, keys::Esc});
  terminal_.TypeText("n");
  terminal_.PressKeys({keys::Esc, keys::Esc, keys::Esc});
  terminal_.TypeText("y");
  Run();
  ASSERT_EQ(terminal_.snapshots.size(), 7u);
  const Snapshot& question = terminal_.snapshots[2];
  EXPECT_EQ(question.RowText(12).substr(18, 43), "Are you sure you want to leave QLZ INDEXER?");
  EXPECT_EQ(question.RowText(14).substr(31, 13), "Press Y or N:");
  EXPECT_EQ(question.At(12, 19).attr, ui_.colors.Colors[11]);
  EXPECT_EQ(Current(terminal_.snapshots[3]), 2);
  EXPECT_EQ(Current(terminal_.snapshots[5]), 2);
  EXPECT_EQ(terminal_.PendingKeys(), 0u);

  // Item 9 leaves at once: no further key is read.
  terminal_.snapshots.clear();
  terminal_.TypeText("LL");
  terminal_.PressKeys({keys::Enter});
  Run();
  EXPECT_EQ(terminal_.snapshots.size(), 3u);
  EXPECT_EQ(terminal_.PendingKeys(), 0u);
  EXPECT_TRUE(ran_.empty());
}

TEST_F(MainMenuTest, PanelIsDrawnAgainAfterAnActionButNotAfterHelp) {
  // A mark put on the panel just before the key shows whether the panel was drawn again.
  constexpr int kMarkRow = 18;
  constexpr int kMarkCol = 40;  // inside item 5, away from its first and last column
  struct Case {
    const char* name;
    std::vector<KeyCode> keys;
    bool redrawn;
  };
  const Case cases[] = {
      {"help key", {keys::F1, keys::Esc}, false},
      {"help item", {keys::Enter}, true},
      {"create", {keys::Enter}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    terminal_.snapshots.clear();
    bool marked = false;
    terminal_.before_key = [&](KeyCode key) {
      if (!marked && (key == keys::F1 || key == keys::Enter)) {
        screen_.WriteChars(kMarkRow, kMarkCol, "X");
        marked = true;
      }
    };
    if (std::string(c.name) == "help item") {
      terminal_.TypeText("H");
      terminal_.PressKeys({keys::Enter, keys::Esc, keys::Esc});
    } else {
      for (KeyCode key : c.keys) terminal_.PressKey(key);
      terminal_.PressKey(keys::Esc);
    }
    terminal_.TypeText("Y");
    Run();
    terminal_.before_key = nullptr;
    // The snapshot taken when the menu asked for a key again, just before the Esc that
    // asks to leave.
    const Snapshot& back = terminal_.snapshots[terminal_.snapshots.size() - 2];
    EXPECT_EQ(back.At(kMarkRow, kMarkCol).ch == 'X', !c.redrawn);
  }
}

TEST_F(MainMenuTest, InformationItemShowsTheScreenAndComesBackToItsItem) {
  terminal_.TypeText("AAA");
  terminal_.PressKeys({keys::Enter, keys::Space, keys::Esc});
  terminal_.TypeText("Y");
  Run();
  ASSERT_EQ(terminal_.snapshots.size(), 7u);
  const Snapshot& info = terminal_.snapshots[4];
  EXPECT_NE(info.RowText(10).find("About QLZ INDEXER"), std::string::npos);
  EXPECT_EQ(info.cursor_row, 23);
  EXPECT_EQ(info.cursor_col, 27);
  EXPECT_EQ(Current(terminal_.snapshots[5]), 8);
  EXPECT_TRUE(ran_.empty());
}

TEST_F(MainMenuTest, InformationScreenWaitsWithTheCursorBelowIt) {
  terminal_.PressKey(keys::Space);
  ShowInformation(ui_);
  ASSERT_EQ(terminal_.snapshots.size(), 1u);
  const Snapshot& info = terminal_.snapshots[0];
  EXPECT_EQ(info.cursor_row, 23);
  EXPECT_EQ(info.cursor_col, 27);
  EXPECT_NE(info.RowText(10).find("About QLZ INDEXER"), std::string::npos);
  EXPECT_EQ(info.At(1, 1).ch, 0xDA);  // the main frame
  // Rows 10 and 11 are blank inside the frame afterwards.
  for (int col = 2; col <= 79; ++col) {
    EXPECT_EQ(screen_.CellAt(10, col), (Cell{' ', ui_.colors.Colors[2]})) << col;
    EXPECT_EQ(screen_.CellAt(11, col), (Cell{' ', ui_.colors.Colors[2]})) << col;
  }
}

}  // namespace
}  // namespace qlz

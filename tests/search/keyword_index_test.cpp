#include "search/keyword_index.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "search_rig.h"

namespace qlz {
namespace {

using testing::SearchRig;
using testing::Snapshot;

// Columns 44..77 of a keyword row: blanks with the texts placed.
std::string KLine(const std::vector<std::pair<int, std::string>>& pieces) {
  return testing::PlacedText(44, 34, pieces);
}

class KeywordIndexTest : public ::testing::Test {
 protected:
  void Add(const std::vector<std::string>& words, int uses = 1) {
    for (const std::string& w : words) {
      for (int i = 0; i < uses; ++i) ASSERT_TRUE(AddKeyword(dict, w));
    }
  }
  // Runs the browser from a fresh start with the scripted keys; Enter records the chosen
  // keyword and ends the browser.
  KeyCode Run(std::uint8_t term_count = 0) {
    KeywordIndexBrowser browser(rig.ui, dict);
    bool fresh = true;
    KeyCode key = 0;
    BrowseKeywordIndex(
        rig.ui, dict, browser, fresh, term_count,
        [this](std::string_view k, bool& done) {
          chosen.emplace_back(k);
          done = true;
        },
        key);
    EXPECT_FALSE(fresh);
    return key;
  }
  static std::string Row(const Snapshot& shot, int row) { return shot.Text(row, 44, 77); }
  static std::string BarText(const Snapshot& shot) { return shot.Text(shot.cursor_row, 51, 60); }

  SearchRig rig;
  KeywordDictionary dict;
  std::vector<std::string> chosen;
};

TEST_F(KeywordIndexTest, FourteenOfOneLetterFillOnePageUnderOneBox) {
  std::vector<std::string> words;
  for (int i = 10; i <= 25; ++i) words.push_back(std::string("game").append(std::to_string(i)));
  Add(words);
  Add({"gold"}, 3);
  rig.Keys({keys::End, keys::End, keys::Esc});
  EXPECT_EQ(Run(), keys::Esc);
  const Snapshot& shot = rig.terminal.snapshots[0];
  EXPECT_EQ(Row(shot, 5), KLine({{44, "┌───╖"}}));
  EXPECT_EQ(Row(shot, 6), KLine({{44, "│ G ║"}, {51, "game10"}, {73, "  1"}}));
  EXPECT_EQ(Row(shot, 7), KLine({{44, "╘═══╝"}, {51, "game11"}, {73, "  1"}}));
  EXPECT_EQ(Row(shot, 19), KLine({{51, "game23"}, {73, "  1"}}));
  EXPECT_EQ(Row(shot, 20), KLine({{51, "↓ MORE ↓"}}));
  EXPECT_EQ(shot.At(20, 51).attr, rig.ui.colors.ListColors[2]);
  EXPECT_EQ(shot.At(5, 51).attr, rig.ui.colors.ListColors[0]);
  // The bar: columns 49..77 of row 6, cursor at column 51; the panel around it.
  EXPECT_EQ(shot.At(6, 48).attr, rig.ui.colors.ListColors[0]);
  for (int col = 49; col <= 77; ++col) EXPECT_EQ(shot.At(6, col).attr, rig.ui.colors.ListColors[3]);
  EXPECT_EQ(shot.cursor_row, 6);
  EXPECT_EQ(shot.cursor_col, 51);
  EXPECT_TRUE(shot.Shows("Keyword Index"));
  // End twice: the last keyword on the page's last row, thirteen above it.
  const Snapshot& end = rig.terminal.snapshots[2];
  EXPECT_EQ(Row(end, 6), KLine({{51, "game13"}, {73, "  1"}}));
  EXPECT_EQ(Row(end, 19), KLine({{51, "gold"}, {73, "  3"}}));
  EXPECT_EQ(end.cursor_row, 19);
}

// Thirteen A keywords take rows 6..18; the C group would begin on row 19 and goes to the
// next page, where row 19 stays empty.
TEST_F(KeywordIndexTest, AGroupThatWouldStartOnRow19MovesOnAndPagesBeginInsideGroups) {
  std::vector<std::string> words;
  for (int i = 10; i <= 22; ++i) words.push_back(std::string("a").append(std::to_string(i)));
  Add(words);
  Add({"c1", "c2", "c3"});
  rig.Keys({keys::PgDn, keys::Esc});
  Run();
  const Snapshot& first = rig.terminal.snapshots[0];
  EXPECT_EQ(Row(first, 18), KLine({{51, "a22"}, {73, "  1"}}));
  EXPECT_EQ(Row(first, 19), KLine({}));
  EXPECT_EQ(Row(first, 20), KLine({{51, "↓ MORE ↓"}}));
  // PgDn moves the window on by as many keywords as follow the page (three): it now
  // begins with a13, inside the A group, so no box is drawn for that group.
  const Snapshot& second = rig.terminal.snapshots[1];
  EXPECT_EQ(Row(second, 5), KLine({{51, "↑ MORE ↑"}}));
  EXPECT_EQ(second.At(5, 51).attr, rig.ui.colors.ListColors[2]);
  EXPECT_EQ(Row(second, 6), KLine({{51, "a13"}, {73, "  1"}}));
  EXPECT_EQ(Row(second, 15), KLine({{51, "a22"}, {73, "  1"}}));
  EXPECT_EQ(Row(second, 16), KLine({{44, "┌───╖"}}));
  EXPECT_EQ(Row(second, 17), KLine({{44, "│ C ║"}, {51, "c1"}, {73, "  1"}}));
  EXPECT_EQ(Row(second, 18), KLine({{44, "╘═══╝"}, {51, "c2"}, {73, "  1"}}));
  EXPECT_EQ(Row(second, 19), KLine({{51, "c3"}, {73, "  1"}}));
  EXPECT_EQ(Row(second, 20), KLine({}));
  EXPECT_EQ(BarText(second), "a13       ");
}

TEST_F(KeywordIndexTest, EndShowsTheLastKeywordOnTheBarWithTheBoxesAboveIt) {
  // Singletons of distinct letters take two rows each: seven fit on a page.
  std::vector<std::string> words;
  for (char c = 'a'; c <= 'p'; ++c) words.push_back(std::string(1, c) + "word");
  Add(words);
  rig.Keys({keys::End, keys::End, keys::Home, keys::Home, keys::Esc});
  Run();
  const auto& shots = rig.terminal.snapshots;
  EXPECT_EQ(BarText(shots[1]), "gword     ");
  // End again: Top advances from 13 above pword until pword fits at the foot of the page.
  EXPECT_EQ(Row(shots[2], 5), KLine({{44, "┌───╖"}, {51, "↑ MORE ↑"}}));
  EXPECT_EQ(Row(shots[2], 6), KLine({{44, "│ J ║"}, {51, "jword"}, {73, "  1"}}));
  EXPECT_EQ(Row(shots[2], 7), KLine({{44, "├───╢"}}));
  EXPECT_EQ(Row(shots[2], 18), KLine({{44, "│ P ║"}, {51, "pword"}, {73, "  1"}}));
  EXPECT_EQ(Row(shots[2], 19), KLine({{44, "╘═══╝"}}));
  EXPECT_EQ(Row(shots[2], 20), KLine({}));
  EXPECT_EQ(BarText(shots[2]), "pword     ");
  EXPECT_EQ(shots[2].cursor_row, 18);
  EXPECT_EQ(BarText(shots[3]), "jword     ");
  EXPECT_EQ(BarText(shots[4]), "aword     ");
  EXPECT_EQ(Row(shots[4], 5), KLine({{44, "┌───╖"}}));
}

TEST_F(KeywordIndexTest, LetterJumpsAndTheRepeatedLetterStep) {
  Add({"3-D", "3M", "arcade", "games", "sound", "space", "sports"});
  // Enough keywords after them that the page can scroll.
  for (int i = 10; i <= 22; ++i) Add({std::string("zip").append(std::to_string(i))});
  // Down to games, the fourth line; S jumps to the first S keyword, which comes to stand
  // on the fourth line; S again moves the list one on, so that the next keyword comes
  // under the bar; q has no keywords.
  rig.Keys({keys::Down, keys::Down, keys::Down});
  rig.Type("SSq33");
  rig.Keys({keys::Esc});
  Run();
  const auto& shots = rig.terminal.snapshots;
  EXPECT_EQ(BarText(shots[3]), "games     ");
  EXPECT_EQ(BarText(shots[4]), "sound     ");
  EXPECT_EQ(Row(shots[4], 6), KLine({{51, "3M"}, {73, "  1"}}));
  EXPECT_EQ(BarText(shots[5]), "space     ");
  EXPECT_EQ(Row(shots[5], 6), KLine({{44, "│ A ║"}, {51, "arcade"}, {73, "  1"}}));
  EXPECT_EQ(BarText(shots[6]), "space     ");
  // 3 looks cyclically for the next keyword after the bar beginning with it.
  EXPECT_EQ(BarText(shots[7]), "3-D       ");
  EXPECT_EQ(BarText(shots[8]), "3M        ");
}

TEST_F(KeywordIndexTest, CountsAreRightAlignedAndSaturatedOnesCarryAPlus) {
  Add({"busy"}, 300);
  Add({"twelve"}, 12);
  rig.Keys({keys::Esc});
  Run();
  EXPECT_EQ(Row(rig.Last(), 6), KLine({{44, "│ B ║"}, {51, "busy"}, {73, "255+"}}));
  EXPECT_EQ(Row(rig.Last(), 8), KLine({{44, "│ T ║"}, {51, "twelve"}, {73, " 12"}}));
}

TEST_F(KeywordIndexTest, EnterChoosesAndF4ChoosesOnlyWithoutTerms) {
  Add({"alpha", "beta"});
  rig.Keys({keys::Down, keys::Enter});
  EXPECT_EQ(Run(), keys::Enter);
  EXPECT_EQ(chosen, (std::vector<std::string>{"beta"}));
  chosen.clear();
  rig.Keys({keys::F4});
  EXPECT_EQ(Run(0), keys::F4);
  EXPECT_EQ(chosen, (std::vector<std::string>{"alpha"}));
  chosen.clear();
  rig.Keys({keys::F4});
  EXPECT_EQ(Run(2), keys::F4);
  EXPECT_TRUE(chosen.empty());
  for (KeyCode k : {keys::Tab, keys::ShiftTab, keys::Del, keys::Backspace, keys::F8}) {
    rig.Keys({k});
    EXPECT_EQ(Run(), k);
  }
  EXPECT_TRUE(chosen.empty());
}

// The chain as a cursor: its ends, and the window moved along it as far as it goes.
TEST(KeywordCursor, TheWindowMovesAlongTheChain) {
  KeywordDictionary dict;
  for (const char* w : {"a", "b", "c", "d", "e"}) ASSERT_TRUE(AddKeyword(dict, w));
  const KeywordCursor cursor(dict);
  const KeywordNode* c = dict.Head->Next->Next;
  EXPECT_EQ(cursor.Prev(c), dict.Head->Next);
  EXPECT_EQ(cursor.Prev(dict.Head), nullptr);
  EXPECT_EQ(cursor.Next(dict.Tail), nullptr);
  KeywordWindow list;
  list.Top = dict.Head;
  list.Current = dict.Head->Next;
  list.Bottom = c;
  list.BarRow = 1;
  ScrollWindow(list, cursor, 5);  // as far as the chain goes: two steps
  EXPECT_EQ(list.Top->Text(), "c");
  EXPECT_EQ(list.Current->Text(), "d");
  EXPECT_EQ(list.Bottom->Text(), "e");
  ScrollWindow(list, cursor, -1);
  EXPECT_EQ(list.Top->Text(), "b");
  EXPECT_EQ(list.Bottom->Text(), "d");
  list.Current = dict.Tail;
  PlaceTopAbove(list, cursor, 3);
  EXPECT_EQ(list.Top->Text(), "b");
  PlaceTopAbove(list, cursor, 9);
  EXPECT_EQ(list.Top->Text(), "a");
}

}  // namespace
}  // namespace qlz

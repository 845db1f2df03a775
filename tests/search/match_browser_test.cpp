#include "search/match_browser.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "entries/categories.h"
#include "search/match_sort.h"
#include "search_rig.h"

namespace qlz {
namespace {

using testing::SearchRig;
using testing::Snapshot;

EntrySummary Summary(const std::string& title, int issue = 0, std::uint16_t category = 0) {
  EntrySummary s;
  s.Title = title;
  s.IssueNo = static_cast<std::uint8_t>(issue);
  s.Category = category;
  return s;
}

// Columns 3..77 of a list row as it should read: blanks with the given texts placed.
std::string Line(const std::vector<std::pair<int, std::string>>& pieces) {
  return testing::PlacedText(3, 75, pieces);
}

class BrowserTest : public ::testing::Test {
 protected:
  void Fill(const std::vector<EntrySummary>& list) {
    items = list;
    for (EntrySummary& s : items) rig.search->MatchList[++rig.search->MatchCount] = &s;
  }
  // The list rows 5..20 of the screen now.
  std::string ScreenRow(int row) const {
    std::string text;
    for (int col = 3; col <= 77; ++col)
      AppendUtf8(text, Cp437ToUnicode(rig.screen.CellAt(row, col).ch));
    return text;
  }
  static std::string ShotRow(const Snapshot& shot, int row) { return shot.Text(row, 3, 77); }
  void Browse(ListOrder order = ByTitle) {
    SearchContext ctx = rig.Context();
    BrowseMatchList(ctx, order, "Only", "test entries");
  }
  std::uint8_t List(int i) const { return rig.ui.colors.ListColors[i]; }

  SearchRig rig;
  std::vector<EntrySummary> items;
};

TEST_F(BrowserTest, FirstPageDrawsLetterBoxesWithTheirJoins) {
  Fill({Summary("Alpha"), Summary("apple"), Summary("Banana"), Summary("Cherry"), Summary("cider"),
        Summary("Date")});
  IndexList list;
  list.Count = rig.search->MatchCount;
  MatchListPage page(rig.ui, *rig.search, ByTitle);
  page.Redraw(list);

  const std::string expected[] = {
      Line({{8, "┌───╖"}}),                  // 5: top edge on the marker row, no marker
      Line({{8, "│ A ║"}, {16, "Alpha"}}),   // 6
      Line({{8, "╘═══╝"}, {16, "apple"}}),   // 7: second item beside the bottom edge
      Line({{8, "┌───╖"}}),                  // 8: after a longer group, a fresh row
      Line({{8, "│ B ║"}, {16, "Banana"}}),  // 9
      Line({{8, "├───╢"}}),                  // 10: a group of one is joined directly
      Line({{8, "│ C ║"}, {16, "Cherry"}}),  // 11
      Line({{8, "╘═══╝"}, {16, "cider"}}),   // 12
      Line({{8, "┌───╖"}}),                  // 13
      Line({{8, "│ D ║"}, {16, "Date"}}),    // 14
      Line({{8, "╘═══╝"}}),                  // 15
  };
  for (int row = 5; row <= 15; ++row) EXPECT_EQ(ScreenRow(row), expected[row - 5]) << "row " << row;
  for (int row = 16; row <= 20; ++row) EXPECT_EQ(ScreenRow(row), Line({})) << "row " << row;
  EXPECT_EQ(list.Bottom, 6);
  // Everything in the normal list colour, the blank markers included.
  for (int row = 5; row <= 20; ++row) {
    for (int col = 3; col <= 76; ++col) ASSERT_EQ(rig.screen.CellAt(row, col).attr, List(0));
  }
  EXPECT_EQ((std::vector<int>(page.Rows, page.Rows + page.ItemsDrawn)),
            (std::vector<int>{6, 7, 9, 11, 12, 14}));
  page.ShowBar(list);
  for (int col = 14; col <= 77; ++col) EXPECT_EQ(rig.screen.CellAt(6, col).attr, List(3));
  EXPECT_EQ(rig.screen.CellAt(6, 13).attr, List(0));
}

// Thirteen A titles fill rows 6..18; the B group would begin on row 19 and goes to the
// next page, which begins inside the A group.
TEST_F(BrowserTest, AGroupThatWouldStartOnRow19MovesToTheNextPage) {
  std::vector<EntrySummary> list;
  for (int i = 1; i <= 13; ++i)
    list.push_back(Summary(std::string("A").append(std::string(1, static_cast<char>('a' + i)))));
  list.push_back(Summary("Bee"));
  list.push_back(Summary("Bow"));
  Fill(list);
  rig.Keys({keys::PgDn, keys::Esc});
  Browse();

  const Snapshot& first = rig.terminal.snapshots[0];
  EXPECT_EQ(ShotRow(first, 18), Line({{16, "An"}}));
  EXPECT_EQ(ShotRow(first, 19), Line({}));
  EXPECT_EQ(ShotRow(first, 20), Line({{16, "↓ MORE ↓"}}));
  EXPECT_EQ(first.At(20, 16).attr, List(2));

  // PgDn: the last item of the page heads the next one; no box for the A group there.
  const Snapshot& second = rig.terminal.snapshots[1];
  EXPECT_EQ(ShotRow(second, 5), Line({{16, "↑ MORE ↑"}}));
  EXPECT_EQ(second.At(5, 16).attr, List(2));
  EXPECT_EQ(ShotRow(second, 6), Line({{16, "An"}}));
  EXPECT_EQ(ShotRow(second, 7), Line({{8, "┌───╖"}}));
  EXPECT_EQ(ShotRow(second, 8), Line({{8, "│ B ║"}, {16, "Bee"}}));
  EXPECT_EQ(ShotRow(second, 9), Line({{8, "╘═══╝"}, {16, "Bow"}}));
  EXPECT_EQ(ShotRow(second, 20), Line({}));
  EXPECT_EQ(second.At(20, 16).attr, List(0));
  EXPECT_EQ(second.At(6, 14).attr, List(3));
  EXPECT_EQ(second.cursor_row, 6);
  EXPECT_EQ(second.cursor_col, 16);
}

// Singleton groups take two rows each, so seven fit; End on the page's last line goes to
// the end of the list, and Top advances until the last item fits.
TEST_F(BrowserTest, HomeAndEndMoveOnThePageFirstThenToTheEnds) {
  std::vector<EntrySummary> list;
  const std::string initials = "ABCDEFGHIJKLMNOPQRST";
  for (char c : initials) list.push_back(Summary(std::string(1, c) + "-title"));
  Fill(list);
  rig.Keys({keys::End, keys::End, keys::Home, keys::Home, keys::Esc});
  Browse();
  const auto& shots = rig.terminal.snapshots;
  ASSERT_EQ(shots.size(), 5u);
  // 1st End: bar on the page's last line (G, row 18).
  EXPECT_EQ(shots[1].cursor_row, 18);
  EXPECT_EQ(shots[1].At(18, 14).attr, List(3));
  // 2nd End: the last seven items N..T, T on the bar at row 18.
  EXPECT_EQ(ShotRow(shots[2], 5), Line({{8, "┌───╖"}, {16, "↑ MORE ↑"}}));
  EXPECT_EQ(ShotRow(shots[2], 6), Line({{8, "│ N ║"}, {16, "N-title"}}));
  EXPECT_EQ(ShotRow(shots[2], 7), Line({{8, "├───╢"}}));
  EXPECT_EQ(ShotRow(shots[2], 18), Line({{8, "│ T ║"}, {16, "T-title"}}));
  EXPECT_EQ(ShotRow(shots[2], 19), Line({{8, "╘═══╝"}}));
  EXPECT_EQ(ShotRow(shots[2], 20), Line({}));
  EXPECT_EQ(shots[2].cursor_row, 18);
  EXPECT_EQ(shots[2].At(18, 20).attr, List(3));
  // 1st Home: the top of the page (N); 2nd Home: the start of the list.
  EXPECT_EQ(shots[3].cursor_row, 6);
  EXPECT_EQ(ShotRow(shots[3], 6), Line({{8, "│ N ║"}, {16, "N-title"}}));
  EXPECT_EQ(ShotRow(shots[4], 6), Line({{8, "│ A ║"}, {16, "A-title"}}));
  EXPECT_EQ(ShotRow(shots[4], 5), Line({{8, "┌───╖"}}));
  EXPECT_EQ(shots[4].cursor_row, 6);
}

TEST_F(BrowserTest, PagingKeepsTheBarOffsetAndStopsAtTheLastItem) {
  std::vector<EntrySummary> list;
  for (int i = 1; i <= 40; ++i)
    list.push_back(Summary(std::string("A").append(std::to_string(100 + i))));
  Fill(list);
  rig.Keys({keys::Down, keys::Down, keys::PgDn, keys::PgDn, keys::PgDn, keys::PgDn, keys::PgUp,
            keys::Up, keys::End, keys::End, keys::Esc});
  Browse();
  const auto& shots = rig.terminal.snapshots;
  // After 2 Downs the bar is on row 8; PgDn: Top 14, Current 16.
  EXPECT_EQ(ShotRow(shots[3], 6), Line({{16, "A114"}}));
  EXPECT_EQ(shots[3].cursor_row, 8);
  // Top 27, Current 29.
  EXPECT_EQ(ShotRow(shots[4], 6), Line({{16, "A127"}}));
  EXPECT_EQ(shots[4].cursor_row, 8);
  EXPECT_EQ(ShotRow(shots[4], 19), Line({{16, "A140"}}));
  EXPECT_EQ(ShotRow(shots[4], 20), Line({}));
  // From the last page only the last item remains at the top, under the bar.
  EXPECT_EQ(ShotRow(shots[5], 6), Line({{16, "A140"}}));
  EXPECT_EQ(ShotRow(shots[5], 7), Line({}));
  EXPECT_EQ(shots[5].cursor_row, 6);
  EXPECT_EQ(ShotRow(shots[6], 6), Line({{16, "A140"}}));
  // PgUp moves the window up by 13 items with the bar where it was: Top 27.
  EXPECT_EQ(ShotRow(shots[7], 6), Line({{16, "A127"}}));
  EXPECT_EQ(shots[7].cursor_row, 6);
  // Up on the page's first line scrolls by one.
  EXPECT_EQ(ShotRow(shots[8], 6), Line({{16, "A126"}}));
  EXPECT_EQ(ShotRow(shots[8], 5), Line({{16, "↑ MORE ↑"}}));
  EXPECT_EQ(shots[8].cursor_row, 6);
  // End twice: the last item on the page's last row, thirteen above it.
  EXPECT_EQ(ShotRow(shots[10], 6), Line({{16, "A127"}}));
  EXPECT_EQ(ShotRow(shots[10], 19), Line({{16, "A140"}}));
  EXPECT_EQ(shots[10].cursor_row, 19);
}

TEST_F(BrowserTest, OneEntryStaysPutUnderEveryMovingKey) {
  Fill({Summary("Single")});
  rig.Keys({keys::Home, keys::End, keys::PgUp, keys::PgDn, keys::Up, keys::Down, keys::Esc});
  Browse();
  for (const Snapshot& shot : rig.terminal.snapshots) {
    EXPECT_EQ(ShotRow(shot, 6), Line({{8, "│ S ║"}, {16, "Single"}}));
    EXPECT_EQ(shot.cursor_row, 6);
    EXPECT_EQ(ShotRow(shot, 5), Line({{8, "┌───╖"}}));
    EXPECT_EQ(ShotRow(shot, 20), Line({}));
  }
  // The heading with its prefix, centred on row 3.
  const Snapshot& first = rig.terminal.snapshots[0];
  EXPECT_EQ(first.Text(3, 30, 50), " Only 1 test entries ");
}

TEST_F(BrowserTest, LetterKeysJumpCyclicallyToTitlesWithThatInitial) {
  Fill({Summary("Alpha"), Summary("mango"), Summary("Melon"), Summary("Zed"), Summary("2 cats")});
  // m, M, m again wraps round; 9 begins no title; the blank does nothing; 2 finds the digit.
  rig.Keys({keys::Down, keys::Down, keys::Down});
  rig.Type("mMm9 2");
  rig.Keys({keys::Esc});
  Browse();
  const auto& shots = rig.terminal.snapshots;
  auto bar_title = [&](std::size_t i) { return shots[i].Text(shots[i].cursor_row, 16, 21); };
  EXPECT_EQ(bar_title(3), "Zed   ");
  EXPECT_EQ(bar_title(4), "mango ");
  EXPECT_EQ(bar_title(5), "Melon ");
  EXPECT_EQ(bar_title(6), "mango ");
  EXPECT_EQ(bar_title(7), "mango ");
  EXPECT_EQ(bar_title(8), "mango ");
  EXPECT_EQ(bar_title(9), "2 cats");
}

TEST_F(BrowserTest, F9CyclesTheOrdersAndKeepsTheEntryUnderTheBar) {
  const std::uint16_t games = MakeCategory(2, 1);
  const std::uint16_t tools = MakeCategory(1, 3);
  Fill({Summary("Apple", 12, games), Summary("Banana", 0, 0), Summary("Cherry", 7, tools),
        Summary("Date", 12, tools)});
  // The bar on Cherry, two lines below Top; it keeps that distance where it can.
  rig.Keys({keys::Down, keys::Down, keys::F9, keys::F9, keys::F9, keys::Esc});
  Browse();
  const auto& shots = rig.terminal.snapshots;
  ASSERT_EQ(shots.size(), 6u);
  // By issue: 12 first, issue 0 under "Other" last; Cherry stays under the bar.
  EXPECT_EQ(ShotRow(shots[3], 5), Line({{4, "┌────────╖"}}));
  EXPECT_EQ(ShotRow(shots[3], 6), Line({{4, "│ QLZ 12 ║"}, {16, "Apple"}}));
  EXPECT_EQ(ShotRow(shots[3], 7), Line({{4, "╘════════╝"}, {16, "Date"}}));
  EXPECT_EQ(ShotRow(shots[3], 8), Line({{4, "┌────────╖"}}));
  EXPECT_EQ(ShotRow(shots[3], 9), Line({{4, "│ QLZ  7 ║"}, {16, "Cherry"}}));
  EXPECT_EQ(ShotRow(shots[3], 10), Line({{4, "├────────╢"}}));
  EXPECT_EQ(ShotRow(shots[3], 11), Line({{4, "│ Other  ║"}, {16, "Banana"}}));
  EXPECT_EQ(shots[3].cursor_row, 9);
  // By category: each header takes three rows of its own; uncategorized last.
  const std::string tools_label = Cp437ToUtf8(CategoryLabel(tools).View());
  const std::string games_label = Cp437ToUtf8(CategoryLabel(games).View());
  const auto frame = [](const std::string& label, int length) {
    std::string top = "┌", bottom = "╘";
    for (int i = 0; i < length + 2; ++i) {
      top += "─";
      bottom += "═";
    }
    return std::vector<std::string>{top + "╖", "│ " + label + " ║", bottom + "╝"};
  };
  const auto t = frame(tools_label, CategoryLabel(tools).Length());
  const auto g = frame(games_label, CategoryLabel(games).Length());
  const auto u = frame("Uncategorized", 13);
  const std::string expected[] = {
      Line({}),  // 5
      Line({{4, t[0]}}),
      Line({{4, t[1]}}),
      Line({{4, t[2]}}),
      Line({{16, "Cherry"}}),
      Line({{16, "Date"}}),  // 9, 10
      Line({{4, g[0]}}),
      Line({{4, g[1]}}),
      Line({{4, g[2]}}),
      Line({{16, "Apple"}}),  // 14
      Line({{4, u[0]}}),
      Line({{4, u[1]}}),
      Line({{4, u[2]}}),
      Line({{16, "Banana"}}),  // 18
  };
  for (int row = 5; row <= 18; ++row) {
    EXPECT_EQ(ShotRow(shots[4], row), expected[row - 5]) << "row " << row;
  }
  EXPECT_EQ(shots[4].cursor_row, 9);
  // Back to titles, Cherry still under the bar, now at the page's top (it was there in
  // the category order).
  EXPECT_EQ(ShotRow(shots[5], 5), Line({{8, "┌───╖"}, {16, "↑ MORE ↑"}}));
  EXPECT_EQ(ShotRow(shots[5], 6), Line({{8, "│ C ║"}, {16, "Cherry"}}));
  EXPECT_EQ(ShotRow(shots[5], 7), Line({{8, "├───╢"}}));
  EXPECT_EQ(ShotRow(shots[5], 8), Line({{8, "│ D ║"}, {16, "Date"}}));
  EXPECT_EQ(shots[5].cursor_row, 6);
  EXPECT_EQ(rig.search->ListOrder, ByTitle);
}

// An issue of three digits keeps the box ten wide: its edge stays clear of the bar.
TEST_F(BrowserTest, AThreeDigitIssueKeepsItsBoxWidth) {
  Fill({Summary("Newest", 120), Summary("Hundred", 100), Summary("Older", 7)});
  IndexList list;
  list.Count = rig.search->MatchCount;
  MatchListPage page(rig.ui, *rig.search, ByIssue);
  page.Redraw(list);
  EXPECT_EQ(ScreenRow(5), Line({{4, "┌────────╖"}}));
  EXPECT_EQ(ScreenRow(6), Line({{4, "│ QLZ120 ║"}, {16, "Newest"}}));
  EXPECT_EQ(ScreenRow(7), Line({{4, "├────────╢"}}));
  EXPECT_EQ(ScreenRow(8), Line({{4, "│ QLZ100 ║"}, {16, "Hundred"}}));
  EXPECT_EQ(ScreenRow(9), Line({{4, "├────────╢"}}));
  EXPECT_EQ(ScreenRow(10), Line({{4, "│ QLZ  7 ║"}, {16, "Older"}}));
}

// A category header that starts on row 17 stays; its first item goes to the next page.
TEST_F(BrowserTest, ACategoryHeaderOnRow17KeepsItsPlace) {
  std::vector<EntrySummary> list;
  for (int i = 1; i <= 8; ++i)
    list.push_back(Summary(std::string("T").append(std::to_string(i)), 0, MakeCategory(1, 1)));
  list.push_back(Summary("U1", 0, MakeCategory(1, 2)));
  Fill(list);
  IndexList sl;
  sl.Count = rig.search->MatchCount;
  MatchListPage page(rig.ui, *rig.search, ByCategory);
  page.Redraw(sl);
  // Header rows 6-8, items 9..16, the next header on 17-19 with no item.
  EXPECT_EQ(ScreenRow(16), Line({{16, "T8"}}));
  EXPECT_NE(ScreenRow(18), Line({}));
  EXPECT_EQ(ScreenRow(18).find("U1"), std::string::npos);
  EXPECT_EQ(sl.Bottom, 8);
  EXPECT_EQ(ScreenRow(20), Line({{16, "↓ MORE ↓"}}));
}

TEST_F(BrowserTest, EmptyListIsRefusedWithAMessage) {
  SearchContext ctx = rig.Context();
  rig.Keys({keys::Esc});
  BrowseMatchList(ctx, ByTitle, "", "x");
  EXPECT_TRUE(rig.terminal.Showed("There are no matching entries to browse."));
  EXPECT_EQ(rig.terminal.PendingKeys(), 0u);
}

}  // namespace
}  // namespace qlz

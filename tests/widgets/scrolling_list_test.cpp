#include "widgets/scrolling_list.h"

#include <gtest/gtest.h>

#include <vector>

namespace qlz {
namespace {

// A page of a fixed number of rows, one item a row, that draws nothing.
class RowsPage final : public ListPage<int> {
 public:
  explicit RowsPage(int rows) : rows_(rows) {}
  void BeginPage(int above) override {
    above_ = above;
    drawn_.clear();
  }
  bool DrawRow(int item) override {
    drawn_.push_back(item);
    return true;
  }
  bool Full() const override { return static_cast<int>(drawn_.size()) == rows_; }
  void EndPage(bool more_below) override { more_below_ = more_below; }
  void ShowBar(const ListWindow<int>&) override {}
  void HideBar(const ListWindow<int>&) override {}

  int above_ = -1;
  bool more_below_ = false;
  std::vector<int> drawn_;

 private:
  int rows_;
};

struct Step {
  KeyCode key;
  bool taken;
  int top, current, bar;
};

struct WindowCase {
  const char* name;
  int count;
  int rows;
  PageRule paging;
  std::vector<Step> steps;
};

// Key sequences with the window after each key: the bar moves on the page first, Home and
// End on the page's edge go to the list's ends, and each paging rule moves its own way.
const WindowCase kWindowCases[] = {
    {"WholePagesOf5In12",
     12,
     5,
     PageRule::WholePages,
     {
         {keys::Up, false, 1, 1, 0},  {keys::Down, true, 1, 2, 1},  {keys::End, true, 1, 5, 4},
         {keys::Down, true, 2, 6, 4}, {keys::Home, true, 2, 2, 0},  {keys::Up, true, 1, 1, 0},
         {keys::PgDn, true, 6, 6, 0}, {keys::PgDn, true, 8, 12, 4}, {keys::Down, true, 8, 12, 4},
         {keys::End, true, 8, 12, 4}, {keys::PgUp, true, 3, 7, 4},  {keys::PgUp, true, 1, 5, 4},
         {keys::Home, true, 1, 1, 0}, {keys::Home, true, 1, 1, 0},  {keys::Enter, false, 1, 1, 0},
         {keys::End, true, 1, 5, 4},  {keys::End, true, 8, 12, 4},  {keys::Home, true, 8, 8, 0},
         {keys::Home, true, 1, 1, 0},
     }},
    // A list shorter than its rows never scrolls: the bar stops on the last item.
    {"ShortList",
     3,
     5,
     PageRule::WholePages,
     {
         {keys::End, true, 1, 3, 2},
         {keys::Down, true, 1, 3, 2},
         {keys::PgDn, true, 1, 3, 2},
         {keys::Home, true, 1, 1, 0},
         {keys::PgDn, true, 1, 1, 0},
     }},
    // The last item of the page heads the next; back by one row fewer than a page.
    {"BottomHeadsNext",
     20,
     5,
     PageRule::BottomHeadsNext,
     {
         {keys::Down, true, 1, 2, 1},
         {keys::PgDn, true, 5, 6, 1},
         {keys::PgDn, true, 9, 10, 1},
         {keys::PgUp, true, 5, 6, 1},
         {keys::End, true, 5, 9, 4},
         {keys::End, true, 16, 20, 4},
         {keys::PgDn, true, 20, 20, 0},
         {keys::PgUp, true, 16, 16, 0},
         {keys::Up, true, 15, 15, 0},
     }},
    // The window moves a page of items, as far as the list goes.
    {"ScrollRows",
     12,
     5,
     PageRule::ScrollRows,
     {
         {keys::Down, true, 1, 2, 1},
         {keys::PgDn, true, 6, 7, 1},
         {keys::PgDn, true, 8, 9, 1},
         {keys::PgUp, true, 3, 4, 1},
         {keys::PgUp, true, 1, 2, 1},
     }},
};

TEST(ScrollingListTest, WindowCases) {
  for (const WindowCase& c : kWindowCases) {
    SCOPED_TRACE(c.name);
    int count = c.count;
    const IndexCursor cursor(count);
    RowsPage page(c.rows);
    ListWindow<int> w{.Rules = {.Rows = c.rows, .Paging = c.paging, .UpOnFirstEnds = true},
                      .Top = 1,
                      .Current = 1};
    DrawWindow(w, cursor, page);
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      SCOPED_TRACE(i);
      const Step& s = c.steps[i];
      EXPECT_EQ(ApplyListKey(w, cursor, page, s.key), s.taken);
      EXPECT_EQ(w.Top, s.top);
      EXPECT_EQ(w.Current, s.current);
      EXPECT_EQ(w.BarRow, s.bar);
      const int bottom = s.top + c.rows - 1 < count ? s.top + c.rows - 1 : count;
      EXPECT_EQ(w.Bottom, bottom);
      EXPECT_EQ(page.drawn_.front(), s.top);
      EXPECT_EQ(page.drawn_.back(), bottom);
      EXPECT_EQ(page.above_, s.top - 1);
      EXPECT_EQ(page.more_below_, bottom < count);
    }
  }
}

// A page whose rows hold fewer items than the window moved: without clamping the page
// follows the current item down; with it, the current item is pulled up onto the page.
TEST(ScrollingListTest, CurrentBelowThePage) {
  int count = 30;
  const IndexCursor cursor(count);
  RowsPage page(5);
  ListWindow<int> w{.Top = 1, .Current = 8};
  DrawWindow(w, cursor, page);
  EXPECT_EQ(w.Top, 4);
  EXPECT_EQ(w.BarRow, 4);
  w.Top = 1;
  DrawWindow(w, cursor, page, true);
  EXPECT_EQ(w.Top, 1);
  EXPECT_EQ(w.Current, 5);
  EXPECT_EQ(w.BarRow, 4);
  // An empty list draws an empty page.
  count = 0;
  DrawWindow(w, cursor, page);
  EXPECT_TRUE(page.drawn_.empty());
  EXPECT_EQ(w.Shown, 0);
  EXPECT_FALSE(page.more_below_);
}

}  // namespace
}  // namespace qlz

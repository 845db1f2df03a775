#include "dialogs/scrolling_list.h"

#include <gtest/gtest.h>

#include <vector>

namespace qlz {
namespace {

using Move = ScrollingList::Move;

// Key sequences on a list of 12 items in 5 rows, with the window after each key.
TEST(ScrollingListTest, KeysMoveTheBarAndTheWindow) {
  struct Step {
    KeyCode key;
    Move move;
    int top, current, bar;
  };
  const std::vector<Step> steps = {
      {keys::Up, Move::LeaveUp, 1, 1, 0}, {keys::Down, Move::Bar, 1, 2, 1},
      {keys::End, Move::Bar, 1, 5, 4},    {keys::Down, Move::LineDown, 2, 6, 4},
      {keys::Home, Move::Bar, 2, 2, 0},   {keys::Up, Move::LineUp, 1, 1, 0},
      {keys::PgDn, Move::Page, 6, 6, 0},  {keys::PgDn, Move::Page, 8, 12, 4},
      {keys::Down, Move::None, 8, 12, 4}, {keys::End, Move::None, 8, 12, 4},
      {keys::PgUp, Move::Page, 3, 7, 4},  {keys::PgUp, Move::Page, 1, 5, 4},
      {keys::Home, Move::Bar, 1, 1, 0},   {keys::Home, Move::Page, 1, 1, 0},
      {keys::Enter, Move::None, 1, 1, 0},
  };
  ScrollingList list;
  list.Reset(12, 5);
  for (std::size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(i);
    const Step& s = steps[i];
    EXPECT_EQ(list.Key(s.key), s.move);
    EXPECT_EQ(list.Top(), s.top);
    EXPECT_EQ(list.Current(), s.current);
    EXPECT_EQ(list.BarRow(), s.bar);
    EXPECT_EQ(list.Bottom(), s.top + 4 < 12 ? s.top + 4 : 12);
  }
}

// A list shorter than its rows never scrolls: the bar stops on the last item.
TEST(ScrollingListTest, ShortList) {
  ScrollingList list;
  list.Reset(3, 5);
  EXPECT_EQ(list.Visible(), 3);
  EXPECT_EQ(list.Key(keys::End), Move::Bar);
  EXPECT_EQ(list.BarRow(), 2);
  EXPECT_EQ(list.Key(keys::Down), Move::None);
  EXPECT_EQ(list.Key(keys::PgDn), Move::Page);
  EXPECT_EQ(list.Top(), 1);
  EXPECT_EQ(list.Current(), 3);
}

}  // namespace
}  // namespace qlz

/*
 * Turns a cursor key into a new window position and a Move that says how much to redraw. Items
 * count from 1 and bar rows from 0, and in a filled list current_ stays equal to top_ + bar_. Up,
 * Down, Home and End move the bar inside the window first, and the window only once the bar stands
 * at its edge.
 */
#include "dialogs/scrolling_list.h"

namespace qlz {

void ScrollingList::Reset(int count, int rows) {
  count_ = count;
  rows_ = rows;
  top_ = 1;
  current_ = 1;
  bar_ = 0;
}

ScrollingList::Move ScrollingList::Key(KeyCode key) {
  const int last = Visible() - 1;
  switch (key) {
    case keys::Up:
      if (bar_ > 0) {
        --bar_;
        --current_;
        return Move::Bar;
      }
      if (top_ == 1) return Move::LeaveUp;
      --top_;
      current_ = top_;
      return Move::LineUp;
    case keys::Down:
      if (bar_ < last) {
        ++bar_;
        ++current_;
        return Move::Bar;
      }
      if (Bottom() < count_) {
        ++top_;
        current_ = Bottom();
        return Move::LineDown;
      }
      return Move::None;
    case keys::Home:
      if (current_ != top_) {
        current_ = top_;
        bar_ = 0;
        return Move::Bar;
      }
      top_ = 1;
      current_ = 1;
      bar_ = 0;
      return Move::Page;
    case keys::End:
      if (current_ != Bottom()) {
        current_ = Bottom();
        bar_ = last;
        return Move::Bar;
      }
      if (Bottom() < count_) {
        top_ = count_ - (rows_ - 1);
        current_ = count_;
        bar_ = last;
        return Move::Page;
      }
      return Move::None;
    case keys::PgUp:
      if (top_ > rows_) {
        top_ -= rows_;
        current_ -= rows_;
      } else {
        // bar_ keeps its row while the window jumps to the first page: top_ 8 and current_ 10
        // become 1 and 3.
        current_ = current_ - top_ + 1;
        top_ = 1;
      }
      return Move::Page;
    case keys::PgDn:
      if (Bottom() + rows_ <= count_) {
        top_ += rows_;
        current_ += rows_;
      } else if (count_ > rows_) {
        // Less than a full page is left, so the last page is shown with the bar on its last item:
        // with 25 items on 10 rows, top_ 11 becomes 16, current_ 25 and bar_ 9.
        top_ = count_ - (rows_ - 1);
        current_ = count_;
        bar_ = last;
      }
      return Move::Page;
    default:
      return Move::None;
  }
}

}  // namespace qlz

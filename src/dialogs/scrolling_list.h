// The window of a scrolling list: count items shown on up to `rows` rows, which item is
// at the top, which one is current and on which row the highlight bar stands, and how
// the cursor keys move them. The list's dialog draws; this says what to draw.
#pragma once

#include "platform/cell.h"

namespace qlz {

class ScrollingList {
 public:
  // What a key did, so the dialog knows what to redraw.
  enum class Move {
    None,      // not a key of the list, or nothing to move
    Bar,       // only the bar moved (or the current item, on the same page)
    LineUp,    // the window moved up one row: the new top item appears on the first row
    LineDown,  // the window moved down one row: the new bottom item appears on the last
    Page,      // the window moved further: every row is drawn again
    LeaveUp,   // Up on the first item of the list
  };

  // A fresh window on count items: the first item on top, current and under the bar.
  void Reset(int count, int rows);

  // Applies Up, Down, Home, End, PgUp or PgDn.
  Move Key(KeyCode key);

  int Count() const { return count_; }
  // Rows in use: the rows, or fewer when the list is shorter.
  int Visible() const { return count_ < rows_ ? count_ : rows_; }
  int Top() const { return top_; }
  // The last item shown.
  int Bottom() const { return top_ + Visible() - 1 < count_ ? top_ + Visible() - 1 : count_; }
  int Current() const { return current_; }
  // The bar's row, 0 for the first.
  int BarRow() const { return bar_; }

 private:
  int count_ = 0;
  int rows_ = 1;
  int top_ = 1;
  int current_ = 1;
  int bar_ = 0;
};

}  // namespace qlz

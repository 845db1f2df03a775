// A scrolling list: the window (which item is at the top, which one is current, which one
// is the last shown) over a cursor that walks the items, and one driver that moves the
// window with the cursor keys and asks the caller's page to draw the rows. The lists differ
// in what a row looks like and in how far a page key moves, not in how they scroll.
#pragma once

#include <cstdint>

#include "screen/cell.h"
#include "screen/text_screen.h"
#include "screen/widget_items.h"
#include "widgets/ui.h"

namespace qlz {

// How the items are walked. Item{} stands for "no item" (before the first, after the last,
// or any item of an empty list).
template <typename Item>
class ListCursor {
 public:
  virtual ~ListCursor() = default;
  virtual Item First() const = 0;
  virtual Item Last() const = 0;
  virtual Item Next(Item item) const = 0;
  virtual Item Prev(Item item) const = 0;
  // Up to n items forward from item (back for a negative n), as far as the list goes;
  // moved receives how many were passed. A cursor that knows the distance overrides it.
  virtual Item Move(Item item, int n, int& moved) const {
    moved = 0;
    for (;;) {
      if (n > 0 && moved < n) {
        const Item next = Next(item);
        if (next == Item{}) break;
        item = next;
      } else if (n < 0 && moved < -n) {
        const Item prev = Prev(item);
        if (prev == Item{}) break;
        item = prev;
      } else {
        break;
      }
      ++moved;
    }
    return item;
  }
};

// Items numbered 1 to count; count is read each time, so the list may shrink under it.
class IndexCursor final : public ListCursor<int> {
 public:
  explicit IndexCursor(const int& count) : count_(count) {}
  int First() const override { return count_ > 0 ? 1 : 0; }
  int Last() const override { return count_; }
  int Next(int item) const override { return item < count_ ? item + 1 : 0; }
  int Prev(int item) const override { return item > 1 ? item - 1 : 0; }
  int Move(int item, int n, int& moved) const override {
    const int to = n > 0 ? (item + n < count_ ? item + n : count_) : (item + n > 1 ? item + n : 1);
    moved = to > item ? to - item : item - to;
    return to;
  }

 private:
  const int& count_;
};

// What PgUp and PgDn do.
enum class PageRule : std::uint8_t {
  // Whole pages of Rows items; PgDn that cannot go a whole page shows the last page with
  // the last item current. (Rows fixed rows, no item ever takes more than one.)
  WholePages,
  // PgDn: the page's last item heads the next page; PgUp goes back Rows - 1 items. An item
  // current beyond the new page is pulled up onto its last row.
  BottomHeadsNext,
  // The window moves Rows items, as far as the list goes; the page then follows the
  // current item down if it does not fit.
  ScrollRows,
};

struct ListRules {
  // Items on a full page: End puts the last item Rows - 1 items below the top.
  int Rows = 1;
  PageRule Paging = PageRule::WholePages;
  // The keys that end the driver; with EndCharsFrom also every key whose character is
  // EndCharsFrom..0x7A. Up on the first item ends it when UpOnFirstEnds.
  KeyList EndKeys{};
  std::uint8_t EndCharsFrom = 0;
  bool UpOnFirstEnds = false;
};

template <typename Item>
struct ListWindow {
  ListRules Rules{};
  Item Top{};
  Item Current{};
  // The last item the page shows.
  Item Bottom{};
  // Current's place among the items shown, 0 for the top one.
  int BarRow = 0;
  // Items the page shows.
  int Shown = 0;
  // The page is drawn again before the next key is read.
  bool Redraw = false;
};

// A window over items numbered 1 to Count that carries its count; it starts on item 1.
struct IndexList : ListWindow<int> {
  IndexList() {
    Top = 1;
    Current = 1;
    Bottom = 1;
  }
  int Count = 0;
};

// The caller's page: it draws the rows and the bar. A row may take more than one line
// (a group header above it), so the page says when it is full.
template <typename Item>
class ListPage {
 public:
  virtual ~ListPage() = default;
  // Clears the page for drawing from the top; above is the item before the top, if any.
  virtual void BeginPage(Item above) = 0;
  // Draws item on the next row; false when there is no room left for it.
  virtual bool DrawRow(Item item) = 0;
  // No row is left.
  virtual bool Full() const = 0;
  // The page is drawn; more_below says whether items follow the last one shown.
  virtual void EndPage(bool more_below) = 0;
  virtual void ShowBar(const ListWindow<Item>& window) = 0;
  virtual void HideBar(const ListWindow<Item>& window) = 0;
};

// A page's MORE marker at (row, col) in the list colours: the marker when more items lie
// that way, otherwise blanks of its width.
inline void WriteMoreMarker(Ui& ui, int row, int col, bool more, std::string_view marker) {
  if (more) {
    ui.screen.WriteText(row, col, ui.colors.ListColors[2], marker);
  } else {
    ui.screen.WriteText(row, col, ui.colors.ListColors[0], kNoMore);
  }
}

// Draws the page from Top and sets Bottom, Shown and BarRow. A current item below the
// page moves the top down until it fits (or, with clamp, becomes the page's last item).
template <typename Item>
void DrawWindow(ListWindow<Item>& w, const ListCursor<Item>& cursor, ListPage<Item>& page,
                bool clamp = false) {
  for (;;) {
    page.BeginPage(cursor.Prev(w.Top));
    w.Bottom = w.Top;
    w.Shown = 0;
    if (cursor.First() == Item{} || w.Top == Item{}) {
      page.EndPage(false);
      return;
    }
    int bar = -1;
    bool ended = false;
    Item item = w.Top;
    while (!page.Full()) {
      if (!page.DrawRow(item)) break;
      if (item == w.Current) bar = w.Shown;
      w.Bottom = item;
      ++w.Shown;
      const Item next = cursor.Next(item);
      if (next == Item{}) {
        ended = true;
        break;
      }
      item = next;
    }
    if (bar < 0 && !ended && !clamp) {
      w.Top = cursor.Next(w.Top);
      continue;
    }
    if (bar < 0) {
      w.Current = w.Bottom;
      bar = w.Shown - 1;
    }
    w.BarRow = bar;
    page.EndPage(!ended);
    return;
  }
}

// Moves the top, the current item and the bottom n items down (up for a negative n), as
// far as the list goes beyond the page.
template <typename Item>
void ScrollWindow(ListWindow<Item>& w, const ListCursor<Item>& cursor, int n) {
  int moved = 0;
  if (n > 0) {
    cursor.Move(w.Bottom, n, moved);
  } else {
    cursor.Move(w.Top, n, moved);
    moved = -moved;
  }
  int ignored = 0;
  w.Top = cursor.Move(w.Top, moved, ignored);
  w.Current = cursor.Move(w.Current, moved, ignored);
  w.Bottom = cursor.Move(w.Bottom, moved, ignored);
}

// Puts the top rows items above the current item, or on the first item when fewer lie
// above it.
template <typename Item>
void PlaceTopAbove(ListWindow<Item>& w, const ListCursor<Item>& cursor, int rows) {
  int moved = 0;
  w.Top = cursor.Move(w.Current, -rows, moved);
}

inline void PlaceTopAbove(IndexList& list, int rows) {
  PlaceTopAbove(list, IndexCursor(list.Count), rows);
}

// Applies a cursor key to the window, drawing the page again when it moves. The bar moves
// on the page first; Home and End pressed on the page's edge go on to the list's ends.
// False when the key is not Up, Down, Home, End, PgUp or PgDn, and for Up on the first
// item when that ends the list.
template <typename Item>
bool ApplyListKey(ListWindow<Item>& w, const ListCursor<Item>& cursor, ListPage<Item>& page,
                  KeyCode key) {
  bool clamp = false;
  switch (key) {
    case keys::Up:
      if (w.Current != w.Top) {
        w.Current = cursor.Prev(w.Current);
        --w.BarRow;
        return true;
      }
      if (cursor.Prev(w.Top) == Item{}) return !w.Rules.UpOnFirstEnds;
      w.Top = cursor.Prev(w.Top);
      w.Current = w.Top;
      break;
    case keys::Down:
      if (w.Current != w.Bottom) {
        w.Current = cursor.Next(w.Current);
        ++w.BarRow;
        return true;
      }
      if (cursor.Next(w.Bottom) == Item{}) return true;
      w.Current = cursor.Next(w.Bottom);
      w.Top = cursor.Next(w.Top);
      break;
    case keys::Home:
      if (w.Current != w.Top) {
        w.Current = w.Top;
        w.BarRow = 0;
        return true;
      }
      if (w.Current == cursor.First()) return true;
      w.Top = cursor.First();
      w.Current = w.Top;
      break;
    case keys::End:
      if (w.Current != w.Bottom) {
        w.Current = w.Bottom;
        w.BarRow = w.Shown - 1;
        return true;
      }
      if (w.Current == cursor.Last()) return true;
      w.Current = cursor.Last();
      PlaceTopAbove(w, cursor, w.Rules.Rows - 1);
      break;
    case keys::PgUp: {
      const int step =
          w.Rules.Paging == PageRule::BottomHeadsNext ? w.Rules.Rows - 1 : w.Rules.Rows;
      ScrollWindow(w, cursor, -step);
      clamp = w.Rules.Paging == PageRule::BottomHeadsNext;
      break;
    }
    case keys::PgDn:
      if (w.Rules.Paging == PageRule::BottomHeadsNext) {
        int moved = 0;
        w.Current = cursor.Move(w.Current, w.Shown - 1, moved);
        w.Top = w.Bottom;
        clamp = true;
      } else {
        const bool whole_list = cursor.Prev(w.Top) == Item{} && cursor.Next(w.Bottom) == Item{};
        int moved = 0;
        cursor.Move(w.Bottom, w.Rules.Rows, moved);
        ScrollWindow(w, cursor, w.Rules.Rows);
        if (w.Rules.Paging == PageRule::WholePages && moved < w.Rules.Rows && !whole_list) {
          w.Current = cursor.Last();
        }
      }
      break;
    default:
      return false;
  }
  DrawWindow(w, cursor, page, clamp);
  return true;
}

// Moves the bar until a key of the rules' end keys arrives and gives it back; every other
// key that is not a cursor key is ignored. A pending Redraw is done first.
template <typename Item>
KeyCode RunScrollingList(TextScreen& screen, ListWindow<Item>& w, const ListCursor<Item>& cursor,
                         ListPage<Item>& page) {
  for (;;) {
    if (w.Redraw) {
      DrawWindow(w, cursor, page);
      w.Redraw = false;
    }
    page.ShowBar(w);
    const KeyCode key = screen.ReadKey();
    page.HideBar(w);
    if (ApplyListKey(w, cursor, page, key)) continue;
    if (key == keys::Up) return key;
    const std::uint8_t c = KeyChar(key);
    if (FindKey(key, w.Rules.EndKeys) != 0 ||
        (w.Rules.EndCharsFrom != 0 && c >= w.Rules.EndCharsFrom && c <= 0x7A)) {
      return key;
    }
  }
}

}  // namespace qlz

/*
 * Moves a highlight over a grid of items already on the screen until a key ends the run. OptionBar
 * builds a Bar for the call, highlights the choice and reads one key per turn; Bar::Step works out
 * the next item, and the old and new items are repainted only when the choice changed. Items count
 * from 1 and fill the grid column by column.
 */
#include "widgets/option_bar.h"

#include "screen/screen_library.h"
#include "text/text_ops.h"

namespace qlz {
namespace {

constexpr std::uint8_t kBlink = 0x80;
constexpr std::uint8_t kRightTriangle = 0x10;
constexpr std::uint8_t kLeftTriangle = 0x11;

enum class Move { None, Up, Down, Left, Right };

// Lives for one OptionBar call, as it refers to that call's options. r is at least 1, so
// remainders by it are defined, and n is the length of hot.
struct Bar {
  Ui& ui;
  const OptionBarLayout& layout;
  std::string_view hot;
  const LeaveDirections& leave;
  int n;
  int r;

  void Highlight(int item, std::uint8_t attr) const {
    const int row = OptionItemRow(layout, item);
    const int col = OptionItemCol(layout, item);
    ui.screen.PaintRect(row, col, layout.ItemHeight, layout.ItemWidth, attr);
    ui.screen.SetCursor(row + layout.CursorRowOffset, col + layout.CursorColOffset);
    if (!ui.library.UseColor()) {
      const auto marked = static_cast<std::uint8_t>(attr | kBlink);
      // The marks come after PaintRect, which would otherwise paint over their blinking attribute.
      ui.screen.FillRect(row, col, layout.ItemHeight, 1, marked, kRightTriangle);
      ui.screen.FillRect(row, col + layout.ItemWidth - 1, layout.ItemHeight, 1, marked,
                         kLeftTriangle);
    }
  }

  // The pointer columns are blanked on colour displays too: pictures keep them blank.
  void Unhighlight(int item, std::uint8_t attr) const {
    const int row = OptionItemRow(layout, item);
    const int col = OptionItemCol(layout, item);
    ui.screen.PaintRect(row, col, layout.ItemHeight, layout.ItemWidth, attr);
    ui.screen.FillRect(row, col, layout.ItemHeight, 1, KeepAttr, ' ');
    ui.screen.FillRect(row, col + layout.ItemWidth - 1, layout.ItemHeight, 1, KeepAttr, ' ');
  }

  // Needs an item in 1..n; given one, Step hands back no other.
  bool Blank(int item) const { return hot[static_cast<std::size_t>(item - 1)] == ' '; }

  // One step of a movement from item c. False when the step leaves the bar instead.
  bool Step(Move move, int& c) const {
    switch (move) {
      case Move::Up:
        // With r = 4, items 1, 5 and 9 head their columns. Where no leave is allowed, Up from 5
        // goes on to 4, the foot of the column before.
        if (leave.Up != 0 && (c - 1) % r == 0) return false;
        c = c == 1 ? n : c - 1;
        return true;
      case Move::Down:
        if (leave.Down != 0 && c % r == 0) return false;
        c = c == n ? 1 : c + 1;
        return true;
      case Move::Left:
        if (c > r) {
          c -= r;
        } else {
          if (leave.Left != 0) return false;
          // From the first column to the last: n = 8, r = 4 and c = 2 give 6, which is on the same
          // row.
          c = Wrap(c + n - r);
        }
        return true;
      case Move::Right:
        if (c + r > n) {
          if (leave.Right != 0) return false;
          // The reverse way round: n = 8, r = 4 and c = 6 give 2.
          c = Wrap(c + r - n);
        } else {
          c += r;
        }
        return true;
      case Move::None:
        break;
    }
    return true;
  }

  // Bars with fewer items than RowsPerColumn can step off the item range; wrap back in.
  int Wrap(int c) const { return c < 1 ? n : (c > n ? (c - 1) % n + 1 : c); }
};

Move MovementOf(KeyCode key) {
  switch (key) {
    case keys::Up:
    case keys::PadUp:
      return Move::Up;
    case keys::Down:
    case keys::PadDown:
      return Move::Down;
    case keys::Left:
    case keys::PadLeft:
      return Move::Left;
    case keys::Right:
    case keys::PadRight:
      return Move::Right;
    default:
      return Move::None;
  }
}

}  // namespace

// With TopRow 5, three rows per column, ItemHeight 1 and RowGap 1, item 5 has row index 4 % 3 = 1
// and so stands on row 7.
int OptionItemRow(const OptionBarLayout& layout, int item) {
  const int r = layout.RowsPerColumn > 0 ? layout.RowsPerColumn : 1;
  return layout.TopRow + ((item - 1) % r) * (layout.ItemHeight + layout.RowGap);
}

int OptionItemCol(const OptionBarLayout& layout, int item) {
  const int r = layout.RowsPerColumn > 0 ? layout.RowsPerColumn : 1;
  return layout.LeftCol + ((item - 1) / r) * (layout.ItemWidth + layout.ColGap);
}

KeyCode OptionBar(Ui& ui, int& choice, const OptionBarOptions& options) {
  const OptionBarLayout& layout = options.Layout;
  const LeaveDirections& leave = options.Leave;
  const std::uint8_t normal_attr = options.NormalAttr;
  const std::uint8_t highlight_attr = options.HighlightAttr;
  std::string_view hot_letters = options.HotLetters;
  if (hot_letters.size() > 255) hot_letters = hot_letters.substr(0, 255);
  const int n = static_cast<int>(hot_letters.size());
  const Bar bar{ui,    layout, hot_letters,
                leave, n,      layout.RowsPerColumn > 0 ? layout.RowsPerColumn : 1};
  KeyCode key = 0;
  // Without items nothing is drawn, no key is read and choice stays as it was.
  if (n == 0) return key;
  // Out-of-range choices are never passed; bringing them into range keeps the item
  // arithmetic on the bar.
  if (choice < 1 || choice > n) choice = 1;

  bar.Highlight(choice, highlight_attr);
  for (;;) {
    key = ui.screen.ReadKey();
    const int old = choice;
    bool ends = false;
    Move move = MovementOf(key);
    if (move != Move::None) {
      int c = choice;
      // The first step is taken here; the loop below adds at most n more, so a bar of blank items
      // cannot hold it forever.
      ends = !bar.Step(move, c);
      // Movement passes over blank items; a leave met on the way ends the bar where it was.
      for (int guard = 0; !ends && bar.Blank(c) && guard < n; ++guard) ends = !bar.Step(move, c);
      if (!ends) choice = bar.Wrap(c);
    } else if (key == keys::Home || key == keys::PadHome || key == keys::End ||
               key == keys::PadEnd) {
      const bool home = key == keys::Home || key == keys::PadHome;
      // Home searches downwards from item 1 and End upwards from n: with the first two items
      // blank, Home lands on 3.
      int c = home ? 1 : n;
      for (int guard = 0; !ends && bar.Blank(c) && guard < n; ++guard) {
        ends = !bar.Step(home ? Move::Down : Move::Up, c);
      }
      if (!ends) choice = c;
    } else if (IsHotLetterChar(KeyChar(key))) {
      choice = NextHotLetterItem(hot_letters, choice, KeyChar(key));
    } else if (FindKey(key, options.EndKeys) != 0) {
      // Tested last, so a movement key, Home, End or a hot letter character does not end the bar
      // by being in EndKeys.
      ends = true;
    }
    if (choice != old) {
      bar.Unhighlight(old, normal_attr);
      bar.Highlight(choice, highlight_attr);
    }
    if (ends) break;
  }
  bar.Unhighlight(choice, normal_attr);
  return key;
}

}  // namespace qlz

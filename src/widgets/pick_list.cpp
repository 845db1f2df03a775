/*
 * Moves a highlight up and down a column of rows already on the screen until an end key arrives.
 * Each turn highlights the current row, reads a key, restores the row and only then changes
 * choice, so the row is back to normal on whichever turn the function returns.
 */
#include "widgets/pick_list.h"

#include "screen/screen_library.h"
#include "text/text_ops.h"
#include "widgets/leave_directions.h"

namespace qlz {
namespace {

constexpr std::uint8_t kBlink = 0x80;

}  // namespace

KeyCode PickList(Ui& ui, int& choice, const PickListOptions& options) {
  const int row = options.Row;
  const int col = options.Col;
  const int width = options.Width;
  const std::uint8_t normal_attr = options.NormalAttr;
  const std::uint8_t highlight_attr = options.HighlightAttr;
  std::string_view hot_letters = options.HotLetters;
  if (hot_letters.size() > 255) hot_letters = hot_letters.substr(0, 255);
  const int n = static_cast<int>(hot_letters.size());
  // An empty list gives back 0 without reading a key.
  if (n == 0) return 0;
  if (choice < 1 || choice > n) choice = 1;
  auto blank = [&](int i) { return hot_letters[static_cast<std::size_t>(i - 1)] == ' '; };
  const bool mono = !ui.library.UseColor();

  for (;;) {
    const int r = row + choice - 1;
    ui.screen.PaintRect(r, col, 1, width, highlight_attr);
    ui.screen.SetCursor(r, col + options.CursorCol);
    if (mono) {
      const auto marked = static_cast<std::uint8_t>(highlight_attr | kBlink);
      ui.screen.FillRect(r, col, 1, 1, marked, 0x10);
      ui.screen.FillRect(r, col + width - 1, 1, 1, marked, 0x11);
    }
    const KeyCode key = ui.screen.ReadKey();
    ui.screen.PaintRect(r, col, 1, width, normal_attr);
    if (mono) {
      // KeepAttr leaves the normal attribute just painted; only the pointer marks are blanked.
      ui.screen.FillRect(r, col, 1, 1, KeepAttr, ' ');
      ui.screen.FillRect(r, col + width - 1, 1, 1, KeepAttr, ' ');
    }

    switch (key) {
      case keys::Up:
      case keys::PadUp:
        if (choice == 1) {
          choice = n;
        } else {
          // With letters "A  D", Up from row 4 passes 3 and 2 and stops on 1. The bound is tested
          // before blank, which keeps the index inside the letters.
          do --choice;
          while (choice > 1 && blank(choice));
        }
        break;
      case keys::Down:
      case keys::PadDown:
        if (choice == n) {
          choice = 1;
        } else {
          do ++choice;
          while (choice < n && blank(choice));
        }
        break;
      case keys::Home:
      case keys::PadHome:
        choice = 1;
        break;
      case keys::End:
      case keys::PadEnd:
        choice = n;
        break;
      default:
        if (IsHotLetterChar(KeyChar(key)))
          choice = NextHotLetterItem(hot_letters, choice, KeyChar(key));
        break;
    }
    // Tested after the key has acted, so an end key that also moves changes choice before it is
    // returned.
    if (FindKey(key, options.EndKeys) != 0) return key;
  }
}

}  // namespace qlz

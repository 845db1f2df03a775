#include "widgets/prompt_line.h"

#include <string>

#include "screen/screen_library.h"

namespace qlz {

void ShowPromptLine(Ui& ui, int row, int col, std::string_view text) {
  // Column 80 stays: on row 25 it holds the corner of the main frame. A text too long for
  // columns col..79 loses its last cells rather than cover it.
  const int room = 80 - col;
  std::string shown;
  int cells = 0;
  for (const char c : text) {
    if (c != AttrSwitch) {
      if (cells >= room) break;
      ++cells;
    }
    shown.push_back(c);
  }
  ui.screen.FillRect(row, col, 1, room, ui.colors.Colors[2], ' ');
  ShowMarkedText(ui.screen, row, col, ui.colors.Colors[2], ui.colors.Colors[3], shown);
}

}  // namespace qlz

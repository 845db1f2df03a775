#include "widgets/prompt_line.h"

#include "screen/screen_library.h"

namespace qlz {

void ShowPromptLine(Ui& ui, int row, int col, std::string_view text) {
  // Column 80 stays: on row 25 it holds the corner of the main frame.
  ui.screen.FillRect(row, col, 1, 80 - col, ui.colors.Colors[2], ' ');
  ShowMarkedText(ui.screen, row, col, ui.colors.Colors[2], ui.colors.Colors[3], text);
}

}  // namespace qlz

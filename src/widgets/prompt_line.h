// The one-line key hint at the foot of a screen.
#pragma once

#include <string_view>

#include "widgets/ui.h"

namespace qlz {

// Blanks row from col through column 79 in Colors[2] and shows the marked text there
// (0x02 switches between Colors[2] and Colors[3]). Column 80 is never touched.
void ShowPromptLine(Ui& ui, int row, int col, std::string_view text);

}  // namespace qlz

// Help pages from the screen library, shown over any screen; the screen and the cursor are
// as before when they return.
#pragma once

#include <cstdint>

#include "screen/widget_items.h"
#include "widgets/ui.h"

namespace qlz {

// One page over the help background; returns after any key.
void ShowHelpPage(Ui& ui, int page);

// The pages of a topic with a page counter and a Previous / Next / Exit bar, from the
// first page until Esc (or Enter on Exit). The bar reopens on the item last used
// (ui.help_choice).
void HelpViewer(Ui& ui, const HelpTopic& topic);

}  // namespace qlz

// Help pages from the screen library, shown over any screen; the screen and the cursor are
// as before when they return.
#pragma once

#include <cstdint>

#include "widgets/ui.h"

namespace qlz {

// A count and that many help page numbers (screen library pictures).
struct HelpTopic {
  std::uint8_t count = 0;
  std::uint8_t pages[9] = {};
};

namespace help {
inline constexpr HelpTopic kMainMenu{3, {26, 27, 28}};
inline constexpr HelpTopic kBrowseSearchMenu{2, {31, 32}};
inline constexpr HelpTopic kMatchList{2, {34, 35}};
inline constexpr HelpTopic kEntryForm{3, {37, 38, 39}};
inline constexpr HelpTopic kReportDialog{2, {40, 41}};
inline constexpr HelpTopic kStatistics{2, {42, 43}};
// Single pages for ShowHelpPage.
inline constexpr int kFileChooserPage = 29;
inline constexpr int kCreateCatalogPage = 30;
inline constexpr int kEntryViewerPage = 33;
inline constexpr int kKeywordPage = 36;
}  // namespace help

// One page over the help background; returns after any key.
void ShowHelpPage(Ui& ui, int page);

// The pages of a topic with a page counter and a Previous / Next / Exit bar, from the
// first page until Esc (or Enter on Exit). The bar reopens on the item last used
// (ui.help_choice).
void HelpViewer(Ui& ui, const HelpTopic& topic);

}  // namespace qlz

// The screen-library items of the dialogs, in one place: the picture each one shows, the
// item grids of the option bars drawn over them and the help topics they open. The items
// the widgets draw themselves come with widget_items.h.
#pragma once

#include "screen/widget_items.h"

namespace qlz {

namespace pictures {
inline constexpr int kTitle = 6;
inline constexpr int kMainMenuPanel = 7;
inline constexpr int kBrowseSearchMenu = 8;
inline constexpr int kViewerBar = 9;
// The entry form: its command area with the option bar labels (shown at (23, 1)) and its
// background (shown at (1, 1)), which the viewer shows as well.
inline constexpr int kFormCommands = 10;
inline constexpr int kEntryForm = 11;
inline constexpr int kMatchList = 12;
inline constexpr int kKeywordPanel = 13;
inline constexpr int kKeywordSearch = 14;
inline constexpr int kSearchInput = 15;
inline constexpr int kSearchProgress = 16;
inline constexpr int kInformation = 21;
inline constexpr int kReportDialog = 22;
inline constexpr int kStatistics = 23;
inline constexpr int kFileChooser = 24;
inline constexpr int kCreateCatalog = 25;
}  // namespace pictures

namespace bars {
inline constexpr OptionBarLayout kMainMenu{12, 3, 3, 3, 23, 1, 3, 1, 2};
inline constexpr OptionBarLayout kStatistics{22, 3, 1, 1, 23, 1, 3, 0, 5};
inline constexpr OptionBarLayout kKeywordSearch{23, 2, 1, 1, 17, 1, 3, 0, 7};
inline constexpr OptionBarLayout kEntryViewer{22, 2, 2, 1, 17, 1, 3, 0, 7};
inline constexpr OptionBarLayout kMatchList{23, 2, 1, 1, 13, 1, 3, 0, 5};
inline constexpr OptionBarLayout kReportDialog{19, 2, 1, 1, 23, 1, 4, 0, 7};
inline constexpr OptionBarLayout kCreateCatalog{20, 3, 1, 1, 21, 1, 6, 0, 5};
inline constexpr OptionBarLayout kEntryForm{23, 2, 1, 1, 23, 1, 4, 0, 5};
}  // namespace bars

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

}  // namespace qlz

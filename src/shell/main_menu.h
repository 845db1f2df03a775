// The program's main line: the main background, the information screen, the main menu and
// the exit screen.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "screen/text_screen.h"
#include "widgets/ui.h"

namespace qlz {

// Texts of the main line.
namespace shell_text {
inline constexpr std::string_view kLeaveQuestion = "Are you sure you want to leave QLZ INDEXER?";
inline constexpr std::string_view kNeedCatalog1 =
    "You cannot perform this action until you open a catalog.";
inline constexpr std::string_view kNeedCatalog2 =
    "Please open an existing catalog or create a new one.    ";
inline constexpr std::string_view kNotAvailable1 = "This command is not available yet.";
inline constexpr std::string_view kNotAvailable2 = "It comes with a later version of QLZ INDEXER.";
inline constexpr std::string_view kTelephone =
    "For subscriptions or product information, please call 1-800-555-0147";
}  // namespace shell_text

// The commands behind the main menu items. An empty command shows the "not available yet"
// notice instead; an empty catalog_open means no catalog is ever open.
struct MainMenuCommands {
  std::function<bool()> catalog_open;
  std::function<void()> create_catalog;  // item 1
  std::function<void()> load_catalog;    // item 2
  std::function<void()> merge_catalog;   // item 3
  std::function<void()> add_entries;     // item 4
  std::function<void()> browse_search;   // item 5
  std::function<void()> statistics;      // item 6; redraws the main background itself
};

// Frames the whole screen in Colors[2] and shows the title under the top edge.
void MainBackground(Ui& ui);
// The information screen; returns after any key with rows 10 and 11 blanked.
void ShowInformation(Ui& ui);
// The main menu loop; returns when the user leaves.
void MainMenu(Ui& ui, const MainMenuCommands& commands);
// The notice shown by commands that this version does not have.
void ShowNotAvailable(Ui& ui);
// The exit screen: the top eleven rows framed with the telephone line, the rest blank.
void ShowFarewell(Ui& ui);
// Rows 1-11 of the screen as code page 437 lines, so the exit screen can be printed to the
// normal screen once the terminal has been put back.
std::vector<std::string> FarewellLines(const TextScreen& screen);

}  // namespace qlz

/*
 * Draws the main screens and runs the menu loop from which the program's commands start. MainMenu
 * lets the option bar choose an item, checks whether the item needs an open catalog, and calls the
 * matching function from MainMenuCommands, so it knows nothing of how the commands work. The
 * caller draws the background, through ShowInformation, before the menu starts. On the way out
 * ShowFarewell has to come before FarewellLines, which copies whatever the screen then holds.
 */
#include "shell/main_menu.h"

#include "screen/library_items.h"
#include "screen/screen_library.h"
#include "widgets/help_viewer.h"
#include "widgets/message_box.h"
#include "widgets/option_bar.h"

namespace qlz {
namespace {

// Nine letters, as many as there are menu items. A and L occur more than once, so a letter alone
// does not identify an item.
constexpr std::string_view kHotLetters = "CLMABAHAL";
// Shared by ShowFarewell and FarewellLines, so that the rows framed are the rows copied.
constexpr int kFarewellRows = 11;

// Runs a command, or tells that this version lacks it.
void RunCommand(Ui& ui, const std::function<void()>& command) {
  if (command) {
    command();
  } else {
    ShowNotAvailable(ui);
  }
}

// Merge, add, browse and statistics. The range follows the case numbers in MainMenu and has to
// move with them.
bool NeedsCatalog(int item) {
  return item >= 3 && item <= 6;
}

}  // namespace

void MainBackground(Ui& ui) {
  const std::uint8_t ground = ui.colors.Colors[2];
  ui.screen.DrawFrame(1, 1, 25, 80, ground, ground, SingleFrame);
  ui.library.ShowScreen(2, 0, pictures::kTitle);
}

void ShowInformation(Ui& ui) {
  MainBackground(ui);
  ui.library.ShowScreen(10, 0, pictures::kInformation);
  ui.screen.SetCursor(23, 27);
  // Only waits; which key was pressed does not matter.
  ui.screen.ReadKey();
  // The menu panel drawn next covers the rows from 12 on.
  ui.screen.FillRect(10, 2, 2, 78, ui.colors.Colors[2], ' ');
}

void ShowNotAvailable(Ui& ui) {
  MessageBox(ui, shell_text::kNotAvailable1, shell_text::kNotAvailable2,
             MessageKind::PressAnyKeyQuiet, ui.colors.Colors[12]);
}

void MainMenu(Ui& ui, const MainMenuCommands& commands) {
  static constexpr KeyList kEndKeys = MakeKeyList(keys::Enter, keys::F1, keys::Esc);
  // Declared outside the loop so that the bar comes back on the item last used.
  int item = 1;
  bool leave = false;
  bool panel_shown = false;
  while (!leave) {
    if (!panel_shown) {
      ui.library.ShowScreen(12, 3, pictures::kMainMenuPanel);
      panel_shown = true;
    }
    const KeyCode key = OptionBar(ui, item,
                                  {.Layout = bars::kMainMenu,
                                   .HotLetters = kHotLetters,
                                   .EndKeys = kEndKeys,
                                   .NormalAttr = ui.colors.Colors[0],
                                   .HighlightAttr = ui.colors.Colors[1]});
    if (key == keys::F1) {
      // The viewer puts the screen back, so the panel stays as it is.
      HelpViewer(ui, help::kMainMenu);
      continue;
    }
    if (key == keys::Esc) {
      // The panel is not marked for redrawing, so answering no returns straight to the bar.
      leave = AskYesNo(ui, shell_text::kLeaveQuestion, "", ui.colors.Colors[11]);
      continue;
    }
    if (key != keys::Enter) continue;

    // Asked again on each Enter, because the command run before may have opened or closed a
    // catalog.
    const bool open = commands.catalog_open && commands.catalog_open();
    if (NeedsCatalog(item) && !open) {
      ShowError(ui, shell_text::kNeedCatalog1, shell_text::kNeedCatalog2);
      continue;
    }
    // Whatever runs next may draw over the panel, so the next round shows it again. The refusal
    // above skips this and keeps the panel.
    panel_shown = false;
    switch (item) {
      case 1:
        RunCommand(ui, commands.create_catalog);
        break;
      case 2:
        RunCommand(ui, commands.load_catalog);
        break;
      case 3:
        RunCommand(ui, commands.merge_catalog);
        break;
      case 4:
        RunCommand(ui, commands.add_entries);
        // Restores the frame and title, even if only the notice was shown; the panel follows at
        // the top of the loop.
        MainBackground(ui);
        break;
      case 5:
        RunCommand(ui, commands.browse_search);
        MainBackground(ui);
        break;
      case 6:
        RunCommand(ui, commands.statistics);
        break;
      case 7:
        HelpViewer(ui, help::kMainMenu);
        break;
      case 8:
        ShowInformation(ui);
        break;
      case 9:
        // Leaves at once, whereas Esc asks first.
        leave = true;
        break;
      default:
        break;
    }
  }
}

void ShowFarewell(Ui& ui) {
  ui.screen.DrawFrame(1, 1, kFarewellRows, 80, KeepAttr, ui.colors.Colors[2], SingleFrame);
  ui.screen.WriteCentered(10, 1, 80, KeepAttr, shell_text::kTelephone);
  // Blanks 14 rows from row 12 on, which reaches row 25, the last one.
  ui.screen.FillRect(12, 1, 14, 80, 7, ' ');
  ui.screen.SetCursor(12, 1);
}

std::vector<std::string> FarewellLines(const TextScreen& screen) {
  std::vector<std::string> lines;
  for (int row = 1; row <= kFarewellRows; ++row) {
    std::string line;
    for (int col = 1; col <= kScreenCols; ++col) {
      // Takes the characters without their colours. Trailing blanks stay, so each line is
      // kScreenCols long.
      line.push_back(static_cast<char>(screen.CellAt(row, col).ch));
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace qlz

#include "widgets/help_viewer.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "screen/screen_library.h"
#include "widgets/option_bar.h"

namespace qlz {
namespace {

constexpr int kPageRow = 4;
constexpr int kPageCol = 7;

// The row is in the high byte and the column in the low one: 0x1850 is row 24, column 80.
void RestoreCursor(Ui& ui, std::uint16_t cursor) {
  ui.screen.SetCursor(cursor >> 8, cursor & 0xFF);
}

}  // namespace

void ShowHelpPage(Ui& ui, int page) {
  const CellBlock saved = ui.screen.SaveRect(1, 1, 25, 80);
  ui.library.ShowScreen(1, 1, pictures::kHelpBackground);
  ui.library.ShowScreen(24, 1, pictures::kHelpPageBar);
  const std::uint16_t cursor = ui.screen.GetCursor();
  ui.screen.SetCursor(24, 26);
  ui.library.ShowScreen(kPageRow, kPageCol, page);
  ui.screen.ReadKey();
  ui.screen.PutImage(1, 1, saved);
  RestoreCursor(ui, cursor);
}

void HelpViewer(Ui& ui, const HelpTopic& topic) {
  const int count = std::min<int>(topic.count, static_cast<int>(std::size(topic.pages)));
  if (count == 0) return;
  const CellBlock saved = ui.screen.SaveRect(1, 1, 25, 80);
  ui.library.ShowScreen(1, 1, pictures::kHelpBackground);
  ui.library.ShowScreen(24, 1, pictures::kHelpViewerBar);
  int page = 1;
  const std::uint16_t cursor = ui.screen.GetCursor();

  // "┤ Page n of count ├": the junctions in HelpColors[3], the words in HelpColors[2]; the
  // page digit goes in column 14.
  std::string line = "\xB4\x02 Page   of ";
  line += std::to_string(count);
  line += " \x02\xC3";
  ShowMarkedText(ui.screen, 22, 7, ui.colors.HelpColors[3], ui.colors.HelpColors[2], line);
  ui.screen.SetCursor(25, 80);

  const KeyList end_keys = MakeKeyList(keys::PgUp, keys::PgDn, keys::Esc, keys::Enter);
  constexpr KeyCode kItemKeys[] = {keys::PgUp, keys::PgDn, keys::Esc};
  bool show = true;
  for (;;) {
    if (show) {
      ui.library.ShowScreen(kPageRow, kPageCol, topic.pages[page - 1]);
      ui.screen.WriteChars(22, 14, std::to_string(page));
    }
    KeyCode key = OptionBar(ui, ui.help_choice,
                            {.Layout = bars::kHelpViewer,
                             .HotLetters = "PNE",
                             .EndKeys = end_keys,
                             .NormalAttr = ui.colors.Colors[0],
                             .HighlightAttr = ui.colors.Colors[1]});
    if (key == keys::Enter && ui.help_choice >= 1 && ui.help_choice <= 3) {
      key = kItemKeys[ui.help_choice - 1];
    }
    const int old = page;
    if (key == keys::PgDn) page = page < count ? page + 1 : 1;
    if (key == keys::PgUp) page = page > 1 ? page - 1 : count;
    if (key == keys::Esc) break;
    show = page != old;
  }
  ui.screen.PutImage(1, 1, saved);
  RestoreCursor(ui, cursor);
}

}  // namespace qlz

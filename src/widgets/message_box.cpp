#include "widgets/message_box.h"

#include <algorithm>
#include <string>

#include "text/short_string.h"
#include "text/text_ops.h"

namespace qlz {
namespace {

constexpr int kBoxRow = 10;
constexpr std::uint8_t kShadowAttr = 8;

struct KindInfo {
  int min_inner;
  std::string_view prompt;
  int prompt_col;
  int cursor_col;
};

// Indexed by MessageKind; Close has no row of its own.
constexpr KindInfo kKinds[] = {
    {0, "", 0, 0},
    {15, "Please Wait...", 34, 48},
    {28, "Press any key to continue...", 27, 55},
    {15, "Press Y or N:", 32, 46},
    {21, "Press ESC to abort:", 32, 52},
    {29, "Press any key to continue...", 27, 55},
    {0, "", 0, 0},
};

void CloseBox(Ui& ui) {
  if (!ui.box.open) return;
  ui.screen.PutImage(kBoxRow, ui.box.col, ui.box.saved);
  ui.screen.SetCursor(ui.box.cursor >> 8, ui.box.cursor & 0xFF);
  ui.box.open = false;
}

// Reads keys until Y, N or Esc; true for Y.
bool ReadYesNo(Ui& ui) {
  for (;;) {
    const std::uint8_t c = UpCase(KeyChar(ui.screen.ReadKey()));
    if (c == 'Y') return true;
    if (c == 'N' || c == 27) return false;
  }
}

}  // namespace

void MessageBox(Ui& ui, std::string_view line1, std::string_view line2, MessageKind kind,
                std::uint8_t attr) {
  const auto k = static_cast<std::size_t>(kind);
  if (kind == MessageKind::Close || k >= std::size(kKinds)) {
    CloseBox(ui);
    return;
  }
  const KindInfo& info = kKinds[k];
  const int inner =
      std::max({static_cast<int>(line1.size()), static_cast<int>(line2.size()), info.min_inner});
  const int width = std::min(inner + 6, 78);
  const int height = line2.empty() ? 7 : 8;
  const int col = (80 - width) / 2 + 1;

  // A second box would lose what the first one covers; close it first so the screen
  // under both comes back in the end.
  CloseBox(ui);
  ui.box.open = true;
  ui.box.col = col;
  ui.box.saved = ui.screen.SaveRect(kBoxRow, col, height + 1, width + 2);
  ui.box.cursor = ui.screen.GetCursor();

  ui.screen.DrawFrame(kBoxRow, col, height, width, attr, attr, DoubleFrame);
  if (ui.screen.adapter_kind() != AdapterKind::Mono) {
    ui.screen.PaintRect(kBoxRow + height, col + 2, 1, width, kShadowAttr);
    ui.screen.PaintRect(kBoxRow + 1, col + width, height, 2, kShadowAttr);
  }
  ui.screen.WriteCentered(12, 1, 80, KeepAttr, line1);
  if (!line2.empty()) ui.screen.WriteCentered(13, 1, 80, KeepAttr, line2);

  const int prompt_row = height + 7;
  if (!info.prompt.empty()) {
    if (kind == MessageKind::PressAnyKey) ui.screen.Beep();
    ui.screen.WriteChars(prompt_row, info.prompt_col, info.prompt);
    ui.screen.SetCursor(prompt_row, info.cursor_col);
  }
  if (kind == MessageKind::PressAnyKey || kind == MessageKind::PressAnyKeyQuiet) {
    ui.screen.ReadKey();
    CloseBox(ui);
    return;
  }
  // A box that stays open usually announces work that reads no key for a while: show it
  // now rather than at the next key read.
  ui.screen.Flush();
}

void ShowError(Ui& ui, std::string_view line1, std::string_view line2) {
  MessageBox(ui, line1, line2, MessageKind::PressAnyKey, ui.colors.Colors[11]);
}

bool AskYesNo(Ui& ui, std::string_view line1, std::string_view line2, std::uint8_t attr) {
  MessageBox(ui, line1, line2, MessageKind::YesNoPrompt, attr);
  const bool yes = ReadYesNo(ui);
  MessageBox(ui, "", "", MessageKind::Close, 0);
  return yes;
}

bool AskYesNoInline(Ui& ui, int row, std::string_view question) {
  const int length = static_cast<int>(question.size());
  const int col = (71 - length) / 2 + 1;
  std::string text(question);
  text += " (Y/N)  ";
  ui.screen.WriteChars(row, col, text);
  ui.screen.SetCursor(row, col + length + 8);
  return ReadYesNo(ui);
}

}  // namespace qlz

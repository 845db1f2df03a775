#include "widgets/progress.h"

#include <string>

#include "screen/screen_library.h"
#include "screen/widget_items.h"
#include "widgets/message_box.h"

namespace qlz {
namespace {

constexpr int kBarWidth = 32;
constexpr std::size_t kMaxCaption = 34;
constexpr std::uint8_t kFullBlock = 0xDB;
constexpr char kLeftHalfBlock = '\xDD';

}  // namespace

void OpenProgress(Ui& ui, int row, int col, int total, std::string_view noun,
                  std::string_view caption) {
  caption = caption.substr(0, kMaxCaption);
  ui.library.ShowScreen(row, col, pictures::kProgressPanel);
  const int length = static_cast<int>(caption.size());
  const int c = col + (41 - length) / 2 + 1;
  ui.screen.WriteChars(row + 1, c, caption);
  ui.screen.SetCursor(row + 1, c + length);
  StartProgressBar(ui, row + 3, col + 4, kBarWidth, total, noun);
}

void StartProgressBar(Ui& ui, int row, int col, int width, int total, std::string_view noun) {
  ui.progress.row = row;
  ui.progress.col = col;
  ui.progress.width = width;
  ui.progress.noun = noun;  // the text variable cuts it to 20 characters
  ui.progress.total = total;
  ui.progress.scale = total > 0 ? 2.0 * width / total : 0.0;
  ui.progress.sent = false;
  ui.progress.polled = false;
}

namespace {

// True when the keyboard is to be polled at this step; sends the screen when it is due.
bool PaceStep(Ui& ui, int done) {
  ProgressBar& bar = ui.progress;
  const std::int64_t now = bar.clock();
  const bool last = bar.total > 0 && done >= bar.total;
  if (last || !bar.sent || now - bar.last_sent_us >= kProgressFrameUs) {
    ui.screen.Flush();
    bar.sent = true;
    bar.last_sent_us = now;
  }
  if (!last && bar.polled && now - bar.last_poll_us < kProgressPollUs) return false;
  bar.polled = true;
  bar.last_poll_us = now;
  return true;
}

void DrawBar(Ui& ui, int done) {
  ProgressBar& bar = ui.progress;
  // Rounded to the nearest half cell, an exact half going up. Never past the track, so a
  // caller counting one unit too many cannot write beyond the panel.
  long halves = static_cast<long>(done * bar.scale + 0.5);
  if (halves < 0) halves = 0;
  if (halves > 2L * bar.width) halves = 2L * bar.width;
  const int full = static_cast<int>(halves / 2);
  if (full > 0) ui.screen.FillRect(bar.row, bar.col, 1, full, KeepAttr, kFullBlock);
  if (halves % 2 == 1) {
    ui.screen.WriteChars(bar.row, bar.col + full, std::string_view(&kLeftHalfBlock, 1));
  }
}

}  // namespace

bool StepProgress(Ui& ui, int done) {
  ProgressBar& bar = ui.progress;
  DrawBar(ui, done);

  const bool key_waiting =
      bar.clock ? PaceStep(ui, done) && ui.screen.KeyWaiting() : ui.screen.KeyPressed();
  if (key_waiting) {
    if (KeyChar(ui.screen.ReadKey()) == 27) {
      std::string question = "Are you sure you want to cancel this ";
      question += bar.noun.View();
      question += "?";
      return AskYesNo(ui, question, "", ui.colors.Colors[11]);
    }
  }
  return false;
}

void ShowProgress(Ui& ui, int done) {
  DrawBar(ui, done);
  ui.screen.Flush();
}

void DropKeysTypedMeanwhile(Ui& ui) {
  while (ui.screen.KeyPressed()) ui.screen.ReadKey();
}

}  // namespace qlz

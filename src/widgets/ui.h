// The program-wide interface state every dialog works with: the screen, the screen
// library with its colours, and the widgets' own program-wide state. One instance, made at
// start-up and passed to every dialog.
#pragma once

#include <cstdint>
#include <functional>

#include "screen/cell.h"
#include "screen/color_scheme.h"
#include "screen/text_screen.h"
#include "text/short_string.h"

namespace qlz {

class ScreenLibrary;

// Line editor state that lives for the whole run.
struct EditorState {
  bool InsertMode = false;
  bool AutoAdvance = false;
  CursorShape NormalCursorShape = 0x0607;
};

// The one message box that may be open: its left column, the cells it covers (with the
// shadow area) and the cursor position when it opened (row high, column low).
struct OpenMessageBox {
  bool open = false;
  int col = 0;
  CellBlock saved;
  std::uint16_t cursor = 0;
};

// The one progress bar: where it is, half-cells per unit of work, and the noun of the
// cancel question.
//
// With a clock (monotonic microseconds; the real terminal's program sets one) the steps
// are paced: the bar is drawn on the screen at every step, but the screen is sent to the
// terminal at most every kProgressFrameUs and the keyboard polled at most every
// kProgressPollUs, and the last step of the total does both. Without one every step sends
// and polls (headless runs, whose keys are scripted per poll).
constexpr std::int64_t kProgressFrameUs = 1000000 / 60;
constexpr std::int64_t kProgressPollUs = 1000;

struct ProgressBar {
  int row = 0;
  int col = 0;
  int width = 0;
  int total = 0;
  double scale = 0;
  ShortString noun{20};

  std::function<std::int64_t()> clock;
  bool sent = false;  // the screen was sent, at last_sent_us, since the bar started
  std::int64_t last_sent_us = 0;
  bool polled = false;  // the keyboard was polled, at last_poll_us, since the bar started
  std::int64_t last_poll_us = 0;
};

struct Ui {
  Ui(TextScreen& s, ScreenLibrary& l) : screen(s), library(l) {}

  TextScreen& screen;
  ScreenLibrary& library;
  ColorScheme colors;
  EditorState editor;
  OpenMessageBox box;
  ProgressBar progress;
  // The help viewer's bar reopens on the item last used; it starts on Next.
  int help_choice = 2;
};

}  // namespace qlz

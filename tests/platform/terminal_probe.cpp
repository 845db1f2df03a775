// A small program around the real terminal for the pseudo-terminal tests: it draws a
// known screen, reports "R" on descriptor 3 when it waits for keys, then each key as four
// hex digits, and ends on Ctrl-Q after reporting "T" and a sample of its printed text.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/ncurses_terminal.h"
#include "platform/program_exit.h"
#include "screen/text_screen.h"

namespace {

void Report(const char* text) {
  const std::string line = std::string(text) + "\n";
  if (write(3, line.data(), line.size()) < 0) _exit(3);
}

}  // namespace

int main() {
  std::string error;
  auto terminal = qlz::NcursesTerminal::Start(error);
  if (!terminal) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }
  qlz::TextScreen screen(*terminal);
  screen.DetectVideo();
  screen.DrawFrame(1, 1, 25, 80, 0x17, 0x1E, qlz::DoubleFrame);
  screen.WriteText(2, 3, 0x4F, "PROBE \x82\x9C\xB0");
  screen.SetCursor(25, 80);
  screen.Flush();
  Report("R");
  for (;;) {
    const qlz::KeyCode key = screen.ReadKey();
    if (key == 0x1011) {  // Ctrl-Q: reports how the terminal would print ┌─┐é, and ends
      Report(("T " + terminal->HostText("\xDA\xC4\xBF\x82")).c_str());
      break;
    }
    // F2, F3, F4 set the insert, hidden and normal cursor for the next flush.
    if (key == qlz::keys::F2) screen.SetCursorShape(qlz::kBlockCursor);
    if (key == qlz::keys::F3) screen.SetCursorShape(qlz::kHiddenCursor);
    if (key == qlz::keys::F4) screen.SetCursorShape(terminal->InitialCursorShape());
    char hex[8];
    std::snprintf(hex, sizeof hex, "%04X", key);
    Report(hex);
  }
  qlz::RunShutdown();
  return 0;
}

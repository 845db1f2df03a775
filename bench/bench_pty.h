// The real terminal on an 80 x 25 pseudo-terminal, for the benchmarks that count what the
// program sends or time it with ncurses in the loop.
#pragma once

#include <pty.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/ncurses_terminal.h"

namespace qlz {

// Opens the pseudo-terminal and sets the terminal type and locale the figures are taken
// with. False when the host gives no pseudo-terminal.
inline bool OpenBenchPty(int& master, int& slave) {
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) return false;
  setenv("TERM", "xterm-256color", 1);
  setenv("LC_ALL", "C.UTF-8", 1);
  return true;
}

// Starts the ncurses terminal on the slave side, inside this process.
inline std::unique_ptr<NcursesTerminal> StartBenchTerminal(int slave, std::string& error) {
  NcursesTerminal::Options options;
  options.in_fd = slave;
  options.out_fd = slave;
  options.own_process = false;
  return NcursesTerminal::Start(error, options);
}

}  // namespace qlz

// Start-up, the run and the way out of the program, on a terminal and file system given
// by the caller, so the whole program can also run headless on an in-memory terminal.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/terminal.h"
#include "text/cp437.h"

namespace qlz {

// The file the pictures, help pages and colours come from.
inline constexpr std::string_view kScreenLibraryName = "VUZODUZA.TSL";

struct ProgramSetup {
  FileSystem& files;
  // The command-line arguments after the program name.
  std::vector<std::string> args;
  // Brings the terminal up. It is called only once the screen library is open, so that
  // nothing is drawn when the program cannot start; null (with error set) when there is no
  // usable terminal.
  std::function<Terminal*(std::string& error)> start_terminal;
  // Where the message about a missing screen library goes (standard output).
  std::ostream& out;
  // Where a terminal that cannot start is reported (standard error).
  std::ostream& errors;
  // Replaces the installed data folder searched for the screen library (empty: none).
  std::optional<std::string> data_dir;
  // A catalog file to load after the information screen, as typed on the command line;
  // empty for none.
  std::string catalog;
  // Monotonic microseconds for pacing the progress bars (see ProgressBar); unset, every
  // progress step sends the screen and polls the keyboard.
  std::function<std::int64_t()> progress_clock = {};
  // How disk reports and printouts are written (--utf8: UTF-8 with LF line ends).
  OutputEncoding output_encoding = OutputEncoding::Cp437CrLf;
};

struct ProgramResult {
  // 0; 1 when the screen library or the terminal cannot be used; 2 when the catalog given
  // cannot name a catalog location.
  int exit_code = 0;
  // The framed top rows of the exit screen in code page 437, to print once the terminal is
  // put back, in the glyphs the terminal showed them in; empty when the program ended
  // before the exit screen.
  std::vector<std::string> farewell;
};

// Runs the program from start-up to the exit screen and closes the open catalog.
ProgramResult RunProgram(const ProgramSetup& setup);

}  // namespace qlz

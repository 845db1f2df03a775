// The program: the real terminal and files around the main line.
#include <chrono>
#include <cstdint>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "platform/ncurses_terminal.h"
#include "platform/posix_file_system.h"
#include "platform/program_exit.h"
#include "shell/program.h"

int main(int argc, char** argv) {
  qlz::PosixFileSystem files;
  std::unique_ptr<qlz::NcursesTerminal> terminal;

  qlz::ProgramSetup setup{
      files,
      std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc),
      [&terminal](std::string& error) -> qlz::Terminal* {
        terminal = qlz::NcursesTerminal::Start(error);
        return terminal.get();
      },
      std::cout,
      std::cerr,
      std::nullopt,
      [] {
        return std::int64_t{std::chrono::duration_cast<std::chrono::microseconds>(
                                std::chrono::steady_clock::now().time_since_epoch())
                                .count()};
      }};
  const qlz::ProgramResult result = qlz::RunProgram(setup);

  // The terminal is put back first; the exit screen's top rows are then printed to the
  // normal screen so they stay above the shell prompt.
  qlz::RunShutdown();
  terminal.reset();
  for (const std::string& line : result.farewell) std::cout << line << '\n';
  std::cout.flush();
  return result.exit_code;
}

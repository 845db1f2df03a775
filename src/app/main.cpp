// The program: the command line, then the real terminal and files around the main line.
#include <chrono>
#include <cstdint>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "platform/ncurses_terminal.h"
#include "platform/posix_file_system.h"
#include "platform/program_exit.h"
#include "shell/command_line.h"
#include "shell/program.h"
#include "text/cp437.h"

int main(int argc, char** argv) {
  const qlz::CommandLine line =
      qlz::ParseCommandLine(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
  // Help, the version and usage errors never touch the terminal.
  switch (line.action) {
    case qlz::CommandLine::Action::Help:
      std::cout << qlz::UsageText();
      return 0;
    case qlz::CommandLine::Action::Version:
      std::cout << qlz::VersionText();
      return 0;
    case qlz::CommandLine::Action::BadUsage:
      std::cerr << "qlzindex: " << line.problem << "\n" << qlz::ShortUsageText();
      return 2;
    case qlz::CommandLine::Action::Run:
      break;
  }

  qlz::PosixFileSystem files;
  std::unique_ptr<qlz::NcursesTerminal> terminal;

  qlz::ProgramSetup setup{
      files,
      line.display_args,
      [&terminal](std::string& error) -> qlz::Terminal* {
        terminal = qlz::NcursesTerminal::Start(error);
        return terminal.get();
      },
      std::cout,
      std::cerr,
      std::nullopt,
      line.catalog,
      [] {
        return std::int64_t{std::chrono::duration_cast<std::chrono::microseconds>(
                                std::chrono::steady_clock::now().time_since_epoch())
                                .count()};
      }};
  if (line.utf8_output) setup.output_encoding = qlz::OutputEncoding::Utf8Lf;
  const qlz::ProgramResult result = qlz::RunProgram(setup);

  // The exit screen's top rows are printed to the normal screen once the terminal is put
  // back, so they stay above the shell prompt; they keep the glyphs (or the ASCII
  // stand-ins) the full screen used.
  std::vector<std::string> farewell;
  for (const std::string& row : result.farewell) {
    farewell.push_back(terminal ? terminal->HostText(row) : qlz::Cp437ToUtf8(row));
  }
  qlz::RunShutdown();
  terminal.reset();
  for (const std::string& text : farewell) std::cout << text << '\n';
  std::cout.flush();
  return result.exit_code;
}

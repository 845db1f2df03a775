// The program's command line: the single-letter display options, the printer option, one
// catalog file to load at start, and --help and --version.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qlz {

struct CommandLine {
  enum class Action { Run, Help, Version, BadUsage };
  Action action = Action::Run;
  // Everything that is not the catalog, in order, for the display-option parsing (single
  // letters, "P=..."; longer words are ignored there).
  std::vector<std::string> display_args;
  // The catalog file as typed; empty when none was given.
  std::string catalog;
  // For BadUsage: what was wrong, one line.
  std::string problem;
};

// An argument names a catalog when it contains '/' or ends in ".QLX" in any letter case;
// a single letter is a display option and "P=..." the printer option.
bool IsCatalogArgument(std::string_view arg);

CommandLine ParseCommandLine(const std::vector<std::string>& args);

// The text of --help and of --version, each ending with a line end.
std::string UsageText();
std::string VersionText();

}  // namespace qlz

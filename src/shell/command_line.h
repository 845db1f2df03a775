// The program's command line: the single-letter display options, the printer option, one
// catalog file to load at start, the report encoding, and --help and --version.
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
  // The catalog file as typed, with ".QLX" added to a name typed without an extension;
  // empty when none was given.
  std::string catalog;
  // --utf8: reports and printouts in UTF-8 with LF line ends instead of code page 437
  // with CR LF.
  bool utf8_output = false;
  // For BadUsage: what was wrong, one line.
  std::string problem;
};

// A single letter is a display option and "P=..." the printer option; every other word
// (not an option starting with '-') names a catalog.
bool IsCatalogArgument(std::string_view arg);

// A catalog argument as the load command takes a file: its last component must be a
// catalog's name, at most 8 characters that a file name may hold, followed by ".QLX" in
// any letter case or by nothing, when ".QLX" is added. False, with problem set, when it
// cannot name a catalog.
bool CatalogFileOfArgument(std::string_view arg, std::string& file, std::string& problem);

CommandLine ParseCommandLine(const std::vector<std::string>& args);

// The text of --help and of --version, each ending with a line end.
std::string UsageText();
// The two synopsis lines that follow a refused command line, and the pointer to --help.
std::string ShortUsageText();
std::string VersionText();

}  // namespace qlz

/*
 * Turns the program's arguments into a CommandLine and supplies the usage and version texts. CLI11
 * separates flags from plain words; the words are then split into one catalog path and the display
 * arguments. Help takes precedence over version, and both are decided before the words are looked
 * at, so a second catalog name is not reported alongside them.
 */
#include "shell/command_line.h"

#include <CLI/CLI.hpp>
#include <algorithm>

#include "platform/paths.h"

#ifndef QLZ_VERSION
#define QLZ_VERSION "0"
#endif

namespace qlz {

namespace {

bool IsPrinterOption(std::string_view arg) {
  return arg.size() >= 2 && (arg[0] == 'P' || arg[0] == 'p') && arg[1] == '=';
}

}  // namespace

bool IsCatalogArgument(std::string_view arg) {
  // The printer option is ruled out first, because a value such as P=/dev/lp0 contains a slash and
  // would pass for a catalog. Single characters are left to the display options.
  if (arg.size() <= 1 || IsPrinterOption(arg)) return false;
  return arg.find('/') != std::string_view::npos || HasCatalogExtension(arg);
}

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine line;
  CLI::App app{"qlzindex"};
  // Removes CLI11's built-in help flag, so that -h only sets the bool below instead of ending the
  // parse with an exception.
  app.set_help_flag();
  bool help = false;
  bool version = false;
  std::vector<std::string> words;
  app.add_flag("-h,--help", help);
  app.add_flag("-V,--version", version);
  app.add_option("words", words);
  // CLI11 reports parse errors by exception; they end here as a usage result.
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  // This overload of parse takes its arguments in reverse order, hence the reversed copy.
  try {
    app.parse(reversed);
  } catch (const CLI::ParseError& e) {
    line.action = CommandLine::Action::BadUsage;
    line.problem = e.what();
    return line;
  }
  if (help) {
    line.action = CommandLine::Action::Help;
    return line;
  }
  if (version) {
    line.action = CommandLine::Action::Version;
    return line;
  }
  for (const std::string& word : words) {
    if (!IsCatalogArgument(word)) {
      // Unrecognised words and P= options are passed on in their given order.
      line.display_args.push_back(word);
    } else if (line.catalog.empty()) {
      line.catalog = word;
    } else {
      line.action = CommandLine::Action::BadUsage;
      line.problem = "only one catalog file may be given (" + line.catalog + ", " + word + ")";
      return line;
    }
  }
  return line;
}

std::string UsageText() {
  return "Usage: qlzindex [C|M|E|F]... [P=PRINTER] [CATALOG]\n"
         "       qlzindex --help | --version\n"
         "\n"
         "A full-screen, keyboard-driven catalog manager for software collections.\n"
         "\n"
         "Display options, single letters applied in order (a later one wins):\n"
         "  C              colour palettes\n"
         "  M              monochrome palettes\n"
         "  E, F           no retrace waiting (kept for compatibility; no effect here)\n"
         "Printer option:\n"
         "  P=PRINTER      print to the device or file PRINTER instead of the print queue\n"
         "Catalog:\n"
         "  CATALOG        a catalog file to load at start, after the information screen:\n"
         "                 an argument that contains '/' or ends in .QLX in any case,\n"
         "                 for example games.qlx or ~/cat/GAMES.QLX\n"
         "Other options:\n"
         "  -h, --help     show this text and exit\n"
         "  -V, --version  show the version and exit\n"
         "\n"
         "The screen library VUZODUZA.TSL is looked for in the current directory, beside\n"
         "the program and in ../share/qlzindex from the program's directory. See qlzindex(1).\n";
}

std::string VersionText() {
  // Starting from a std::string makes + join text; two plain literals cannot be added.
  return std::string("qlzindex ") + QLZ_VERSION + "\n";
}

}  // namespace qlz

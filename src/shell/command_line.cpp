/*
 * Turns the argument words into a CommandLine value and supplies the usage and version texts.
 * CLI11 separates the dashed options from the plain words; ParseCommandLine then sorts each plain
 * word with IsCatalogArgument, and CatalogFileOfArgument checks and completes those that name a
 * catalog. The first problem found ends the work with BadUsage and a one-line reason. Only the
 * spelling of a catalog is judged here; the disk is not consulted.
 */
#include "shell/command_line.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdint>

#include "platform/paths.h"
#include "text/cp437.h"

#ifndef QLZ_VERSION
// Used when the build does not define a version of its own.
#define QLZ_VERSION "0"
#endif

namespace qlz {

namespace {

// The ASCII characters the file name fields refuse: controls, the blank and these.
bool IsFileNameChar(std::uint8_t b) {
  // The dot is not refused here because the caller passes only the part before the first dot.
  return b > 32 && b != 0x7F &&
         std::string_view("\"*+,/;<=>?[]^|").find(static_cast<char>(b)) == std::string_view::npos;
}

// P= with nothing after it counts too. The length test comes first so that arg[1] exists.
bool IsPrinterOption(std::string_view arg) {
  return arg.size() >= 2 && (arg[0] == 'P' || arg[0] == 'p') && arg[1] == '=';
}

}  // namespace

bool IsCatalogArgument(std::string_view arg) {
  // An empty word or a single character of any kind is left to the display options, so a catalog
  // with a one-letter name needs its extension or a folder: C is an option, while C.QLX and ./C
  // are catalogs.
  return arg.size() > 1 && !IsPrinterOption(arg);
}

// Sets file only on success and problem only on failure; the other string is left as it was.
bool CatalogFileOfArgument(std::string_view arg, std::string& file, std::string& problem) {
  const std::size_t slash = arg.rfind('/');
  const std::string_view last = slash == std::string_view::npos ? arg : arg.substr(slash + 1);
  // An argument ending in a slash leaves an empty last component and is refused here as a folder.
  if (last.empty() || last == "." || last == ".." || last == "~") {
    problem = "names a folder, not a catalog file";
    return false;
  }
  // The first dot counts, not the last, so a name can hold no further dot: in A.B.QLX the dot is
  // at 1, and 1 + 4 is not the length 7, so it is refused. In games.qlx it is at 5, and 5 + 4
  // matches the length 9.
  const std::size_t dot = last.find('.');
  const std::string_view name = last.substr(0, dot);
  if (dot != std::string_view::npos && (dot + 4 != last.size() || !HasCatalogExtension(last))) {
    problem = "is not a catalog file: a catalog's name ends in .QLX";
    return false;
  }
  // The name is empty for an argument such as .QLX, which passes the extension test above.
  if (name.empty() || HostTextLength(name) > static_cast<std::size_t>(kNameCapacity)) {
    problem = "is not a catalog file: a catalog's name has 1 to 8 characters before .QLX";
    return false;
  }
  for (const char c : name) {
    // Unsigned, because a plain char may be negative for bytes from 0x80 on and would then pass
    // for ASCII in the test below.
    const auto b = static_cast<std::uint8_t>(c);
    // Bytes of characters beyond ASCII pass: the host's names may hold any of them.
    if (b < 0x80 && !IsFileNameChar(b)) {
      problem = "is not a catalog file: its name holds a character a file name may not";
      return false;
    }
  }
  // The folder part is kept as typed, and so is the letter case of an extension already present.
  file = std::string(arg);
  if (dot == std::string_view::npos) file += ".QLX";
  return true;
}

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine line;
  CLI::App app{"qlzindex"};
  // Called without a name, this removes CLI11's built-in help flag. That flag reports itself by an
  // exception derived from ParseError, which the handler below would turn into BadUsage.
  app.set_help_flag();
  bool help = false;
  bool version = false;
  bool utf8 = false;
  std::vector<std::string> words;
  app.add_flag("-h,--help", help);
  app.add_flag("-V,--version", version);
  app.add_flag("--utf8", utf8);
  app.add_option("words", words);
  // CLI11 reports parse errors by exception; they end here as a usage result.
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  try {
    app.parse(reversed);
  } catch (const CLI::ParseError& e) {
    line.action = CommandLine::Action::BadUsage;
    line.problem = e.what();
    return line;
  }
  // Help is looked at before version, and both before the plain words, so a bad catalog name does
  // not keep the help from showing. An unknown option does, since parsing has failed by then.
  if (help) {
    line.action = CommandLine::Action::Help;
    return line;
  }
  if (version) {
    line.action = CommandLine::Action::Version;
    return line;
  }
  line.utf8_output = utf8;
  for (const std::string& word : words) {
    if (!IsCatalogArgument(word)) {
      // Order is kept, since a later display letter overrides an earlier one.
      line.display_args.push_back(word);
      continue;
    }
    std::string file;
    std::string problem;
    if (!CatalogFileOfArgument(word, file, problem)) {
      line.action = CommandLine::Action::BadUsage;
      line.problem = word + ": " + problem;
      // Words before the refused one have already been stored, so action has to be checked before
      // the other fields are used.
      return line;
    }
    // An accepted file is never empty, so a non-empty catalog means one was already given. Naming
    // the same file twice is refused as well.
    if (!line.catalog.empty()) {
      line.action = CommandLine::Action::BadUsage;
      line.problem = "only one catalog file may be given (" + line.catalog + ", " + word + ")";
      return line;
    }
    line.catalog = file;
  }
  return line;
}

std::string ShortUsageText() {
  // The synopsis lines also stand at the top of UsageText, so a new option has to be entered in
  // both.
  return "Usage: qlzindex [--utf8] [C|M|E|F]... [P=PRINTER] [CATALOG]\n"
         "       qlzindex --help | --version\n"
         "Try 'qlzindex --help' for more.\n";
}

std::string UsageText() {
  return "Usage: qlzindex [--utf8] [C|M|E|F]... [P=PRINTER] [CATALOG]\n"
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
         "                 any other word of two or more characters; a name without an\n"
         "                 extension gets .QLX, for example SAMPLE (SAMPLE.QLX here),\n"
         "                 games.qlx or ~/cat/GAMES.QLX\n"
         "Output:\n"
         "  --utf8         reports written to disk and printouts to P=PRINTER or the\n"
         "                 print queue in UTF-8 with LF line ends (form feeds kept),\n"
         "                 instead of code page 437 with CR LF\n"
         "Other options:\n"
         "  -h, --help     show this text and exit\n"
         "  -V, --version  show the version and exit\n"
         "\n"
         "The screen library VUZODUZA.TSL is looked for in the current directory, beside\n"
         "the program and in ../share/qlzindex from the program's directory. See qlzindex(1).\n";
}

std::string VersionText() {
  return std::string("qlzindex ") + QLZ_VERSION + "\n";
}

}  // namespace qlz

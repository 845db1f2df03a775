#include "shell/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qlz {
namespace {

using Action = CommandLine::Action;

TEST(CommandLineTest, SortsArgumentsIntoDisplayOptionsAndOneCatalog) {
  struct Case {
    std::vector<std::string> args;
    Action action;
    std::vector<std::string> display;
    std::string catalog;
    bool utf8 = false;
  } cases[] = {
      {{}, Action::Run, {}, ""},
      {{"M", "E"}, Action::Run, {"M", "E"}, ""},
      {{"games.qlx"}, Action::Run, {}, "games.qlx"},
      {{"M", "~/cat/GAMES.QLX"}, Action::Run, {"M"}, "~/cat/GAMES.QLX"},
      {{"Games.QlX", "c"}, Action::Run, {"c"}, "Games.QlX"},
      // A bare name is a catalog in the current folder, as the load command takes it.
      {{"SAMPLE"}, Action::Run, {}, "SAMPLE.QLX"},
      {{"ab", "X"}, Action::Run, {"X"}, "ab.QLX"},
      {{"cat/games"}, Action::Run, {}, "cat/games.QLX"},
      {{"~/GAMES"}, Action::Run, {}, "~/GAMES.QLX"},
      {{"12345678"}, Action::Run, {}, "12345678.QLX"},
      {{"sp\xC3\xA4t"}, Action::Run, {}, "sp\xC3\xA4t.QLX"},  // characters beyond ASCII
      // The printer option keeps its slash; a lone letter stays an option.
      {{"P=/dev/usb/lp0", "X"}, Action::Run, {"P=/dev/usb/lp0", "X"}, ""},
      {{"--utf8", "M"}, Action::Run, {"M"}, "", true},
      {{"--help"}, Action::Help, {}, ""},
      {{"M", "-h"}, Action::Help, {}, ""},
      {{"--version"}, Action::Version, {}, ""},
      // Nothing that cannot be a catalog's name starts the program.
      {{"a.qlx", "b.qlx"}, Action::BadUsage, {}, ""},
      {{"colour", "GAMES"}, Action::BadUsage, {}, ""},
      {{"--colour"}, Action::BadUsage, {}, ""},
      {{".QLX"}, Action::BadUsage, {}, ""},           // no name before the extension
      {{"toolongname"}, Action::BadUsage, {}, ""},    // 11 characters
      {{"games.txt"}, Action::BadUsage, {}, ""},      // another extension
      {{"games.qlx.bak"}, Action::BadUsage, {}, ""},  // a second dot
      {{"a b"}, Action::BadUsage, {}, ""},            // a blank
      {{"wh?t"}, Action::BadUsage, {}, ""},           // a character no file name holds
      {{"dir/"}, Action::BadUsage, {}, ""},           // a folder
      {{".."}, Action::BadUsage, {}, ""},
      {{"x/GAMES.QLXX"}, Action::BadUsage, {}, ""},
  };
  for (const Case& c : cases) {
    const CommandLine line = ParseCommandLine(c.args);
    std::string shown;
    for (const std::string& a : c.args) shown += a + " ";
    EXPECT_EQ(line.action, c.action) << shown;
    if (c.action == Action::BadUsage) {
      EXPECT_FALSE(line.problem.empty()) << shown;
      continue;
    }
    if (c.action != Action::Run) continue;
    EXPECT_EQ(line.display_args, c.display) << shown;
    EXPECT_EQ(line.catalog, c.catalog) << shown;
    EXPECT_EQ(line.utf8_output, c.utf8) << shown;
  }
}

TEST(CommandLineTest, UsageNamesTheDisplayLettersTheCatalogAndThePrinter) {
  const std::string usage = UsageText();
  for (const char* part : {"Usage: qlzindex", "  C ", "  M ", "  E, F ", "P=PRINTER", "CATALOG",
                           ".QLX", "--utf8", "--version"}) {
    EXPECT_NE(usage.find(part), std::string::npos) << part;
  }
  EXPECT_EQ(ShortUsageText().rfind("Usage: qlzindex [--utf8]", 0), 0u);
  EXPECT_EQ(VersionText().rfind("qlzindex ", 0), 0u);
  EXPECT_EQ(VersionText().back(), '\n');
}

}  // namespace
}  // namespace qlz

/*
 * Runs the parser on whole argument lists and compares the action, the display options in their
 * given order and the single catalog name. An argument counts as the catalog when it contains a
 * slash or has a name before a .qlx ending in any letter case; P= and the remaining plain words
 * pass through as display options.
 */
#include "shell/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qlz {
namespace {

using Action = CommandLine::Action;

TEST(CommandLineTest, SortsArgumentsIntoDisplayOptionsAndOneCatalog) {
  // display and catalog are compared for Run only, so their values in the other rows have no
  // effect; a BadUsage row instead requires a problem text.
  struct Case {
    std::vector<std::string> args;
    Action action;
    std::vector<std::string> display;
    std::string catalog;
  } cases[] = {
      {{}, Action::Run, {}, ""},
      {{"M", "E"}, Action::Run, {"M", "E"}, ""},
      {{"games.qlx"}, Action::Run, {}, "games.qlx"},
      {{"M", "~/cat/GAMES.QLX"}, Action::Run, {"M"}, "~/cat/GAMES.QLX"},
      {{"cat/games"}, Action::Run, {}, "cat/games"},  // a slash makes it a path
      {{"Games.QlX", "c"}, Action::Run, {"c"}, "Games.QlX"},
      // The printer option keeps its slash; a lone letter or a longer word stays an option.
      {{"P=/dev/usb/lp0", "X", "colour"}, Action::Run, {"P=/dev/usb/lp0", "X", "colour"}, ""},
      {{".QLX"}, Action::Run, {".QLX"}, ""},  // no name before the extension
      {{"--help"}, Action::Help, {}, ""},
      {{"M", "-h"}, Action::Help, {}, ""},
      {{"--version"}, Action::Version, {}, ""},
      {{"a.qlx", "b.qlx"}, Action::BadUsage, {}, ""},
      {{"--colour"}, Action::BadUsage, {}, ""},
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
  }
}

TEST(CommandLineTest, UsageNamesTheDisplayLettersTheCatalogAndThePrinter) {
  const std::string usage = UsageText();
  // The blanks around the single letters keep them from matching inside a longer word.
  for (const char* part : {"Usage: qlzindex", "  C ", "  M ", "  E, F ", "P=PRINTER", "CATALOG",
                           ".QLX", "--version"}) {
    EXPECT_NE(usage.find(part), std::string::npos) << part;
  }
  // rfind with position 0 can match only at the very start, which makes this a prefix test.
  EXPECT_EQ(VersionText().rfind("qlzindex ", 0), 0u);
  EXPECT_EQ(VersionText().back(), '\n');
}

}  // namespace
}  // namespace qlz

#include "qlzcat/commands.h"

#include <CLI/CLI.hpp>

#include "qlzcat/subcommands.h"
#include "qlzcat/tool.h"

#ifndef QLZ_VERSION
#define QLZ_VERSION "0"
#endif

namespace qlz {

namespace {

// The subcommands in the order the help lists them.
constexpr Subcommand kSubcommands[] = {
    {"check", "Verify every record of catalog files; never writes", CheckOptions, RunCheck},
    {"salvage", "Copy every entry that decodes into a new catalog", SalvageOptions, RunSalvage},
    {"export", "Write every entry to standard output as UTF-8", ExportOptions, RunExport},
    {"import", "Add the rows of a CSV file as written by export", ImportOptions, RunImport},
    {"stats", "The figures of the statistics screen", StatsOptions, RunStats},
    {"keywords", "Every keyword with its use count, or change one", KeywordsOptions, RunKeywords},
    {"dups", "Entries whose titles are equal, with their issues", DupsOptions, RunDups},
    {"compact", "Rewrite the catalog without free records", CompactOptions, RunCompact},
};
constexpr std::size_t kSubcommandCount = sizeof kSubcommands / sizeof kSubcommands[0];

}  // namespace

int RunQlzcat(const std::vector<std::string>& args, FileSystem& files, std::ostream& out,
              std::ostream& err) {
  Tool tool{files, out, err};
  CLI::App app{"Checks, repairs, exports, imports and tidies the catalog files of qlzindex.",
               "qlzcat"};
  app.set_version_flag("--version", std::string("qlzcat ") + QLZ_VERSION);
  app.require_subcommand(1);
  app.footer(
      "Exit status: 0 success, 1 a finding or a refused operation, 2 bad usage. See qlzcat(1).");

  Arguments arguments;
  CLI::App* commands[kSubcommandCount] = {};
  for (std::size_t i = 0; i < kSubcommandCount; ++i) {
    const Subcommand& c = kSubcommands[i];
    commands[i] = app.add_subcommand(std::string(c.name), std::string(c.summary));
    c.options(*commands[i], arguments);
  }

  // CLI11 reports help, the version and parse errors by exception; they end here.
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  try {
    app.parse(reversed);
  } catch (const CLI::Success& e) {
    return app.exit(e, out, err);
  } catch (const CLI::ParseError& e) {
    app.exit(e, out, err);
    return kExitUsage;
  }

  for (std::size_t i = 0; i < kSubcommandCount; ++i) {
    if (commands[i]->parsed()) return kSubcommands[i].run(tool, arguments);
  }
  return kExitUsage;
}

}  // namespace qlz

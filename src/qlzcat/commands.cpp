/*
 * Turns the argument list into one subcommand's run and an exit status. A constant table gives
 * each subcommand its name, summary, option setup and run function; the setups all fill one shared
 * Arguments, and after the parse the run function of the command that CLI11 marked as parsed
 * receives it. The first word is looked at before CLI11 sees anything, so that a missing or
 * unknown command and the help command get the tool's own answers. Parse errors that CLI11 finds
 * later are reworded by FailureText.
 */
#include "qlzcat/commands.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <memory>
#include <sstream>
#include <string_view>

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
    {"find", "Find entries by title, author, keyword or any text in many catalogs", FindOptions,
     RunFind},
    {"list", "Every entry in the order of title, category or issue", ListOptions, RunList},
};
constexpr std::size_t kSubcommandCount = sizeof kSubcommands / sizeof kSubcommands[0];

// CLI11's help with the command's usage line naming the program: "Usage: qlzcat export
// [OPTIONS] FILE".
class ToolFormatter : public CLI::Formatter {
 public:
  std::string make_usage(const CLI::App* app, std::string name) const override {
    // Only a subcommand has a parent, so the program's own usage line is left alone. The prefix
    // test keeps the name from being put in twice: "export" becomes "qlzcat export", and "qlzcat
    // export" stays as it is.
    if (app->get_parent() != nullptr && name.rfind("qlzcat ", 0) != 0) name = "qlzcat " + name;
    return CLI::Formatter::make_usage(app, std::move(name));
  }
};

const Subcommand* SubcommandNamed(std::string_view name) {
  for (const Subcommand& c : kSubcommands) {
    if (c.name == name) return &c;
  }
  return nullptr;
}

// The commands, one a line, as the usage lists them.
std::string CommandList() {
  std::string list = "Commands:\n";
  for (const Subcommand& c : kSubcommands) {
    // Pads the name to ten columns, so "dups" gets six spaces. A name in the table must not be
    // longer than ten characters, because the subtraction is unsigned.
    list += "  " + std::string(c.name) + std::string(10 - c.name.size(), ' ') +
            std::string(c.summary) + "\n";
  }
  return list;
}

constexpr std::string_view kHelpHint =
    "Run 'qlzcat help' for the commands, 'qlzcat help COMMAND' for one of them.\n";

int UsageError(Tool& tool, const std::string& message, bool list) {
  tool.err << "qlzcat: " << message << "\n";
  if (list) tool.err << CommandList();
  tool.err << kHelpHint;
  return kExitUsage;
}

// A parse error of CLI11 in the tool's words: the command first, an unknown option named.
std::string FailureText(CLI::App* const* commands, const CLI::Error& e) {
  const CLI::App* command = nullptr;
  for (std::size_t i = 0; i < kSubcommandCount; ++i) {
    if (commands[i]->parsed()) command = commands[i];
  }
  std::string where = command ? command->get_name() + ": " : std::string();
  std::string what = e.what();
  if (dynamic_cast<const CLI::ExtrasError*>(&e) != nullptr && command != nullptr) {
    const std::vector<std::string> left = command->remaining();
    // The first leftover that looks like an option is named ahead of plain words. A lone "-" has
    // size 1 and counts as an argument, since it stands for standard input.
    const auto option = std::find_if(
        left.begin(), left.end(), [](const std::string& a) { return a.size() > 1 && a[0] == '-'; });
    if (option != left.end()) {
      what = "unknown option '" + *option + "'";
    } else if (!left.empty()) {
      what = "unexpected argument '" + left.front() + "'";
    }
  }
  // For check with a stray --foo this gives "qlzcat: check: unknown option '--foo'" and then "Run
  // 'qlzcat help check' for its usage."
  return "qlzcat: " + where + what + "\nRun 'qlzcat help" +
         (command ? " " + command->get_name() : std::string()) + "' for " +
         (command ? "its usage" : "the commands") + ".\n";
}

}  // namespace

int RunQlzcat(const std::vector<std::string>& args, FileSystem& files, std::ostream& out,
              std::ostream& err) {
  // An empty stream, so a command reading standard input meets its end at once.
  std::istringstream nothing;
  return RunQlzcat(args, files, nothing, out, err, false);
}

int RunQlzcat(const std::vector<std::string>& args, FileSystem& files, std::istream& in,
              std::ostream& out, std::ostream& err, bool err_is_terminal) {
  Tool tool{files, out, err, in, err_is_terminal};
  CLI::App app{"Checks, repairs, exports, imports and tidies the catalog files of qlzindex.",
               "qlzcat"};
  app.set_version_flag("--version", std::string("qlzcat ") + QLZ_VERSION);
  app.formatter(std::make_shared<ToolFormatter>());
  app.require_subcommand(1);
  app.footer(
      "Exit status: 0 success, 1 a finding or a refused operation, 2 bad usage. See qlzcat(1).");

  Arguments arguments;
  CLI::App* commands[kSubcommandCount] = {};
  for (std::size_t i = 0; i < kSubcommandCount; ++i) {
    const Subcommand& c = kSubcommands[i];
    commands[i] = app.add_subcommand(std::string(c.name), std::string(c.summary));
    // The options are bound to fields of arguments, which the parse writes through, so arguments
    // has to outlive it. Sharing one object among all commands works because a single subcommand
    // is run.
    c.options(*commands[i], arguments);
  }
  app.failure_message(
      [&commands](const CLI::App*, const CLI::Error& e) { return FailureText(commands, e); });

  // What CLI11 would take for a missing subcommand is told apart first: none at all, a
  // word that is no command, an option of its own, or the help command.
  if (args.empty()) return UsageError(tool, "a command is required", true);
  const std::string& first = args[0];
  if (first == "help") {
    if (args.size() == 1) {
      out << app.help();
      return kExitOk;
    }
    if (args.size() > 2) return UsageError(tool, "help: one command at most", false);
    // Tested before get_subcommand, which throws for an unknown name, and this branch lies outside
    // the try block below.
    if (SubcommandNamed(args[1]) == nullptr)
      return UsageError(tool, "help: '" + args[1] + "' is not a qlzcat command", true);
    out << app.get_subcommand(args[1])->help();
    return kExitOk;
  }
  // A lone "-" is not taken for an option and falls through to the test for a command name.
  if (first.size() > 1 && first[0] == '-') {
    if (first != "--help" && first != "-h" && first != "--version")
      return UsageError(tool, "unknown option '" + first + "'", false);
  } else if (SubcommandNamed(first) == nullptr) {
    return UsageError(tool, "'" + first + "' is not a qlzcat command", true);
  }

  // CLI11 reports help, the version and parse errors by exception; they end here.
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  // CLI::Success, thrown for help and version, derives from CLI::ParseError, so its handler has to
  // stand first; otherwise a request for help would end as bad usage.
  try {
    app.parse(reversed);
  } catch (const CLI::Success& e) {
    return app.exit(e, out, err);
  } catch (const CLI::ParseError& e) {
    // Called for the message alone: CLI11's own error codes are dropped in favour of the tool's
    // single status for bad usage.
    app.exit(e, out, err);
    return kExitUsage;
  }

  for (std::size_t i = 0; i < kSubcommandCount; ++i) {
    // commands and kSubcommands were filled in the same order, so one index serves both.
    if (commands[i]->parsed()) return kSubcommands[i].run(tool, arguments);
  }
  return kExitUsage;
}

}  // namespace qlz

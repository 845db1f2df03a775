// The subcommands of qlzcat, one file each, and the table the command line is built from:
// a new subcommand is one file with its options and its run, and one row of the table.
#pragma once

#include <CLI/CLI.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "qlzcat/tool.h"

namespace qlz {

// What the command line gives the subcommand that runs; each binds the members it uses.
struct Arguments {
  std::vector<std::string> files;   // check: the catalogs
  std::string file;                 // the catalog of a one-catalog command
  std::string source;               // salvage: DAMAGED; import: FILE.csv
  std::string target;               // salvage: NEW; import: CATALOG
  std::string format = "csv";       // export
  bool json = false;                // stats
  bool skip_invalid = false;        // import
  std::vector<std::string> rename;  // keywords: OLD NEW
  std::vector<std::string> merge;   // keywords: A B
};

struct Subcommand {
  std::string_view name;
  std::string_view summary;
  // Adds the subcommand's options and arguments, bound to members of arguments.
  void (*options)(CLI::App& command, Arguments& arguments);
  // Runs it once the command line is parsed; gives the exit status.
  int (*run)(Tool& tool, const Arguments& arguments);
};

void CheckOptions(CLI::App& command, Arguments& arguments);
int RunCheck(Tool& tool, const Arguments& arguments);
void SalvageOptions(CLI::App& command, Arguments& arguments);
int RunSalvage(Tool& tool, const Arguments& arguments);
void ExportOptions(CLI::App& command, Arguments& arguments);
int RunExport(Tool& tool, const Arguments& arguments);
void ImportOptions(CLI::App& command, Arguments& arguments);
int RunImport(Tool& tool, const Arguments& arguments);
void StatsOptions(CLI::App& command, Arguments& arguments);
int RunStats(Tool& tool, const Arguments& arguments);
void KeywordsOptions(CLI::App& command, Arguments& arguments);
int RunKeywords(Tool& tool, const Arguments& arguments);
void DupsOptions(CLI::App& command, Arguments& arguments);
int RunDups(Tool& tool, const Arguments& arguments);
void CompactOptions(CLI::App& command, Arguments& arguments);
int RunCompact(Tool& tool, const Arguments& arguments);

}  // namespace qlz

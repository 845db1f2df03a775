// The subcommands of qlzcat, one file each, and the table the command line is built from:
// a new subcommand is one file with its options and its run, and one row of the table.
#pragma once

// GCC's null-dereference analysis gives a false alarm inside CLI11's string splitting
// wherever it is inlined into a small file.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnull-dereference"
#include <CLI/CLI.hpp>
#pragma GCC diagnostic pop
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
  std::string words;                // find: the text or keywords searched for
  std::string mode;                 // find: title, author, keyword or text
  bool csv = false;                 // find, list
  bool recursive = false;           // find: directories walked
  std::string output = "-";         // export: the file written, "-" standard output
  bool force = false;               // export: an existing output file is replaced
  std::string by = "title";         // list: the order
  std::vector<std::string> fields;  // list: the columns shown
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
void FindOptions(CLI::App& command, Arguments& arguments);
int RunFind(Tool& tool, const Arguments& arguments);
void ListOptions(CLI::App& command, Arguments& arguments);
int RunList(Tool& tool, const Arguments& arguments);
void CompactOptions(CLI::App& command, Arguments& arguments);
int RunCompact(Tool& tool, const Arguments& arguments);

}  // namespace qlz

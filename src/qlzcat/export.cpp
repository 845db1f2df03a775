// qlzcat export: every entry to standard output as CSV, JSON or JSON lines.
#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "qlzcat/catalog_walk.h"
#include "qlzcat/commands.h"
#include "qlzcat/csv.h"
#include "qlzcat/entry_export.h"
#include "qlzcat/messages.h"
#include "qlzcat/subcommands.h"

namespace qlz {

namespace {

int Export(Tool& tool, const std::string& format, const std::string& file) {
  std::vector<std::uint8_t> bytes;
  CatalogContents contents;
  int status = kExitOk;
  if (!ReadStrict(tool, file, bytes, contents, status)) return status;
  if (format == "csv") {
    tool.out << CsvRecord(std::vector<std::string>(kExportColumns.begin(), kExportColumns.end()));
    for (const EntryRecord& e : contents.entries) tool.out << CsvRecord(ExportRow(e));
  } else if (format == "jsonl") {
    for (const EntryRecord& e : contents.entries) tool.out << ExportObject(e).dump() << "\n";
  } else {
    nlohmann::ordered_json all = nlohmann::ordered_json::array();
    for (const EntryRecord& e : contents.entries) all.push_back(ExportObject(e));
    tool.out << all.dump(2) << "\n";
  }
  tool.out.flush();
  return tool.out ? kExitOk : tool.Fail(file, "standard output could not be written");
}

}  // namespace

void ExportOptions(CLI::App& command, Arguments& arguments) {
  command.add_option("--format", arguments.format, "csv (default), json or jsonl")
      ->check(CLI::IsMember({"csv", "json", "jsonl"}));
  command.add_option("FILE", arguments.file, "the catalog")->required();
}

int RunExport(Tool& tool, const Arguments& arguments) {
  return Export(tool, arguments.format, arguments.file);
}

}  // namespace qlz

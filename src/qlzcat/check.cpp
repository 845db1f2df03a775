// qlzcat check: every record of catalog files verified; nothing is written.
#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "catalog/catalog_format.h"
#include "catalog/record_reader.h"
#include "qlzcat/catalog_walk.h"
#include "qlzcat/commands.h"
#include "qlzcat/messages.h"
#include "qlzcat/subcommands.h"

namespace qlz {

namespace {

// With json the figures and problems go into report, and nothing is written here but the
// messages of files that cannot be read.
int CheckOne(Tool& tool, const std::string& file, nlohmann::ordered_json* report) {
  if (int status = kExitOk; !RefuseNonRegular(tool, file, file, status)) return status;
  std::vector<std::uint8_t> bytes;
  IoResult r = io::Ok;
  if (!ReadWholeFile(tool.files, file, bytes, r))
    return tool.Fail(file, "cannot be read: " + IoText(r));
  NoteRollBack(tool, file, bytes);
  // CheckCatalogBytes reads the stored count without a length test, so a file too short to hold
  // the header is settled here, as one problem and no records.
  if (bytes.size() < kCatalogFirstRecord) {
    if (report != nullptr) {
      // The braces around the single string make a one-element array, so problems has the same
      // shape here as in the full report below.
      report->push_back({{"file", file},
                         {"records", 0},
                         {"entries", 0},
                         {"free_records", 0},
                         {"problems",
                          {"offset 0: shorter than the 120-byte header (" +
                           std::to_string(bytes.size()) + " bytes)"}}});
      return kExitFinding;
    }
    tool.err << file << ": offset 0: shorter than the 120-byte header (" << bytes.size()
             << " bytes)\n";
    tool.out << file << ": 0 records, 1 problem\n";
    return kExitFinding;
  }
  const CheckFindings found = CheckCatalogBytes(bytes);
  if (report != nullptr) {
    nlohmann::ordered_json problems = nlohmann::ordered_json::array();
    for (const CheckFinding& line : found.lines) {
      // Lines that say where reading resumed are not problems and stay out of the JSON; the text
      // form below prints them on err.
      if (line.problem) problems.push_back(line.text);
    }
    report->push_back({{"file", file},
                       {"records", found.walk.records},
                       {"entries", found.walk.entries},
                       {"free_records", found.walk.free_records},
                       {"problems", problems}});
    return found.problems == 0 ? kExitOk : kExitFinding;
  }
  // Findings go to err and the closing summary to out, so standard output carries one line for a
  // checked file.
  for (const CheckFinding& line : found.lines) tool.err << file << ": " << line.text << "\n";
  const WalkSummary& walk = found.walk;
  const int problems = found.problems;
  tool.out << file << ": " << Count(static_cast<std::size_t>(walk.records), "record", "records")
           << " (" << walk.entries << " entries, " << walk.free_records << " free), " << problems
           << (problems == 1 ? " problem\n" : " problems\n");
  return problems == 0 ? kExitOk : kExitFinding;
}

int Check(Tool& tool, const std::vector<std::string>& files, bool json) {
  int status = kExitOk;
  nlohmann::ordered_json report = nlohmann::ordered_json::array();
  // The loop goes on after a bad file. std::max keeps the worst result, which works because the
  // exit statuses grow with severity: 0, 1, 0 in turn give 1.
  for (const std::string& f : files)
    status = std::max(status, CheckOne(tool, f, json ? &report : nullptr));
  // Written once, after the last file, because all the files share one array.
  if (json) tool.out << report.dump(2) << "\n";
  return status;
}

}  // namespace

void CheckOptions(CLI::App& command, Arguments& arguments) {
  command.add_flag("--json", arguments.json, "as a JSON array, one object per file");
  // A call without FILE fails in CLI11's parse, which RunQlzcat turns into kExitUsage.
  command.add_option("FILE", arguments.files, "catalog files")->required();
}

int RunCheck(Tool& tool, const Arguments& arguments) {
  return Check(tool, arguments.files, arguments.json);
}

}  // namespace qlz

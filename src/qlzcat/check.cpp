// qlzcat check: every record of catalog files verified; nothing is written.
#include <algorithm>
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

int CheckOne(Tool& tool, const std::string& file) {
  if (int status = kExitOk; !RefuseNonRegular(tool, file, file, status)) return status;
  std::vector<std::uint8_t> bytes;
  IoResult r = io::Ok;
  if (!ReadWholeFile(tool.files, file, bytes, r))
    return tool.Fail(file, "cannot be read: " + IoText(r));
  NoteRollBack(tool, file, bytes);
  if (bytes.size() < kCatalogFirstRecord) {
    tool.err << file << ": offset 0: shorter than the 120-byte header (" << bytes.size()
             << " bytes)\n";
    tool.out << file << ": 0 records, 1 problem\n";
    return kExitFinding;
  }
  const CheckFindings found = CheckCatalogBytes(bytes);
  for (const CheckFinding& line : found.lines) tool.err << file << ": " << line.text << "\n";
  const WalkSummary& walk = found.walk;
  const int problems = found.problems;
  tool.out << file << ": " << Count(static_cast<std::size_t>(walk.records), "record", "records")
           << " (" << walk.entries << " entries, " << walk.free_records << " free), " << problems
           << (problems == 1 ? " problem\n" : " problems\n");
  return problems == 0 ? kExitOk : kExitFinding;
}

int Check(Tool& tool, const std::vector<std::string>& files) {
  int status = kExitOk;
  for (const std::string& f : files) status = std::max(status, CheckOne(tool, f));
  return status;
}

}  // namespace

void CheckOptions(CLI::App& command, Arguments& arguments) {
  command.add_option("FILE", arguments.files, "catalog files")->required();
}

int RunCheck(Tool& tool, const Arguments& arguments) {
  return Check(tool, arguments.files);
}

}  // namespace qlz

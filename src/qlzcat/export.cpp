// qlzcat export: every entry to standard output as CSV, JSON or JSON lines.
#include <algorithm>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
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

// A format other than "csv" and "jsonl" is written as one JSON array. That array is built whole
// before it is dumped, while the other two forms go out entry by entry.
void Write(std::ostream& out, const std::string& format, const CatalogContents& contents) {
  if (format == "csv") {
    out << CsvRecord(std::vector<std::string>(kExportColumns.begin(), kExportColumns.end()));
    for (const EntryRecord& e : contents.entries) out << CsvRecord(ExportRow(e));
  } else if (format == "jsonl") {
    for (const EntryRecord& e : contents.entries) out << ExportObject(e).dump() << "\n";
  } else {
    nlohmann::ordered_json all = nlohmann::ordered_json::array();
    for (const EntryRecord& e : contents.entries) all.push_back(ExportObject(e));
    out << all.dump(2) << "\n";
  }
}

// The export into a file of its own: made new (exclusively, unless force replaces one
// there), and removed again when it cannot be written whole.
int WriteOutputFile(Tool& tool, const std::string& output, bool force, const std::string& text) {
  // A kind for which KindText has words is refused even with force, so force only gets past a file
  // that could be replaced.
  const FileKind kind = tool.files.KindOf(output);
  if (const std::string what = KindText(kind); !what.empty()) return tool.Fail(output, what);
  if (kind != FileKind::Missing && !force)
    return tool.Fail(output, "exists already (--force replaces it)");
  IoResult r = io::Ok;
  // Exclusive creation covers a file that appears between the check above and this call: Create
  // then fails with FileExists, which gets the same message as the check.
  std::unique_ptr<File> file =
      tool.files.Create(output, force ? CreateMode::Truncate : CreateMode::Exclusive, r);
  if (!file) {
    return tool.Fail(output, r == io::FileExists ? "exists already (--force replaces it)"
                                                 : "cannot be created: " + IoText(r));
  }
  // The first error is the one reported: Sync runs only after a good write, and the result of
  // Close counts only when nothing failed before it. Close is called in either case, so the file
  // is closed before Remove.
  r = file->Write(text.data(), text.size());
  if (r == io::Ok) r = file->Sync();
  const IoResult closed = file->Close();
  if (r == io::Ok) r = closed;
  if (r != io::Ok) {
    tool.files.Remove(output);
    return tool.Fail(output, "cannot be written: " + IoText(r) + "; nothing is left of it");
  }
  return kExitOk;
}

int Export(Tool& tool, const Arguments& a) {
  const std::string& file = a.file;
  std::vector<std::uint8_t> bytes;
  CatalogContents contents;
  int status = kExitOk;
  if (!ReadStrict(tool, file, bytes, contents, status)) return status;
  // The text is made complete in memory first, so the output file is not created until the catalog
  // has been read and formatted.
  if (a.output != "-") {
    std::ostringstream text;
    Write(text, a.format, contents);
    return WriteOutputFile(tool, a.output, a.force, text.str());
  }
  Write(tool.out, a.format, contents);
  tool.out.flush();
  // Flushing first pushes out what is still buffered, so that a write error shows in the stream's
  // state before the exit status is chosen.
  return tool.out ? kExitOk : tool.Fail(file, "standard output could not be written");
}

}  // namespace

void ExportOptions(CLI::App& command, Arguments& arguments) {
  // These names must match the ones Write compares with, since Write takes an unknown name as
  // "json" without complaint.
  command.add_option("--format", arguments.format, "csv (default), json or jsonl")
      ->check(CLI::IsMember({"csv", "json", "jsonl"}));
  command.add_option("-o,--output", arguments.output,
                     "write to this file (made new) instead of standard output (-)");
  command.add_flag("--force", arguments.force, "replace the output file when it exists");
  command.add_option("FILE", arguments.file, "the catalog")->required();
}

int RunExport(Tool& tool, const Arguments& arguments) {
  return Export(tool, arguments);
}

}  // namespace qlz

// qlzcat import: the rows of a CSV file added to a catalog as one change.
#include <algorithm>
#include <cstdint>
#include <span>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "catalog/catalog_format.h"
#include "catalog/catalog_index.h"
#include "catalog/catalog_location.h"
#include "catalog/entry_storage.h"
#include "catalog/store_transaction.h"
#include "qlzcat/catalog_walk.h"
#include "qlzcat/commands.h"
#include "qlzcat/csv.h"
#include "qlzcat/entry_import.h"
#include "qlzcat/messages.h"
#include "qlzcat/subcommands.h"

namespace qlz {

namespace {

int Import(Tool& tool, const std::string& source, const std::string& typed, bool skip_invalid) {
  std::string target = typed;
  // "-" is standard input, named so in the messages.
  const bool from_input = source == "-";
  const std::string csv_file = from_input ? "(standard input)" : source;
  std::string raw;
  std::vector<std::uint8_t> bytes;
  if (from_input) {
    std::ostringstream all;
    all << tool.in.rdbuf();
    raw = all.str();
  } else {
    if (int status = kExitOk; !RefuseNonRegular(tool, source, source, status, false)) return status;
    IoResult r = io::Ok;
    if (!ReadWholeFile(tool.files, source, bytes, r))
      return tool.Fail(source, "cannot be read: " + IoText(r));
  }
  std::string_view text =
      from_input ? std::string_view(raw)
                 : std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);  // a byte order mark
  CsvReader reader(text);
  CsvRow row;
  std::string error;
  if (!reader.Next(row, error))
    return tool.Fail(csv_file, reader.Failed() ? error : "no header row");
  ImportColumns columns;
  std::string header_error;
  const bool header_ok = ReadImportHeader(row, columns, header_error);

  // Each row is checked and encoded as it is read, and only its encoding kept: the rows
  // themselves never lie in memory all at once.
  struct Held {
    int line;
    std::size_t at;  // in encoded
    std::size_t length;
  };
  std::vector<Held> held;
  std::vector<std::uint8_t> encoded;
  encoded.reserve(std::min(text.size(), std::size_t{kMaxRecords} * kMaxEncodedEntry));
  std::size_t valid = 0;
  std::vector<ImportProblem> problems;
  int bad_rows = 0;
  EntryRecord e;
  while (reader.Next(row, error)) {
    // After a bad header the rest is read only for the faults of the CSV itself.
    if (!header_ok) continue;
    // A blank line between records is no row.
    if (row.fields.size() == 1 && row.fields[0].empty()) continue;
    if (EntryFromRow(columns, row, e, problems)) {
      // Rows beyond what a catalog can hold are only counted: the import is refused.
      if (++valid > static_cast<std::size_t>(kMaxRecords)) continue;
      std::uint8_t payload[kMaxEncodedEntry];
      const auto length = static_cast<std::size_t>(EncodeEntry(e, payload));
      held.push_back(Held{row.line, encoded.size(), length});
      encoded.insert(encoded.end(), payload, payload + length);
    } else {
      ++bad_rows;
    }
  }
  if (reader.Failed()) return tool.Fail(csv_file, error);
  if (!header_ok) return tool.Fail(csv_file, header_error);
  for (const ImportProblem& p : problems) {
    tool.err << csv_file << ": line " << p.line << (p.field.empty() ? "" : ", field " + p.field)
             << ": " << p.reason << "\n";
  }
  if (bad_rows > 0 && !skip_invalid) {
    return tool.Fail(target, "nothing imported: " + std::to_string(bad_rows) +
                                 (bad_rows == 1 ? " row is" : " rows are") +
                                 " invalid (--skip-invalid imports the others)");
  }

  CatalogSession session(tool.files);
  std::string problem;
  if (!ToolCatalogPath(tool.files, target, session.path, problem))
    return tool.Fail(target, problem);
  if (GiveNewCatalogExtension(tool, session.path)) target += ".QLX";
  const std::string path = CatalogFileOf(session.path);
  ToolEvents events(tool.err);
  int status = kExitOk;
  // Anything by that name is loaded (and so refused when it is no catalog), never created
  // over.
  const bool existed = tool.files.KindOf(path) != FileKind::Missing || FileExists(tool.files, path);
  if (existed && !LoadForWriting(tool, target, session, events, status)) return status;
  if (session.index.RecordCount + valid > static_cast<std::size_t>(kMaxRecords)) {
    CloseCatalogAtExit(session, events);
    return tool.Fail(target, "nothing imported: " + std::to_string(valid) +
                                 (valid == 1 ? " entry does" : " entries do") +
                                 " not fit beside the " +
                                 std::to_string(session.index.RecordCount) +
                                 " records of the catalog (2500 at most)");
  }
  if (!existed) {
    if (const StoreResult c = CreateCatalog(session, events); c != StoreOk)
      return tool.Fail(target, CreateProblem(tool, session.path, c));
  }
  // Every row goes in as one change: a failure on the way leaves the catalog as it was
  // (and a catalog made for the import is removed again).
  const auto give_up = [&](const std::string& why) {
    CloseCatalogAtExit(session, events);
    if (!existed) tool.files.Remove(path);
    return tool.Fail(target, "nothing imported: " + why);
  };
  BeginChange(session);
  Progress progress(tool, "import", static_cast<int>(held.size()));
  int done = 0;
  for (const Held& h : held) {
    progress.Step(++done);
    const StoreResult slot =
        AddEncodedEntry(session, events, std::span(encoded.data() + h.at, h.length));
    if (slot <= 0) {
      AbandonChange(session);
      return give_up("line " + std::to_string(h.line) + " of " + csv_file + ": " + StoreText(slot));
    }
  }
  if (const StoreResult end = EndChange(session, StoreRetryAsk(session, events)); end != StoreOk)
    return give_up(StoreText(end));
  CloseCatalogAtExit(session, events);
  tool.out << target << ": " << Count(held.size(), "entry", "entries") << " imported";
  if (bad_rows > 0)
    tool.out << ", " << Count(static_cast<std::size_t>(bad_rows), "invalid row", "invalid rows")
             << " skipped";
  tool.out << "\n";
  return bad_rows > 0 ? kExitFinding : kExitOk;
}

}  // namespace

void ImportOptions(CLI::App& command, Arguments& arguments) {
  command.add_flag("--skip-invalid", arguments.skip_invalid,
                   "import the valid rows when some are invalid");
  command.add_option("FILE.csv", arguments.source, "the CSV file")->required();
  command.add_option("CATALOG", arguments.target, "the catalog (created when it does not exist)")
      ->required();
}

int RunImport(Tool& tool, const Arguments& arguments) {
  return Import(tool, arguments.source, arguments.target, arguments.skip_invalid);
}

}  // namespace qlz

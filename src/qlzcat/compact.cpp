// qlzcat compact: the catalog rewritten in place without free records.
#include <algorithm>
#include <string>
#include <vector>

#include "catalog/catalog_format.h"
#include "catalog/catalog_index.h"
#include "catalog/catalog_location.h"
#include "catalog/entry_storage.h"
#include "qlzcat/commands.h"
#include "qlzcat/messages.h"
#include "qlzcat/subcommands.h"

namespace qlz {

namespace {

int Compact(Tool& tool, const std::string& file) {
  CatalogSession session(tool.files);
  std::string problem;
  if (!ToolCatalogPath(tool.files, file, session.path, problem)) return tool.Fail(file, problem);
  int status = kExitOk;
  ToolEvents events(tool.err);
  if (!LoadForWriting(tool, file, session, events, status)) return status;
  // In place, through the journal, with the lock held from the load to the close: a
  // crash leaves the old or the new catalog, and the file stays the one its links name.
  CompactFigures figures;
  const StoreResult r = CompactCatalog(session, events, figures);
  const int entries = session.index.EntryCount;
  CloseCatalogAtExit(session, events);
  if (r != StoreOk)
    return tool.Fail(file, "cannot be compacted: " + StoreText(r) + std::string(kUnchangedText));
  tool.out << file << ": " << entries << " entries kept, " << figures.free_records
           << " free records (" << figures.free_bytes << " bytes) removed\n";
  return kExitOk;
}

}  // namespace

void CompactOptions(CLI::App& command, Arguments& arguments) {
  command.add_option("FILE", arguments.file, "the catalog")->required();
}

int RunCompact(Tool& tool, const Arguments& arguments) {
  return Compact(tool, arguments.file);
}

}  // namespace qlz

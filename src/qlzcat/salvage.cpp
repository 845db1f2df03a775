// qlzcat salvage: every entry that decodes copied into a new catalog.
#include <algorithm>
#include <string>
#include <vector>

#include "catalog/catalog_format.h"
#include "catalog/catalog_index.h"
#include "catalog/catalog_location.h"
#include "catalog/entry_storage.h"
#include "qlzcat/catalog_walk.h"
#include "qlzcat/commands.h"
#include "qlzcat/messages.h"
#include "qlzcat/subcommands.h"

namespace qlz {

namespace {

int Salvage(Tool& tool, const std::string& damaged, const std::string& target) {
  std::vector<std::uint8_t> bytes;
  IoResult r = io::Ok;
  if (!ReadWholeFile(tool.files, damaged, bytes, r))
    return tool.Fail(damaged, "cannot be read: " + IoText(r));
  NoteRollBack(tool, damaged, bytes);
  if (bytes.size() < kCatalogFirstRecord) return tool.Fail(damaged, std::string(kShortHeaderText));
  CatalogSession session(tool.files);
  std::string problem;
  if (!ToolCatalogPath(tool.files, target, session.path, problem))
    return tool.Fail(target, problem);
  if (FileExists(tool.files, CatalogFileOf(session.path)))
    return tool.Fail(target, "exists already");
  std::string comment;
  ReadHeaderLines(bytes, comment);
  session.path.Comment = comment;
  ToolEvents events(tool.err);
  if (const StoreResult c = CreateCatalog(session, events); c != StoreOk)
    return tool.Fail(target, CreateProblem(tool, session.path, c));
  int saved = 0;
  int skipped = 0;
  StoreResult failed = StoreOk;
  WalkRecords(bytes, [&](const WalkItem& item) {
    if (failed != StoreOk) return;
    switch (item.kind) {
      case WalkItem::Kind::Entry: {
        const StoreResult slot = AddEntry(session, events, *item.entry);
        if (slot <= 0) {
          failed = slot;
          tool.err << "qlzcat: " << target << ": record " << item.record
                   << " could not be added: " << StoreText(slot) << "\n";
        } else {
          ++saved;
        }
        break;
      }
      case WalkItem::Kind::Free:
        break;
      case WalkItem::Kind::Damage:
        ++skipped;
        tool.err << damaged << ": skipped " << DescribeRecordFault(item.fault) << "\n";
        break;
      case WalkItem::Kind::Resumed:
        tool.err << damaged << ": reading resumed at offset " << item.offset << "\n";
        break;
    }
  });
  CloseCatalogAtExit(session, events);
  tool.out << target << ": " << Count(static_cast<std::size_t>(saved), "entry", "entries")
           << " salvaged from " << damaged << ", "
           << Count(static_cast<std::size_t>(skipped), "damaged record", "damaged records")
           << " skipped\n";
  return failed == StoreOk ? kExitOk : kExitFinding;
}

}  // namespace

void SalvageOptions(CLI::App& command, Arguments& arguments) {
  command.add_option("DAMAGED", arguments.source, "the damaged catalog (only read)")->required();
  command.add_option("NEW", arguments.target, "the new catalog (must not exist)")->required();
}

int RunSalvage(Tool& tool, const Arguments& arguments) {
  return Salvage(tool, arguments.source, arguments.target);
}

}  // namespace qlz

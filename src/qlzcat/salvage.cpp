// qlzcat salvage: every entry that decodes copied into a new catalog.
#include <algorithm>
#include <string>
#include <vector>

#include "catalog/catalog_format.h"
#include "catalog/catalog_index.h"
#include "catalog/catalog_location.h"
#include "catalog/entry_storage.h"
#include "catalog/store_transaction.h"
#include "qlzcat/catalog_walk.h"
#include "qlzcat/commands.h"
#include "qlzcat/messages.h"
#include "qlzcat/subcommands.h"

namespace qlz {

namespace {

// Reads the damaged file into memory, creates the new catalog, and adds each entry the walk can
// decode within a single change. The damaged file itself is not written to.
int Salvage(Tool& tool, const std::string& damaged, const std::string& typed) {
  std::string target = typed;
  if (int status = kExitOk; !RefuseNonRegular(tool, damaged, damaged, status)) return status;
  std::vector<std::uint8_t> bytes;
  IoResult r = io::Ok;
  if (!ReadWholeFile(tool.files, damaged, bytes, r))
    return tool.Fail(damaged, "cannot be read: " + IoText(r));
  // Rolls an interrupted change back in the bytes in memory only, so the walk sees the restored
  // records.
  NoteRollBack(tool, damaged, bytes);
  if (bytes.size() < kCatalogFirstRecord) return tool.Fail(damaged, std::string(kShortHeaderText));
  CatalogSession session(tool.files);
  std::string problem;
  if (!ToolCatalogPath(tool.files, target, session.path, problem))
    return tool.Fail(target, problem);
  // The extension is settled before the test for an existing file, so the test looks at the name
  // that will be created. target follows along for the messages.
  if (GiveNewCatalogExtension(tool, session.path)) target += ".QLX";
  // Whatever the new name names already stays as it is: a file, or a link to a device.
  if (const FileKind kind = tool.files.KindOf(CatalogFileOf(session.path));
      kind != FileKind::Missing || FileExists(tool.files, CatalogFileOf(session.path))) {
    // KindText is empty for a regular file, which gives "exists already"; a directory gives "is a
    // directory, not a catalog file".
    const std::string what = KindText(kind);
    return tool.Fail(target, what.empty() ? "exists already" : what + ", not a catalog file");
  }
  std::string comment;
  // The result is not tested, unlike in ReadStrict: header lines that cannot be read do not stop
  // the salvage, since the records are walked from the bytes all the same.
  ReadHeaderLines(bytes, comment);
  session.path.Comment = comment;
  ToolEvents events(tool.err);
  if (const StoreResult c = CreateCatalog(session, events); c != StoreOk)
    return tool.Fail(target, CreateProblem(tool, session.path, c));
  int saved = 0;
  int skipped = 0;
  StoreResult failed = StoreOk;
  // Every entry goes in as one change, as an import does: a handful of syncs, and a
  // failure on the way leaves no half-made catalog.
  Progress progress(tool, "salvage", static_cast<int>(bytes.size()));
  BeginChange(session);
  WalkRecords(bytes, [&](const WalkItem& item) {
    // The callback has no way to end the walk, so after the first failed store the remaining
    // records are passed over here. That also keeps the first failure as the one in failed.
    if (failed != StoreOk) return;
    progress.Step(static_cast<int>(item.offset));
    switch (item.kind) {
      case WalkItem::Kind::Entry: {
        // A number above 0 is the slot the entry went into; anything else is the store result that
        // explains the failure.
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
        // Damage is counted and reported, and does not set failed, so the entries around it are
        // still saved.
        ++skipped;
        tool.err << damaged << ": skipped " << DescribeRecordFault(item.fault) << "\n";
        break;
      case WalkItem::Kind::Resumed:
        tool.err << damaged << ": reading resumed at offset " << item.offset << "\n";
        break;
    }
  });
  if (failed == StoreOk) {
    // Only EndChange makes the added entries count, so its failure is treated like one during the
    // walk: failed is set and the new file goes.
    failed = EndChange(session, StoreRetryAsk(session, events));
    if (failed != StoreOk)
      tool.err << "qlzcat: " << target << ": the entries cannot be written: " << StoreText(failed)
               << "\n";
  } else {
    AbandonChange(session);
  }
  CloseCatalogAtExit(session, events);
  if (failed != StoreOk) {
    // The catalog is closed before its file is removed. The file is the one created above, as a
    // name already in use was refused.
    tool.files.Remove(CatalogFileOf(session.path));
    return tool.Fail(target, "nothing salvaged; no catalog is left by that name");
  }
  tool.out << target << ": " << Count(static_cast<std::size_t>(saved), "entry", "entries")
           << " salvaged from " << damaged << ", "
           << Count(static_cast<std::size_t>(skipped), "damaged record", "damaged records")
           << " skipped\n";
  // Skipped records do not alter the status: a run that saves 40 entries and skips 3 damaged
  // records ends with kExitOk.
  return kExitOk;
}

}  // namespace

void SalvageOptions(CLI::App& command, Arguments& arguments) {
  command.add_option("DAMAGED", arguments.source, "the damaged catalog (only read)")->required();
  // Salvage itself checks that the name is free, after the extension has been added.
  command.add_option("NEW", arguments.target, "the new catalog (must not exist)")->required();
}

int RunSalvage(Tool& tool, const Arguments& arguments) {
  return Salvage(tool, arguments.source, arguments.target);
}

}  // namespace qlz

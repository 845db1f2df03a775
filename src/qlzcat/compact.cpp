// qlzcat compact: the catalog rewritten without free records.
#include <algorithm>
#include <string>
#include <vector>

#include "catalog/catalog_format.h"
#include "catalog/catalog_index.h"
#include "catalog/catalog_location.h"
#include "catalog/disk_retry.h"
#include "qlzcat/commands.h"
#include "qlzcat/messages.h"
#include "qlzcat/subcommands.h"

namespace qlz {

namespace {

int Compact(Tool& tool, const std::string& file) {
  CatalogSession session(tool.files);
  std::string problem;
  if (!ToolCatalogPath(tool.files, file, session.path, problem)) return tool.Fail(file, problem);
  const std::string path = CatalogFileOf(session.path);
  int status = kExitOk;
  ToolEvents events(tool.err);
  if (!LoadForWriting(tool, file, session, events, status)) return status;

  // The new file is written beside the old one and renamed over it only once it is
  // complete and durable: an interruption leaves one of the two whole. The old file stays
  // open, and so locked, until the new one has its name.
  const std::string temp =
      session.path.Dir.Str() + "." + session.path.Name.Str() + session.path.Ext.Str() + ".compact";
  IoResult r = io::Ok;
  std::unique_ptr<File> out = tool.files.Create(temp, CreateMode::Exclusive, r);
  if (!out && r == io::FileExists) {
    // Left by an interrupted compact: the catalog itself was never replaced by it.
    tool.files.Remove(temp);
    out = tool.files.Create(temp, CreateMode::Exclusive, r);
  }
  if (!out) {
    CloseCatalogAtExit(session, events);
    return tool.Fail(file, "the new file " + temp + " cannot be created: " + IoText(r));
  }
  const auto abandon = [&](const std::string& why) {
    out->Close();
    tool.files.Remove(temp);
    CloseCatalogAtExit(session, events);
    return tool.Fail(file, why + "; the catalog is unchanged");
  };
  File& in = *session.file;
  std::uint8_t head[kCatalogFirstRecord];
  if (in.Seek(0) != io::Ok || ReadWithRetry(events, in, head, kCatalogHeaderSize) != io::Ok)
    return abandon("its header cannot be read");
  const CatalogIndex& index = session.index;
  head[kCatalogCountOffset] = static_cast<std::uint8_t>(index.EntryCount & 0xFF);
  head[kCatalogCountOffset + 1] = static_cast<std::uint8_t>(index.EntryCount >> 8);
  if ((r = WriteWithRetry(events, *out, head, sizeof head)) != io::Ok)
    return abandon("writing " + temp + " failed: " + IoText(r));
  int free_records = 0;
  std::uint64_t free_bytes = 0;
  std::uint8_t record[kMaxEntryRecord];
  for (int s = 1; s <= index.RecordCount; ++s) {
    const IndexSlot& slot = index.Slots[s];
    if (slot.Kind != kEntryRecordKind) {
      ++free_records;
      free_bytes += slot.RecordLength;
      continue;
    }
    if (slot.RecordLength > sizeof record || in.Seek(slot.FilePosition) != io::Ok ||
        ReadWithRetry(events, in, record, slot.RecordLength) != io::Ok)
      return abandon("record " + std::to_string(s) + " cannot be read");
    if ((r = WriteWithRetry(events, *out, record, slot.RecordLength)) != io::Ok)
      return abandon("writing " + temp + " failed: " + IoText(r));
  }
  if ((r = out->Sync()) != io::Ok)
    return abandon("making " + temp + " durable failed: " + IoText(r));
  if ((r = out->Close()) != io::Ok) {
    tool.files.Remove(temp);
    CloseCatalogAtExit(session, events);
    return tool.Fail(file,
                     "closing " + temp + " failed: " + IoText(r) + "; the catalog is unchanged");
  }
  const int entries = index.EntryCount;
  if ((r = tool.files.Rename(temp, path)) != io::Ok) {
    tool.files.Remove(temp);
    CloseCatalogAtExit(session, events);
    return tool.Fail(
        file, "renaming " + temp + " over it failed: " + IoText(r) + "; the catalog is unchanged");
  }
  r = tool.files.SyncDirectory(session.path.Dir.View());
  CloseCatalogAtExit(session, events);
  if (r != io::Ok)
    return tool.Fail(file, "compacted, but its directory could not be made durable: " + IoText(r));
  tool.out << file << ": " << entries << " entries kept, " << free_records << " free records ("
           << free_bytes << " bytes) removed\n";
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

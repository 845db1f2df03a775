#include "qlzcat/tool.h"

#include "catalog/catalog_format.h"
#include "catalog/catalog_index.h"
#include "catalog/catalog_location.h"
#include "qlzcat/commands.h"
#include "qlzcat/messages.h"

namespace qlz {

int Tool::Fail(const std::string& file, const std::string& message) {
  err << "qlzcat: " << file << ": " << message << "\n";
  return kExitFinding;
}

bool ToolEvents::RetryDeviceError(IoResult result, bool writing, std::string_view path, int) {
  err_ << "qlzcat: " << path << ": " << IoText(result)
       << (writing ? " while writing\n" : " while reading\n");
  return false;
}

// A catalog location for a path typed on the command line.
bool ToolCatalogPath(FileSystem& files, const std::string& argument, CatalogPath& path,
                     std::string& problem) {
  switch (CatalogPathFromArgument(files, argument, path)) {
    case LocationProblem::None:
      return true;
    case LocationProblem::NoName:
      problem = kNoFileText;
      return false;
    case LocationProblem::TooLong:
      problem = kTooLongText;
      return false;
  }
  return false;
}

// What is wrong with a catalog the store could not load. The store calls a missing file
// and a file cut short a read error, as the program's messages do; here the file is read
// again to say which, as check would name it.
std::string LoadProblem(Tool& tool, const std::string& path, StoreResult l) {
  if (l == StoreReadError || l == StoreDamaged) {
    std::vector<std::uint8_t> bytes;
    IoResult r = io::Ok;
    if (!ReadWholeFile(tool.files, path, bytes, r)) return "cannot be read: " + IoText(r);
    if (bytes.size() < kCatalogFirstRecord) return std::string(kShortHeaderText);
    CatalogContents contents;
    RecordFault fault;
    if (!ReadCatalogContents(bytes, contents, fault))
      return DescribeRecordFault(fault) + std::string(kCheckListsAllText);
  }
  return "cannot be loaded: " + StoreText(l);
}

// Why the store could not create a catalog: its directory missing, or the store's reason.
std::string CreateProblem(Tool& tool, const CatalogPath& path, StoreResult c) {
  std::vector<std::string> names;
  const IoResult r = tool.files.ListFiles(path.Dir.View(), names);
  if (c == StoreWriteError && r != io::Ok) return "cannot be created: " + IoText(r);
  return "cannot be created: " + StoreText(c);
}

// Loads the catalog a writing command changes. The store takes the lock a running
// qlzindex holds on its open catalog, so a catalog open there is refused (StoreInUse), and
// rolls back a change that a crash interrupted.
bool LoadForWriting(Tool& tool, const std::string& shown, CatalogSession& session,
                    StoreEvents& events, int& status) {
  const StoreResult l = LoadCatalog(session, events);
  if (l == StoreOk) return true;
  if (l == StoreJournalBlocked) {
    status = tool.Fail(shown, "cannot be loaded: its journal " + session.blocked_journal +
                                  " can be neither read nor set aside; move it away, and try "
                                  "again");
    return false;
  }
  status = tool.Fail(shown, l == StoreInUse ? std::string(kInUseText)
                                            : LoadProblem(tool, CatalogFileOf(session.path), l));
  return false;
}

void NoteRollBack(Tool& tool, const std::string& file, std::vector<std::uint8_t>& bytes) {
  const JournalFinding journal = ApplyJournalInMemory(tool.files, file, bytes);
  if (journal.state == JournalState::Hot) {
    tool.err << file << kRolledBackText << "\n";
  } else if (journal.state == JournalState::Refused) {
    tool.err << file << ": the journal " << journal.path << " does not belong to the catalog ("
             << JournalFaultText(journal.fault)
             << ") and is not applied (it is set aside when qlzindex or a writing qlzcat "
                "command opens the catalog)\n";
  } else if (journal.state == JournalState::Unreadable && !journal.catalog_failed) {
    tool.err << file << ": the journal " << journal.path
             << " cannot be read: " << IoText(journal.result) << "\n";
  }
}

// Reads a catalog strictly, as the program loads it.
bool ReadStrict(Tool& tool, const std::string& file, std::vector<std::uint8_t>& bytes,
                CatalogContents& contents, int& status) {
  IoResult r = io::Ok;
  if (!ReadWholeFile(tool.files, file, bytes, r)) {
    status = tool.Fail(file, "cannot be read: " + IoText(r));
    return false;
  }
  NoteRollBack(tool, file, bytes);
  RecordFault fault;
  if (!ReadCatalogContents(bytes, contents, fault)) {
    status = bytes.size() < kCatalogFirstRecord
                 ? tool.Fail(file, std::string(kShortHeaderText))
                 : tool.Fail(file, DescribeRecordFault(fault) + std::string(kCheckListsAllText));
    return false;
  }
  return true;
}

}  // namespace qlz

#include "qlzcat/tool.h"

#include <algorithm>
#include <memory>
#include <optional>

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

Progress::Progress(Tool& tool, std::string what, int total)
    : tool_(tool), what_(std::move(what)), total_(total) {}

Progress::~Progress() {
  if (shown_ >= 0) tool_.err << "\r\x1b[K" << std::flush;
}

void Progress::Step(int done) {
  if (!tool_.err_is_terminal || total_ <= 0) return;
  // A hundred steps at most: the terminal is not the bottleneck.
  const int percent = static_cast<int>(static_cast<long long>(done) * 100 / total_);
  if (percent == shown_) return;
  shown_ = percent;
  tool_.err << "\rqlzcat: " << what_ << ": " << done << " of " << total_ << "\x1b[K" << std::flush;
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
std::string LoadProblem(Tool& tool, const CatalogSession& session, StoreResult l) {
  const std::string path = CatalogFileOf(session.path);
  if (l == StoreJournalBlocked) {
    return "cannot be loaded: its journal " + session.blocked_journal +
           " can be neither read nor set aside; move it away, and try again";
  }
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
  bool check_after_load = false;
  if (!CheckBeforeWriting(tool, shown, session.path, status, check_after_load)) return false;
  const StoreResult l = LoadCatalog(session, events);
  if (l == StoreOk && check_after_load) {
    // The file as the load leaves it, read through the lock the load holds.
    std::uint64_t size = 0;
    std::vector<std::uint8_t> bytes;
    File& file = *session.file;
    IoResult r = file.Size(size);
    if (r == io::Ok) {
      bytes.assign(static_cast<std::size_t>(size), 0);
      r = file.Seek(0);
      if (r == io::Ok && size > 0) r = file.Read(bytes.data(), bytes.size());
    }
    const std::string problem =
        r != io::Ok ? "cannot be read: " + IoText(r) : CheckCatalogBytes(bytes).FirstProblem();
    if (problem.empty()) return true;
    CloseCatalogAtExit(session, events);
    status = tool.Fail(shown, problem + std::string(kCheckListsAllText));
    return false;
  }
  if (l == StoreOk) return true;
  status =
      tool.Fail(shown, l == StoreInUse ? std::string(kInUseText) : LoadProblem(tool, session, l));
  return false;
}

bool OpenForWriting(Tool& tool, const std::string& file, CatalogSession& session,
                    StoreEvents& events, int& status) {
  std::string problem;
  if (!ToolCatalogPath(tool.files, file, session.path, problem)) {
    status = tool.Fail(file, problem);
    return false;
  }
  return LoadForWriting(tool, file, session, events, status);
}

namespace {

// Says what a journal beside the catalog means for a reading command; true when it does not
// belong to the catalog.
bool NoteJournal(Tool& tool, const std::string& file, const JournalFinding& journal) {
  if (journal.state == JournalState::Hot) {
    tool.err << file << kRolledBackText << "\n";
  } else if (journal.state == JournalState::Refused) {
    tool.err << file << ": the journal " << journal.path << " does not belong to the catalog ("
             << JournalFaultText(journal.fault)
             << ") and is not applied (it is set aside when qlzindex or a writing qlzcat "
                "command opens the catalog)\n";
    return true;
  } else if (journal.state == JournalState::Unreadable && !journal.catalog_failed) {
    tool.err << file << ": the journal " << journal.path
             << " cannot be read: " << IoText(journal.result) << "\n";
  }
  return false;
}

// The catalog file as a record source: a seek and a read per block.
class FileRecordSource : public RecordSource {
 public:
  explicit FileRecordSource(File& file) : file_(file) {}
  IoResult ReadAt(std::uint64_t position, void* buffer, std::size_t count) override {
    if (const IoResult r = file_.Seek(position); r != io::Ok) return r;
    return file_.Read(buffer, count);
  }

 private:
  File& file_;
};

}  // namespace

bool NoteRollBack(Tool& tool, const std::string& file, std::vector<std::uint8_t>& bytes) {
  return NoteJournal(tool, file, ApplyJournalInMemory(tool.files, file, bytes));
}

bool StreamStrict(Tool& tool, const std::string& file,
                  const std::function<bool(const RecordInfo&)>& entry, StrictRead& read,
                  int& status) {
  read = StrictRead{};
  if (!RefuseNonRegular(tool, file, file, status)) return false;
  IoResult r = io::Ok;
  std::unique_ptr<File> opened = tool.files.Open(file, OpenMode::Read, r);
  const auto fail = [&](const std::string& message) {
    if (opened) opened->Close();
    status = tool.Fail(file, message);
    return false;
  };
  if (opened) r = opened->Size(read.size);
  if (!opened || r != io::Ok) return fail("cannot be read: " + IoText(r));
  // The journal is looked at without a copy of the catalog; only one that is to be rolled
  // back has the restored bytes read, and the records are then read from those.
  std::vector<std::uint8_t> restored;
  JournalFinding journal;
  if (ReadCatalogRestored(tool.files, file, restored, journal, 0) != io::Ok)
    journal = JournalFinding{};
  if (journal.state == JournalState::Hot)
    journal = ApplyJournalInMemory(tool.files, file, restored);
  NoteJournal(tool, file, journal);
  const bool in_memory = journal.state == JournalState::Hot;
  if (in_memory) read.size = restored.size();

  // The header lines are looked for in the first block of text, as in the whole file.
  std::uint8_t head[kHeaderTextBlock];
  const auto head_length =
      static_cast<std::size_t>(std::min<std::uint64_t>(read.size, kHeaderTextBlock));
  if (in_memory) {
    std::copy_n(restored.begin(), head_length, head);
  } else if (head_length > 0) {
    if (r = opened->Read(head, head_length); r != io::Ok)
      return fail("cannot be read: " + IoText(r));
  }
  std::string_view comment;
  if (read.size >= kCatalogFirstRecord &&
      !ParseCatalogHeader(std::string_view(reinterpret_cast<const char*>(head), head_length),
                          comment)) {
    return fail(std::string(kNotACatalogText));
  }
  if (read.size < kCatalogFirstRecord) return fail(std::string(kShortHeaderText));
  read.comment = comment;

  FileRecordSource source(*opened);
  std::optional<RecordReader> reader;
  if (in_memory) {
    reader.emplace(restored.data(), restored.size(), kCatalogFirstRecord);
  } else {
    reader.emplace(source, kCatalogFirstRecord, read.size);
  }
  if (!reader->HasBuffer()) return fail("cannot be read: " + StoreText(StoreNoMemory));
  const int stored = head[kCatalogCountOffset] | (head[kCatalogCountOffset + 1] << 8);
  RecordFault fault;
  if (!ReadStoredRecords(*reader, stored, read.tally, entry, fault)) {
    return fail(fault.kind == RecordDamage::ReadFailed
                    ? "cannot be read: " + IoText(fault.io)
                    : DescribeRecordFault(fault) + std::string(kCheckListsAllText));
  }
  r = opened->Close();
  opened.reset();
  if (r != io::Ok) return fail("cannot be read: " + IoText(r));
  return true;
}

// Reads a catalog strictly, as the program loads it.
bool ReadStrict(Tool& tool, const std::string& file, std::vector<std::uint8_t>& bytes,
                CatalogContents& contents, int& status) {
  if (!RefuseNonRegular(tool, file, file, status)) return false;
  IoResult r = io::Ok;
  if (!ReadWholeFile(tool.files, file, bytes, r)) {
    status = tool.Fail(file, "cannot be read: " + IoText(r));
    return false;
  }
  NoteRollBack(tool, file, bytes);
  std::string comment;
  if (bytes.size() >= kCatalogFirstRecord && !ReadHeaderLines(bytes, comment)) {
    status = tool.Fail(file, std::string(kNotACatalogText));
    return false;
  }
  RecordFault fault;
  if (!ReadCatalogContents(bytes, contents, fault)) {
    status = bytes.size() < kCatalogFirstRecord
                 ? tool.Fail(file, std::string(kShortHeaderText))
                 : tool.Fail(file, DescribeRecordFault(fault) + std::string(kCheckListsAllText));
    return false;
  }
  return true;
}

bool GiveNewCatalogExtension(Tool& tool, CatalogPath& path) {
  if (!path.Ext.Empty() || tool.files.KindOf(CatalogFileOf(path)) != FileKind::Missing)
    return false;
  path.Ext = ".QLX";
  return true;
}

bool RefuseNonRegular(Tool& tool, const std::string& shown, const std::string& path, int& status,
                      bool catalog) {
  const std::string kind = KindText(tool.files.KindOf(path));
  if (kind.empty()) return true;
  status = tool.Fail(shown, catalog ? kind + ", not a catalog file" : kind);
  return false;
}

bool CheckBeforeWriting(Tool& tool, const std::string& shown, const CatalogPath& path, int& status,
                        bool& check_after_load) {
  check_after_load = false;
  const std::string file = CatalogFileOf(path);
  if (!RefuseNonRegular(tool, shown, file, status)) return false;
  // Write-protected: the file does not open for writing, or its directory, where the
  // journal of every change goes, cannot be written.
  IoResult r = io::Ok;
  bool directory = false;
  if (std::unique_ptr<File> probe = tool.files.Open(file, OpenMode::ReadWrite, r)) {
    probe->Close();
    r = tool.files.WriteAccess(path.Dir.View());
    directory = true;
  }
  if (r == io::AccessDenied || r == io::WriteProtected) {
    status = tool.Fail(shown, WriteProtectedText(r, directory));
    return false;
  }
  // Damaged or foreign files are left to check and salvage; a writing command never
  // drops or rewrites what it cannot read. A file too short or missing is left to the
  // load, which names it.
  std::vector<std::uint8_t> bytes;
  if (!ReadWholeFile(tool.files, file, bytes, r) || bytes.size() < kCatalogFirstRecord) return true;
  const JournalFinding journal = ApplyJournalInMemory(tool.files, file, bytes);
  // A journal that does not belong is the store's to set aside and report; the catalog is
  // judged once that is done.
  if (journal.state == JournalState::Refused || journal.state == JournalState::Unreadable) {
    check_after_load = true;
    return true;
  }
  const std::string problem = CheckCatalogBytes(bytes).FirstProblem();
  if (problem.empty()) return true;
  status = tool.Fail(shown, problem + std::string(kCheckListsAllText));
  return false;
}

}  // namespace qlz

/*
 * Keeps a journal of the successful changes to one directory's files and replays a prefix of it
 * over a snapshot to work out what a crash would leave. Start takes the snapshot; after that, name
 * operations and the file handles given out append steps to one shared Record, each only once the
 * wrapped layer has reported success. CrashPoints lists the places to stop, FilesAt replays up to
 * one of them in memory, and Materialize puts the result on disk. Contents belong to inode numbers
 * handed out here, and names only point to those numbers, so a rename or hard link copies no data.
 */
#include "support/crash_file_system.h"

#include <algorithm>
#include <set>

namespace qlz {

// Shared by the recorder and every handle it gives out, so a handle can still add steps to the
// same journal after a rename or after Start resets it.
struct CrashRecorder::Record {
  std::string dir;
  bool recording = false;
  // The starting state: names to inode numbers, inode numbers to contents.
  std::map<std::string, int> start_names;
  std::map<int, std::string> start_data;
  // The names as they are now, to know which inode a newly opened file is.
  std::map<std::string, int> live_names;
  // Counts from 1 because 0 stands for a file that is not tracked.
  int next_inode = 1;
  std::vector<Step> steps;

  // The name within the directory, or empty for a path outside it.
  std::string NameOf(std::string_view path) const {
    // A plain text comparison that relies on dir ending with '/'. With dir "/t/", "/t/a" gives
    // "a", while "/t/" itself and "/t/s/b" give an empty name. Before Start dir is empty and no
    // path matches.
    if (dir.empty() || path.size() <= dir.size() || path.substr(0, dir.size()) != dir) return {};
    const std::string_view name = path.substr(dir.size());
    if (name.find('/') != std::string_view::npos) return {};
    return std::string(name);
  }
  int InodeOf(std::string_view path) const {
    const auto it = live_names.find(NameOf(path));
    return it == live_names.end() ? 0 : it->second;
  }
  void Add(Step step) {
    // Outside recording only the step is dropped; callers update live_names themselves, so names
    // are still followed after Stop.
    if (recording) steps.push_back(std::move(step));
  }
};

namespace {

// Data steps become durable by a Sync of the same inode, name steps by SyncNames. The two sync
// kinds belong to neither group.
bool IsDataStep(CrashRecorder::StepKind kind) {
  return kind == CrashRecorder::StepKind::Write || kind == CrashRecorder::StepKind::Cut;
}
bool IsNameStep(CrashRecorder::StepKind kind) {
  return kind == CrashRecorder::StepKind::NewName || kind == CrashRecorder::StepKind::Link ||
         kind == CrashRecorder::StepKind::Remove;
}

class RecordingFile : public ForwardingFile {
 public:
  RecordingFile(std::unique_ptr<File> inner, std::shared_ptr<CrashRecorder::Record> record,
                int inode)
      : ForwardingFile(std::move(inner)), record_(std::move(record)), inode_(inode) {}

  IoResult Write(const void* data, std::size_t count) override {
    // Taken before the write, because the step needs the offset where the bytes begin.
    const std::uint64_t at = Inner().Position();
    const IoResult r = Inner().Write(data, count);
    if (r == io::Ok && Inode() != 0 && count > 0) {
      CrashRecorder::Step step;
      step.kind = CrashRecorder::StepKind::Write;
      step.inode = inode_;
      step.offset = at;
      step.bytes.assign(static_cast<const char*>(data), count);
      record_->Add(std::move(step));
    }
    return r;
  }
  IoResult Truncate(std::uint64_t size) override {
    const IoResult r = Inner().Truncate(size);
    if (r == io::Ok && Inode() != 0) {
      CrashRecorder::Step step;
      step.kind = CrashRecorder::StepKind::Cut;
      step.inode = inode_;
      step.offset = size;
      record_->Add(std::move(step));
    }
    return r;
  }
  IoResult Sync() override {
    const IoResult r = Inner().Sync();
    if (r == io::Ok && Inode() != 0) {
      CrashRecorder::Step step;
      step.kind = CrashRecorder::StepKind::Sync;
      step.inode = inode_;
      record_->Add(std::move(step));
    }
    return r;
  }

 private:
  // A file opened before recording started learns its inode when it is first changed.
  int Inode() {
    // Once found, the number stays with the handle, so later changes are credited to the same
    // contents even if the file is renamed or its name removed.
    if (inode_ == 0) inode_ = record_->InodeOf(Path());
    return inode_;
  }

  std::shared_ptr<CrashRecorder::Record> record_;
  int inode_;
};

// The whole contents of a file of the wrapped layer; empty when it cannot be read.
std::string ReadWhole(FileSystem& files, const std::string& path) {
  IoResult r = io::Ok;
  std::unique_ptr<File> file = files.Open(path, OpenMode::Read, r);
  std::string bytes;
  if (!file) return bytes;
  char buffer[8192];
  for (;;) {
    std::size_t got = 0;
    if (file->ReadSome(buffer, sizeof buffer, got) != io::Ok || got == 0) break;
    bytes.append(buffer, got);
  }
  file->Close();
  return bytes;
}

}  // namespace

CrashRecorder::CrashRecorder(FileSystem& inner)
    : ForwardingFileSystem(inner), record_(std::make_shared<Record>()) {}

CrashRecorder::~CrashRecorder() = default;

void CrashRecorder::Start(const std::string& dir) {
  Record& rec = *record_;
  // Resets the object in place instead of making a new one, since handles already open hold a
  // pointer to it.
  rec = Record{};
  rec.dir = dir;
  std::vector<std::string> names;
  Inner().ListFiles(dir, names);
  std::map<std::pair<std::uint64_t, std::uint64_t>, int> by_identity;
  for (const std::string& name : names) {
    FileStatus status;
    // A symbolic link leads to a file recorded under its own name, or outside.
    if (Inner().Status(dir + name, false, status) != io::Ok || status.type != FileType::Regular) {
      continue;
    }
    // The names of one file (hard links) share its inode.
    const auto key = std::make_pair(status.identity.device, status.identity.inode);
    // For two hard links a and b, a gets number 1 and its contents are read; b then finds the same
    // key, shares number 1 and reads nothing.
    const auto [it, fresh] = by_identity.try_emplace(key, rec.next_inode);
    if (fresh) {
      ++rec.next_inode;
      rec.start_data[it->second] = ReadWhole(Inner(), dir + name);
    }
    rec.start_names[name] = it->second;
  }
  // From here the two maps part: live_names follows each change, while start_names stays fixed as
  // the base of every replay.
  rec.live_names = rec.start_names;
  rec.recording = true;
}

void CrashRecorder::Stop() {
  record_->recording = false;
}

std::size_t CrashRecorder::StepCount() const {
  return record_->steps.size();
}

std::size_t CrashRecorder::SyncCount() const {
  return static_cast<std::size_t>(std::count_if(
      record_->steps.begin(), record_->steps.end(),
      [](const Step& s) { return s.kind == StepKind::Sync || s.kind == StepKind::SyncNames; }));
}

std::vector<CrashPoint> CrashRecorder::CrashPoints() const {
  const std::vector<Step>& steps = record_->steps;
  std::vector<CrashPoint> points;
  // k is the number of finished steps, so k equal to the size is a crash after the last one. A
  // tear concerns steps[k], the write then in progress.
  for (std::size_t k = 0; k <= steps.size(); ++k) {
    std::set<std::size_t> tears;
    if (k < steps.size() && steps[k].kind == StepKind::Write) {
      const std::size_t length = steps[k].bytes.size();
      // The set merges equal positions and the test drops those that are no real tear: a 1-byte
      // write has none, a 2-byte write only 1. A write of 1,300 bytes is torn at 1, 512, 650,
      // 1,024 and 1,299, which with the untorn point and five kinds of loss makes 30 points.
      for (const std::size_t t : {std::size_t{1}, length / 2, length - 1}) {
        if (t > 0 && t < length) tears.insert(t);
      }
      for (std::size_t t = 512; t < length; t += 512) tears.insert(t);
    }
    for (const LostSteps lost : kAllLostSteps) {
      points.push_back(CrashPoint{k, 0, lost});
      for (const std::size_t t : tears) points.push_back(CrashPoint{k, t, lost});
    }
  }
  return points;
}

CrashFiles CrashRecorder::FilesAt(const CrashPoint& point) const {
  const Record& rec = *record_;
  const std::vector<Step>& steps = rec.steps;
  const std::size_t limit = std::min(point.steps, steps.size());
  // The replay works on copies, so the record stays intact and any number of points can be
  // computed from it.
  std::map<std::string, int> names = rec.start_names;
  std::map<int, std::string> data = rec.start_data;

  // Whether step i is still unsynced when the crash comes after the first `limit` steps.
  const auto unsynced = [&](std::size_t i) {
    const Step& s = steps[i];
    // Only a sync that finished before the crash counts. For write, sync, write on one inode, a
    // limit of 3 leaves just the last write unsynced, and a limit of 1 leaves the first one so.
    for (std::size_t j = i + 1; j < limit; ++j) {
      if (IsDataStep(s.kind) && steps[j].kind == StepKind::Sync && steps[j].inode == s.inode) {
        return false;
      }
      if (IsNameStep(s.kind) && steps[j].kind == StepKind::SyncNames) return false;
    }
    return true;
  };
  const auto write = [&](const Step& s, std::size_t count) {
    std::string& bytes = data[s.inode];
    const auto end = static_cast<std::size_t>(s.offset) + count;
    // The file may be shorter than when the write was recorded, because an earlier step was lost.
    // Writing 3 bytes at offset 4 into a 2-byte file grows it to 7, with zeros at 2 and 3.
    if (bytes.size() < end) bytes.resize(end, '\0');
    std::copy_n(s.bytes.begin(), count, bytes.begin() + static_cast<std::ptrdiff_t>(s.offset));
  };

  int unsynced_seen = 0;
  for (std::size_t i = 0; i < limit; ++i) {
    const Step& s = steps[i];
    if (s.kind == StepKind::Sync || s.kind == StepKind::SyncNames) continue;
    if (unsynced(i)) {
      bool lost = false;
      switch (point.lost) {
        case LostSteps::None:
          break;
        case LostSteps::All:
          lost = true;
          break;
        case LostSteps::Data:
          lost = IsDataStep(s.kind);
          break;
        case LostSteps::Names:
          lost = IsNameStep(s.kind);
          break;
        case LostSteps::Alternate:
          // Counts unsynced steps only, so of three such steps the first and third are lost
          // whatever synced steps lie between them.
          lost = unsynced_seen % 2 == 0;
          break;
      }
      ++unsynced_seen;
      // Later steps are still applied, so a surviving state need not match any prefix of the
      // journal.
      if (lost) continue;
    }
    switch (s.kind) {
      case StepKind::Write:
        write(s, s.bytes.size());
        break;
      case StepKind::Cut:
        data[s.inode].resize(static_cast<std::size_t>(s.offset), '\0');
        break;
      case StepKind::NewName:
        names[s.name] = s.inode;
        // Gives the new file empty contents, which is what remains under its name when its data
        // steps are lost.
        data.try_emplace(s.inode);
        break;
      case StepKind::Link:
        names[s.name] = s.inode;
        break;
      case StepKind::Remove:
        names.erase(s.name);
        break;
      case StepKind::Sync:
      case StepKind::SyncNames:
        break;
    }
  }
  // The torn write is applied last and under every kind of loss; point.lost governs only the
  // finished steps.
  if (point.torn > 0 && limit < steps.size() && steps[limit].kind == StepKind::Write) {
    write(steps[limit], std::min(point.torn, steps[limit].bytes.size()));
  }
  CrashFiles files;
  // Names are resolved at the end: hard links get equal contents, and an inode left without a name
  // disappears.
  for (const auto& [name, inode] : names) files[name] = data[inode];
  return files;
}

// Leaves the record alone, so one recording can be materialized point after point.
void CrashRecorder::Materialize(const CrashFiles& files) const {
  const std::string& dir = record_->dir;
  std::vector<std::string> names;
  Inner().ListFiles(dir, names);
  // A file that stays is rewritten in place, so that it keeps its identity and its other
  // names (hard links); symbolic links stay as they are.
  for (const std::string& name : names) {
    FileStatus status;
    if (Inner().Status(dir + name, false, status) != io::Ok || status.type != FileType::Regular) {
      continue;
    }
    if (files.count(name) == 0) Inner().Remove(dir + name);
  }
  for (const auto& [name, bytes] : files) {
    IoResult r = io::Ok;
    std::unique_ptr<File> file = Inner().Open(dir + name, OpenMode::ReadWrite, r);
    if (file) {
      // Without the cut, the tail of longer old contents would remain behind the new bytes.
      file->Truncate(0);
    } else {
      file = Inner().Create(dir + name, CreateMode::Truncate, r);
    }
    if (!file) continue;
    file->Write(bytes.data(), bytes.size());
    file->Close();
  }
}

std::unique_ptr<File> CrashRecorder::Open(std::string_view path, OpenMode mode, IoResult& result) {
  std::unique_ptr<File> file = Inner().Open(path, mode, result);
  if (!file) return nullptr;
  // Opening changes nothing and adds no step. An untracked path gives inode 0, which the handle
  // looks up again at its first change.
  return std::make_unique<RecordingFile>(std::move(file), record_, record_->InodeOf(path));
}

std::unique_ptr<File> CrashRecorder::Create(std::string_view path, CreateMode mode,
                                            IoResult& result) {
  std::unique_ptr<File> file = Inner().Create(path, mode, result);
  if (!file) return nullptr;
  Record& rec = *record_;
  const std::string name = rec.NameOf(path);
  int inode = 0;
  if (!name.empty()) {
    inode = rec.InodeOf(path);
    Step step;
    if (inode != 0) {
      // An existing file is cut to nothing; its name stays as it was.
      step.kind = StepKind::Cut;
      step.inode = inode;
      step.offset = 0;
    } else {
      // A fresh number, even for a name used before and removed, keeps the new contents apart from
      // the old ones.
      inode = rec.next_inode++;
      rec.live_names[name] = inode;
      step.kind = StepKind::NewName;
      step.inode = inode;
      step.name = name;
    }
    rec.Add(std::move(step));
  }
  return std::make_unique<RecordingFile>(std::move(file), record_, inode);
}

IoResult CrashRecorder::Remove(std::string_view path) {
  const IoResult r = Inner().Remove(path);
  Record& rec = *record_;
  const std::string name = rec.NameOf(path);
  if (r == io::Ok && !name.empty()) {
    // Only the name goes; the contents stay under their inode for other hard links and for handles
    // still open.
    rec.live_names.erase(name);
    Step step;
    step.kind = StepKind::Remove;
    step.name = name;
    rec.Add(std::move(step));
  }
  return r;
}

IoResult CrashRecorder::Link(std::string_view existing, std::string_view name) {
  const IoResult r = Inner().Link(existing, name);
  Record& rec = *record_;
  const std::string to = rec.NameOf(name);
  const int inode = rec.InodeOf(existing);
  if (r == io::Ok && !to.empty() && inode != 0) {
    rec.live_names[to] = inode;
    Step step;
    step.kind = StepKind::Link;
    step.inode = inode;
    step.name = to;
    rec.Add(std::move(step));
  }
  return r;
}

IoResult CrashRecorder::Rename(std::string_view from, std::string_view to) {
  return Moved(from, to, [&] { return Inner().Rename(from, to); });
}

IoResult CrashRecorder::RenameNoReplace(std::string_view from, std::string_view to) {
  return Moved(from, to, [&] { return Inner().RenameNoReplace(from, to); });
}

IoResult CrashRecorder::Moved(std::string_view from, std::string_view to,
                              const std::function<IoResult()>& move) {
  Record& rec = *record_;
  const std::string old_name = rec.NameOf(from);
  const std::string new_name = rec.NameOf(to);
  // Read before live_names changes below. A file moved in from outside has inode 0 and gets no
  // link step; one moved out leaves only a removal.
  const int inode = rec.InodeOf(from);
  const IoResult r = move();
  if (r == io::Ok && inode != 0 && !new_name.empty()) {
    rec.live_names[new_name] = inode;
    Step link;
    link.kind = StepKind::Link;
    link.inode = inode;
    link.name = new_name;
    rec.Add(std::move(link));
  }
  // As two steps, linking first, a crash between them shows the file under both names. If only the
  // link is lost, it is under neither.
  if (r == io::Ok && !old_name.empty()) {
    rec.live_names.erase(old_name);
    Step remove;
    remove.kind = StepKind::Remove;
    remove.name = old_name;
    rec.Add(std::move(remove));
  }
  return r;
}

IoResult CrashRecorder::SyncDirectory(std::string_view dir) {
  const IoResult r = Inner().SyncDirectory(dir);
  std::string with_slash(dir);
  // The caller may leave out the final '/', but the recorded directory has it.
  if (with_slash.empty() || with_slash.back() != '/') with_slash.push_back('/');
  if (r == io::Ok && with_slash == record_->dir) {
    Step step;
    step.kind = StepKind::SyncNames;
    record_->Add(std::move(step));
  }
  return r;
}

}  // namespace qlz

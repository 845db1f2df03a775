// A file layer for tests that passes every call to another one and records what happens
// to the files of one directory from a starting point on: writes, cuts and syncs of
// files, and creations, links, removals and syncs of names. From that record it rebuilds
// the files as a crash at any point would have left them: after every prefix of the
// recorded steps, with the last write torn at several byte boundaries, and with steps
// not yet synced lost, as after a power cut (file data is durable after a sync of that
// file, names after a sync of their directory).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/forwarding_file_system.h"

namespace qlz {

// Which steps not yet synced at the crash are lost.
enum class LostSteps {
  None,       // everything written reached the disk
  All,        // only what was synced survives
  Data,       // unsynced file data lost, names kept
  Names,      // unsynced names lost, data kept
  Alternate,  // every other unsynced step lost, the first one included
};
constexpr LostSteps kAllLostSteps[] = {LostSteps::None, LostSteps::All, LostSteps::Data,
                                       LostSteps::Names, LostSteps::Alternate};

// One way a crash can leave the files: the first `steps` recorded steps took place, the
// next one (a write) reached the disk with only its first `torn` bytes when torn > 0.
struct CrashPoint {
  std::size_t steps = 0;
  std::size_t torn = 0;
  LostSteps lost = LostSteps::None;
};

// The files of the directory after a crash: name -> contents.
using CrashFiles = std::map<std::string, std::string>;

class CrashRecorder : public ForwardingFileSystem {
 public:
  explicit CrashRecorder(FileSystem& inner);
  ~CrashRecorder() override;

  // Takes the ordinary files of dir (ending with '/') as they are now as the durable
  // starting state and records from here on.
  void Start(const std::string& dir);
  // Stops recording; the record stays for CrashPoints and FilesAt.
  void Stop();

  std::size_t StepCount() const;
  std::size_t SyncCount() const;
  // Every point: each prefix of the steps under each LostSteps, and each write torn at 1
  // byte, half its length, one byte short, and each multiple of 512 bytes inside it.
  // Points that give the same files are included once each; the caller may reduce.
  std::vector<CrashPoint> CrashPoints() const;
  // The files after a crash at point, by name within the directory.
  CrashFiles FilesAt(const CrashPoint& point) const;
  // Replaces the ordinary files of the directory by files (through the wrapped layer's
  // host, not recorded).
  void Materialize(const CrashFiles& files) const;

  std::unique_ptr<File> Open(std::string_view path, OpenMode mode, IoResult& result) override;
  std::unique_ptr<File> Create(std::string_view path, CreateMode mode, IoResult& result) override;
  IoResult Remove(std::string_view path) override;
  IoResult Link(std::string_view existing, std::string_view name) override;
  // Recorded as a link that replaces the new name, then the removal of the old one.
  IoResult Rename(std::string_view from, std::string_view to) override;
  IoResult RenameNoReplace(std::string_view from, std::string_view to) override;
  IoResult SyncDirectory(std::string_view dir) override;

  enum class StepKind { Write, Cut, Sync, NewName, Link, Remove, SyncNames };
  struct Step {
    StepKind kind = StepKind::Write;
    int inode = 0;             // Write, Cut, Sync, NewName, Link
    std::string name;          // NewName, Link, Remove
    std::uint64_t offset = 0;  // Write: position; Cut: new size
    std::string bytes;         // Write
  };
  struct Record;

 private:
  // A rename done by move, recorded as the new name given and the old one removed.
  IoResult Moved(std::string_view from, std::string_view to, const std::function<IoResult()>& move);
  std::shared_ptr<Record> record_;
};

}  // namespace qlz

// A file layer for tests that wraps another one and makes chosen calls fail with chosen
// I/O results: the n-th read, write, seek, truncate, sync, close, open, create, lock,
// remove, link, directory sync or write access question from the moment the fault is set,
// or every one from then on until it is cleared. Drive figures and mount points can be
// replaced as well.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "support/forwarding_file_system.h"

namespace qlz {

enum class FaultOp {
  Read,
  Write,
  Seek,
  Truncate,
  Size,
  Sync,
  Close,
  Open,
  Create,
  Lock,
  Remove,
  Link,
  SyncDirectory,
  Rename,
  // An Open for reading and writing (which counts as an Open as well, once it passes).
  OpenForWriting,
  WriteAccess,
};
constexpr std::size_t kFaultOpCount = 16;

class FaultFileSystem : public ForwardingFileSystem {
 public:
  explicit FaultFileSystem(FileSystem& inner);

  // Call n of op counted from now (1 = the next one) fails with result; with every_after,
  // so does each later call until Clear. Setting a fault replaces the one of that op.
  // ReadSome counts as a read. A failing call does not reach the wrapped file.
  void FailNth(FaultOp op, int n, IoResult result, bool every_after = false);
  // A failing write first passes this many of its bytes through, as a block that was
  // partly written when the device failed.
  void SetPartialWrite(std::size_t bytes) { state_->partial_write = bytes; }
  // Runs hook with the file's path each time a file opened here is about to be locked,
  // before the lock is taken: what another program may do between an open and a lock.
  void BeforeLock(std::function<void(const std::string&)> hook) {
    state_->before_lock = std::move(hook);
  }
  void Clear(FaultOp op);
  void ClearAll();

  // Write-protected media from now on, as a read-only mount (WriteProtected) or a file and
  // folder without write permission (AccessDenied) give it: every open for writing,
  // creation and write access question fails with result; reading opens still work.
  void RefuseWriting(IoResult result);
  // Writable again: those three faults cleared.
  void AllowWriting();

  // Calls of op seen since construction, failed ones included, and how many failed.
  int Calls(FaultOp op) const { return state_->ops[Index(op)].calls; }
  int Failures(FaultOp op) const { return state_->ops[Index(op)].failures; }

  // Replaces the figures of SpaceOf and the answer of MountPointOf until reset.
  void SetSpace(DriveSpace space) { space_ = space; }
  void ResetSpace() { space_.reset(); }
  void SetMountPoint(std::string mount) { mount_ = std::move(mount); }

  std::unique_ptr<File> Open(std::string_view path, OpenMode mode, IoResult& result) override;
  std::unique_ptr<File> Create(std::string_view path, CreateMode mode, IoResult& result) override;
  IoResult Remove(std::string_view path) override;
  IoResult Link(std::string_view existing, std::string_view name) override;
  // A failing rename leaves both names as they were.
  IoResult Rename(std::string_view from, std::string_view to) override;
  // Counted and failed as a Rename.
  IoResult RenameNoReplace(std::string_view from, std::string_view to) override;
  IoResult SyncDirectory(std::string_view dir) override;
  IoResult WriteAccess(std::string_view path) override;
  DriveSpace SpaceOf(std::string_view path) override;
  std::string MountPointOf(std::string_view path) override;

  struct OpState {
    int calls = 0;
    int failures = 0;
    bool armed = false;
    bool every_after = false;
    int target = 0;
    IoResult result = io::Ok;
  };
  struct State {
    std::array<OpState, kFaultOpCount> ops{};
    std::size_t partial_write = 0;
    std::function<void(const std::string&)> before_lock;
    // Counts the call and gives the result it must fail with, or Ok.
    IoResult Next(FaultOp op);
  };

 private:
  static std::size_t Index(FaultOp op) { return static_cast<std::size_t>(op); }

  // Shared with the files opened here, which may outlive a test's view of the layer.
  std::shared_ptr<State> state_;
  std::optional<DriveSpace> space_;
  std::optional<std::string> mount_;
};

}  // namespace qlz

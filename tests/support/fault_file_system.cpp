/*
 * Sits between a caller and a wrapped file layer, counting the calls and letting an armed fault
 * answer in place of the real operation. The layer and the files it opens share one State, so a
 * fault set on the layer also reaches files that are already open, and the calls of an op add up
 * over all those files. An intercepted operation asks Next first and goes on to the wrapped object
 * only on Ok; Close is the exception and reaches it either way. Drive figures and mount points
 * bypass the counting and are simply replaced.
 */
#include "support/fault_file_system.h"

#include <algorithm>

namespace qlz {
namespace {

// Holds its own reference to State, so it keeps working after the layer that opened it is gone.
// Position, Identity and Path are not overridden: they are neither counted nor made to fail.
class FaultFile : public ForwardingFile {
 public:
  FaultFile(std::unique_ptr<File> inner, std::shared_ptr<FaultFileSystem::State> state)
      : ForwardingFile(std::move(inner)), state_(std::move(state)) {}

  IoResult Read(void* buffer, std::size_t count) override {
    if (const IoResult r = state_->Next(FaultOp::Read); r != io::Ok) return r;
    return Inner().Read(buffer, count);
  }
  IoResult ReadSome(void* buffer, std::size_t max, std::size_t& got) override {
    // Cleared first because a fault returns before the wrapped file could set it; the caller then
    // sees 0 bytes instead of an old value.
    got = 0;
    if (const IoResult r = state_->Next(FaultOp::Read); r != io::Ok) return r;
    return Inner().ReadSome(buffer, max, got);
  }
  IoResult Write(const void* data, std::size_t count) override {
    if (const IoResult r = state_->Next(FaultOp::Write); r != io::Ok) {
      // Never more than the caller's buffer holds: with partial_write 2, a block of 4 passes 2
      // bytes; with 10, it passes all 4 and still reports the fault. The result of this inner
      // write is dropped, since r is what the caller must see.
      const std::size_t part = std::min(count, state_->partial_write);
      if (part > 0) Inner().Write(data, part);
      return r;
    }
    return Inner().Write(data, count);
  }
  IoResult Seek(std::uint64_t position) override {
    if (const IoResult r = state_->Next(FaultOp::Seek); r != io::Ok) return r;
    return Inner().Seek(position);
  }
  IoResult Size(std::uint64_t& size) override {
    if (const IoResult r = state_->Next(FaultOp::Size); r != io::Ok) {
      size = 0;
      return r;
    }
    return Inner().Size(size);
  }
  IoResult Truncate(std::uint64_t size) override {
    if (const IoResult r = state_->Next(FaultOp::Truncate); r != io::Ok) return r;
    return Inner().Truncate(size);
  }
  IoResult Sync() override {
    if (const IoResult r = state_->Next(FaultOp::Sync); r != io::Ok) return r;
    return Inner().Sync();
  }
  IoResult Lock(LockMode mode) override {
    // Runs before the fault check, so the hook is called even for a lock that is then made to
    // fail.
    if (state_->before_lock) state_->before_lock(Inner().Path());
    if (const IoResult r = state_->Next(FaultOp::Lock); r != io::Ok) return r;
    return Inner().Lock(mode);
  }
  IoResult Close() override {
    // The wrapped file is closed either way, as a host close gives the descriptor up.
    const IoResult fault = state_->Next(FaultOp::Close);
    const IoResult r = Inner().Close();
    // An injected fault wins over the wrapped file's own result, which comes through only when no
    // fault was due.
    return fault != io::Ok ? fault : r;
  }

 private:
  std::shared_ptr<FaultFileSystem::State> state_;
};

}  // namespace

// The one place where calls are counted and faults fire. Armed for the 2nd call with calls at 0,
// target is 2: call 1 is below it and passes, call 2 fails and disarms, call 3 passes again.
IoResult FaultFileSystem::State::Next(FaultOp op) {
  OpState& s = ops[static_cast<std::size_t>(op)];
  ++s.calls;
  if (!s.armed) return io::Ok;
  if (s.calls < s.target) return io::Ok;
  // With every_after the fault stays armed, and as calls only grows, each later call is at or past
  // target too.
  if (!s.every_after) s.armed = false;
  ++s.failures;
  return s.result;
}

// The inner layer is kept by reference and must outlive this one.
FaultFileSystem::FaultFileSystem(FileSystem& inner)
    : ForwardingFileSystem(inner), state_(std::make_shared<State>()) {}

void FaultFileSystem::FailNth(FaultOp op, int n, IoResult result, bool every_after) {
  OpState& s = state_->ops[Index(op)];
  s.armed = true;
  s.every_after = every_after;
  // Turned into an absolute call number: after 5 calls, n = 2 gives target 7. An n below 1 counts
  // as 1, the next call.
  s.target = s.calls + std::max(n, 1);
  s.result = result;
}

// Only disarms. The counts of calls and failures stay, so tests can still read them afterwards.
void FaultFileSystem::Clear(FaultOp op) {
  OpState& s = state_->ops[Index(op)];
  s.armed = false;
  s.every_after = false;
}

void FaultFileSystem::ClearAll() {
  // Walks the ops by number, so kFaultOpCount must match the number of enumerators. The lock hook
  // and the replaced drive figures are left as they are.
  for (std::size_t i = 0; i < kFaultOpCount; ++i) Clear(static_cast<FaultOp>(i));
  state_->partial_write = 0;
}

void FaultFileSystem::RefuseWriting(IoResult result) {
  FailNth(FaultOp::OpenForWriting, 1, result, true);
  FailNth(FaultOp::Create, 1, result, true);
  FailNth(FaultOp::WriteAccess, 1, result, true);
}

void FaultFileSystem::AllowWriting() {
  Clear(FaultOp::OpenForWriting);
  Clear(FaultOp::Create);
  Clear(FaultOp::WriteAccess);
}

std::unique_ptr<File> FaultFileSystem::Open(std::string_view path, OpenMode mode,
                                            IoResult& result) {
  // An open for writing passes two checks, this one first. If it is refused here, the Open count
  // does not move and a fault armed for Open is not used up.
  if (mode == OpenMode::ReadWrite) {
    if (const IoResult r = state_->Next(FaultOp::OpenForWriting); r != io::Ok) {
      result = r;
      return nullptr;
    }
  }
  if (const IoResult r = state_->Next(FaultOp::Open); r != io::Ok) {
    result = r;
    return nullptr;
  }
  std::unique_ptr<File> file = Inner().Open(path, mode, result);
  if (!file) return nullptr;
  return std::make_unique<FaultFile>(std::move(file), state_);
}

std::unique_ptr<File> FaultFileSystem::Create(std::string_view path, CreateMode mode,
                                              IoResult& result) {
  // Checked before the wrapped layer is asked, so a failed creation leaves no file behind.
  if (const IoResult r = state_->Next(FaultOp::Create); r != io::Ok) {
    result = r;
    return nullptr;
  }
  std::unique_ptr<File> file = Inner().Create(path, mode, result);
  if (!file) return nullptr;
  return std::make_unique<FaultFile>(std::move(file), state_);
}

IoResult FaultFileSystem::Remove(std::string_view path) {
  if (const IoResult r = state_->Next(FaultOp::Remove); r != io::Ok) return r;
  return Inner().Remove(path);
}

IoResult FaultFileSystem::Link(std::string_view existing, std::string_view name) {
  if (const IoResult r = state_->Next(FaultOp::Link); r != io::Ok) return r;
  return Inner().Link(existing, name);
}

IoResult FaultFileSystem::Rename(std::string_view from, std::string_view to) {
  if (const IoResult r = state_->Next(FaultOp::Rename); r != io::Ok) return r;
  return Inner().Rename(from, to);
}

IoResult FaultFileSystem::RenameNoReplace(std::string_view from, std::string_view to) {
  if (const IoResult r = state_->Next(FaultOp::Rename); r != io::Ok) return r;
  return Inner().RenameNoReplace(from, to);
}

IoResult FaultFileSystem::SyncDirectory(std::string_view dir) {
  if (const IoResult r = state_->Next(FaultOp::SyncDirectory); r != io::Ok) return r;
  return Inner().SyncDirectory(dir);
}

IoResult FaultFileSystem::WriteAccess(std::string_view path) {
  if (const IoResult r = state_->Next(FaultOp::WriteAccess); r != io::Ok) return r;
  return Inner().WriteAccess(path);
}

DriveSpace FaultFileSystem::SpaceOf(std::string_view path) {
  return space_ ? *space_ : Inner().SpaceOf(path);
}

std::string FaultFileSystem::MountPointOf(std::string_view path) {
  return mount_ ? *mount_ : Inner().MountPointOf(path);
}

}  // namespace qlz

#include "support/fault_file_system.h"

#include <algorithm>

namespace qlz {
namespace {

class FaultFile : public File {
 public:
  FaultFile(std::unique_ptr<File> inner, std::shared_ptr<FaultFileSystem::State> state)
      : inner_(std::move(inner)), state_(std::move(state)) {}

  IoResult Read(void* buffer, std::size_t count) override {
    if (const IoResult r = state_->Next(FaultOp::Read); r != io::Ok) return r;
    return inner_->Read(buffer, count);
  }
  IoResult ReadSome(void* buffer, std::size_t max, std::size_t& got) override {
    got = 0;
    if (const IoResult r = state_->Next(FaultOp::Read); r != io::Ok) return r;
    return inner_->ReadSome(buffer, max, got);
  }
  IoResult Write(const void* data, std::size_t count) override {
    if (const IoResult r = state_->Next(FaultOp::Write); r != io::Ok) {
      const std::size_t part = std::min(count, state_->partial_write);
      if (part > 0) inner_->Write(data, part);
      return r;
    }
    return inner_->Write(data, count);
  }
  IoResult Seek(std::uint64_t position) override {
    if (const IoResult r = state_->Next(FaultOp::Seek); r != io::Ok) return r;
    return inner_->Seek(position);
  }
  std::uint64_t Position() const override { return inner_->Position(); }
  IoResult Size(std::uint64_t& size) override {
    if (const IoResult r = state_->Next(FaultOp::Size); r != io::Ok) {
      size = 0;
      return r;
    }
    return inner_->Size(size);
  }
  IoResult Truncate(std::uint64_t size) override {
    if (const IoResult r = state_->Next(FaultOp::Truncate); r != io::Ok) return r;
    return inner_->Truncate(size);
  }
  IoResult Sync() override {
    if (const IoResult r = state_->Next(FaultOp::Sync); r != io::Ok) return r;
    return inner_->Sync();
  }
  IoResult Lock(LockMode mode) override {
    if (const IoResult r = state_->Next(FaultOp::Lock); r != io::Ok) return r;
    return inner_->Lock(mode);
  }
  IoResult Identity(FileIdentity& identity) override { return inner_->Identity(identity); }
  IoResult Close() override {
    // The wrapped file is closed either way, as a host close gives the descriptor up.
    const IoResult fault = state_->Next(FaultOp::Close);
    const IoResult r = inner_->Close();
    return fault != io::Ok ? fault : r;
  }
  const std::string& Path() const override { return inner_->Path(); }

 private:
  std::unique_ptr<File> inner_;
  std::shared_ptr<FaultFileSystem::State> state_;
};

}  // namespace

IoResult FaultFileSystem::State::Next(FaultOp op) {
  OpState& s = ops[static_cast<std::size_t>(op)];
  ++s.calls;
  if (!s.armed) return io::Ok;
  if (s.calls < s.target) return io::Ok;
  if (!s.every_after) s.armed = false;
  ++s.failures;
  return s.result;
}

FaultFileSystem::FaultFileSystem(FileSystem& inner)
    : inner_(inner), state_(std::make_shared<State>()) {}

void FaultFileSystem::FailNth(FaultOp op, int n, IoResult result, bool every_after) {
  OpState& s = state_->ops[Index(op)];
  s.armed = true;
  s.every_after = every_after;
  s.target = s.calls + std::max(n, 1);
  s.result = result;
}

void FaultFileSystem::Clear(FaultOp op) {
  OpState& s = state_->ops[Index(op)];
  s.armed = false;
  s.every_after = false;
}

void FaultFileSystem::ClearAll() {
  for (std::size_t i = 0; i < kFaultOpCount; ++i) Clear(static_cast<FaultOp>(i));
  state_->partial_write = 0;
}

std::unique_ptr<File> FaultFileSystem::Open(std::string_view path, OpenMode mode,
                                            IoResult& result) {
  if (const IoResult r = state_->Next(FaultOp::Open); r != io::Ok) {
    result = r;
    return nullptr;
  }
  std::unique_ptr<File> file = inner_.Open(path, mode, result);
  if (!file) return nullptr;
  return std::make_unique<FaultFile>(std::move(file), state_);
}

std::unique_ptr<File> FaultFileSystem::Create(std::string_view path, CreateMode mode,
                                              IoResult& result) {
  if (const IoResult r = state_->Next(FaultOp::Create); r != io::Ok) {
    result = r;
    return nullptr;
  }
  std::unique_ptr<File> file = inner_.Create(path, mode, result);
  if (!file) return nullptr;
  return std::make_unique<FaultFile>(std::move(file), state_);
}

IoResult FaultFileSystem::Remove(std::string_view path) {
  if (const IoResult r = state_->Next(FaultOp::Remove); r != io::Ok) return r;
  return inner_.Remove(path);
}

IoResult FaultFileSystem::Link(std::string_view existing, std::string_view name) {
  if (const IoResult r = state_->Next(FaultOp::Link); r != io::Ok) return r;
  return inner_.Link(existing, name);
}

IoResult FaultFileSystem::Rename(std::string_view from, std::string_view to) {
  if (const IoResult r = state_->Next(FaultOp::Rename); r != io::Ok) return r;
  return inner_.Rename(from, to);
}

IoResult FaultFileSystem::SyncDirectory(std::string_view dir) {
  if (const IoResult r = state_->Next(FaultOp::SyncDirectory); r != io::Ok) return r;
  return inner_.SyncDirectory(dir);
}

IoResult FaultFileSystem::ListFiles(std::string_view dir, std::vector<std::string>& names) {
  return inner_.ListFiles(dir, names);
}

DriveSpace FaultFileSystem::SpaceOf(std::string_view path) {
  return space_ ? *space_ : inner_.SpaceOf(path);
}

std::string FaultFileSystem::MountPointOf(std::string_view path) {
  return mount_ ? *mount_ : inner_.MountPointOf(path);
}

std::string FaultFileSystem::CurrentDirectory() {
  return inner_.CurrentDirectory();
}
std::string FaultFileSystem::HomeDirectory() {
  return inner_.HomeDirectory();
}
std::string FaultFileSystem::ProgramDirectory() {
  return inner_.ProgramDirectory();
}

FileKind FaultFileSystem::KindOf(std::string_view path) {
  return inner_.KindOf(path);
}
IoResult FaultFileSystem::WriteAccess(std::string_view path) {
  return inner_.WriteAccess(path);
}

}  // namespace qlz

// The host's file system with every flush answered at once, for the benchmarks that time
// a change's own work apart from the disk flushes it asks for.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/file_system.h"
#include "platform/posix_file_system.h"

namespace qlz::bench {

// Every flush, of a file or a directory, is answered at once.
class NoSyncFileSystem : public FileSystem {
 public:
  std::unique_ptr<File> Open(std::string_view path, OpenMode mode, IoResult& result) override {
    return Wrap(host_.Open(path, mode, result));
  }
  std::unique_ptr<File> Create(std::string_view path, CreateMode mode, IoResult& result) override {
    return Wrap(host_.Create(path, mode, result));
  }
  IoResult Remove(std::string_view path) override { return host_.Remove(path); }
  IoResult Link(std::string_view existing, std::string_view name) override {
    return host_.Link(existing, name);
  }
  IoResult Rename(std::string_view from, std::string_view to) override {
    return host_.Rename(from, to);
  }
  IoResult SyncDirectory(std::string_view) override { return io::Ok; }
  IoResult WriteAccess(std::string_view path) override { return host_.WriteAccess(path); }
  IoResult Status(std::string_view path, bool follow_links, FileStatus& status) override {
    return host_.Status(path, follow_links, status);
  }
  IoResult RealPath(std::string_view path, std::string& real) override {
    return host_.RealPath(path, real);
  }
  IoResult ListFiles(std::string_view dir, std::vector<std::string>& names) override {
    return host_.ListFiles(dir, names);
  }
  DriveSpace SpaceOf(std::string_view path) override { return host_.SpaceOf(path); }
  std::string MountPointOf(std::string_view path) override { return host_.MountPointOf(path); }
  std::string CurrentDirectory() override { return host_.CurrentDirectory(); }
  std::string HomeDirectory() override { return host_.HomeDirectory(); }
  std::string ProgramDirectory() override { return host_.ProgramDirectory(); }

 private:
  class NoSyncFile : public File {
   public:
    explicit NoSyncFile(std::unique_ptr<File> file) : file_(std::move(file)) {}
    IoResult Read(void* buffer, std::size_t count) override { return file_->Read(buffer, count); }
    IoResult ReadSome(void* buffer, std::size_t max, std::size_t& got) override {
      return file_->ReadSome(buffer, max, got);
    }
    IoResult Write(const void* data, std::size_t count) override {
      return file_->Write(data, count);
    }
    IoResult Seek(std::uint64_t position) override { return file_->Seek(position); }
    std::uint64_t Position() const override { return file_->Position(); }
    IoResult Size(std::uint64_t& size) override { return file_->Size(size); }
    IoResult Truncate(std::uint64_t size) override { return file_->Truncate(size); }
    IoResult Sync() override { return io::Ok; }
    IoResult Lock(LockMode mode) override { return file_->Lock(mode); }
    IoResult Identity(FileIdentity& identity) override { return file_->Identity(identity); }
    IoResult Close() override { return file_->Close(); }
    const std::string& Path() const override { return file_->Path(); }

   private:
    std::unique_ptr<File> file_;
  };
  static std::unique_ptr<File> Wrap(std::unique_ptr<File> file) {
    if (!file) return nullptr;
    return std::make_unique<NoSyncFile>(std::move(file));
  }
  PosixFileSystem host_;
};

}  // namespace qlz::bench

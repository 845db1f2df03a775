// The host's file system with every flush answered at once, for the benchmarks that time
// a change's own work apart from the disk flushes it asks for.
#pragma once

#include <memory>
#include <string_view>
#include <utility>

#include "platform/posix_file_system.h"
#include "support/forwarding_file_system.h"

namespace qlz::bench {

namespace detail {
// The host layer, made before the forwarding layer that passes calls to it.
struct HostLayer {
  PosixFileSystem host;
};
}  // namespace detail

// Every flush, of a file or a directory, is answered at once; every other call goes to
// the host.
class NoSyncFileSystem : private detail::HostLayer, public ForwardingFileSystem {
 public:
  NoSyncFileSystem() : ForwardingFileSystem(host) {}

  std::unique_ptr<File> Open(std::string_view path, OpenMode mode, IoResult& result) override {
    return Wrap(ForwardingFileSystem::Open(path, mode, result));
  }
  std::unique_ptr<File> Create(std::string_view path, CreateMode mode, IoResult& result) override {
    return Wrap(ForwardingFileSystem::Create(path, mode, result));
  }
  IoResult SyncDirectory(std::string_view) override { return io::Ok; }

 private:
  class NoSyncFile : public ForwardingFile {
   public:
    using ForwardingFile::ForwardingFile;
    IoResult Sync() override { return io::Ok; }
  };
  static std::unique_ptr<File> Wrap(std::unique_ptr<File> file) {
    if (!file) return nullptr;
    return std::make_unique<NoSyncFile>(std::move(file));
  }
};

}  // namespace qlz::bench

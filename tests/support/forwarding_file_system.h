// A file layer that passes every call to another one, and a file that passes every call
// to a wrapped file: the test layers derive from them and override only the calls they
// change.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/file_system.h"

namespace qlz {

// Owns the wrapped file and is the base for files that change only some calls. A derived class
// overrides those and reaches the real operation through Inner().
class ForwardingFile : public File {
 public:
  // inner must not be null: the calls below use it without a check.
  explicit ForwardingFile(std::unique_ptr<File> inner) : inner_(std::move(inner)) {}

  IoResult Read(void* buffer, std::size_t count) override { return inner_->Read(buffer, count); }
  // got is handed on by reference, so its value is whatever the wrapped file stores in it.
  IoResult ReadSome(void* buffer, std::size_t max, std::size_t& got) override {
    return inner_->ReadSome(buffer, max, got);
  }
  IoResult Write(const void* data, std::size_t count) override {
    return inner_->Write(data, count);
  }
  IoResult Seek(std::uint64_t position) override { return inner_->Seek(position); }
  std::uint64_t Position() const override { return inner_->Position(); }
  IoResult Size(std::uint64_t& size) override { return inner_->Size(size); }
  IoResult Truncate(std::uint64_t size) override { return inner_->Truncate(size); }
  IoResult Sync() override { return inner_->Sync(); }
  IoResult Lock(LockMode mode) override { return inner_->Lock(mode); }
  IoResult Identity(FileIdentity& identity) override { return inner_->Identity(identity); }
  // Closes the wrapped file but keeps the object, which lives until this one is destroyed; Path
  // therefore still has an object to ask after a Close.
  IoResult Close() override { return inner_->Close(); }
  const std::string& Path() const override { return inner_->Path(); }

 protected:
  // Gives a non-const File even from a const method, as constness does not pass through the
  // pointer.
  File& Inner() const { return *inner_; }

 private:
  std::unique_ptr<File> inner_;
};

// Unlike ForwardingFile it does not own what it wraps, so several layers can stand on one file
// system. Calls the wrapped layer makes on itself do not come back through the overrides of a
// derived class.
class ForwardingFileSystem : public FileSystem {
 public:
  explicit ForwardingFileSystem(FileSystem& inner) : inner_(inner) {}

  // Hands out the inner layer's file as it is. A layer that wants to see reads and writes must
  // override both Open and Create and wrap the file they return, as FaultFileSystem does.
  std::unique_ptr<File> Open(std::string_view path, OpenMode mode, IoResult& result) override {
    return inner_.Open(path, mode, result);
  }
  std::unique_ptr<File> Create(std::string_view path, CreateMode mode, IoResult& result) override {
    return inner_.Create(path, mode, result);
  }
  IoResult Remove(std::string_view path) override { return inner_.Remove(path); }
  IoResult Link(std::string_view existing, std::string_view name) override {
    return inner_.Link(existing, name);
  }
  IoResult Rename(std::string_view from, std::string_view to) override {
    return inner_.Rename(from, to);
  }
  IoResult SyncDirectory(std::string_view dir) override { return inner_.SyncDirectory(dir); }
  IoResult WriteAccess(std::string_view path) override { return inner_.WriteAccess(path); }
  IoResult Status(std::string_view path, bool follow_links, FileStatus& status) override {
    return inner_.Status(path, follow_links, status);
  }
  IoResult RealPath(std::string_view path, std::string& real) override {
    return inner_.RealPath(path, real);
  }
  IoResult ListFiles(std::string_view dir, std::vector<std::string>& names) override {
    return inner_.ListFiles(dir, names);
  }
  DriveSpace SpaceOf(std::string_view path) override { return inner_.SpaceOf(path); }
  std::string MountPointOf(std::string_view path) override { return inner_.MountPointOf(path); }
  std::string CurrentDirectory() override { return inner_.CurrentDirectory(); }
  std::string HomeDirectory() override { return inner_.HomeDirectory(); }
  std::string ProgramDirectory() override { return inner_.ProgramDirectory(); }
  FileKind KindOf(std::string_view path) override { return inner_.KindOf(path); }

 protected:
  // Derived overrides call through this; calling their own method of the same name would recurse.
  FileSystem& Inner() const { return inner_; }

 private:
  // Must outlive this layer. Being a reference, it also cannot be changed to another file system
  // later.
  FileSystem& inner_;
};

}  // namespace qlz

// Catalogs read from memory: a catalog's bytes held as a file that can only be read, either
// a copy read whole beforehand or the bytes of a catalog as its journal restores them, for a
// catalog that may not be written (the file itself stays untouched).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace qlz {

// Reads come from the bytes; writes and cuts are refused with AccessDenied. Syncing,
// locking and closing succeed without effect, and the identity is the empty one.
class ReadOnlyCatalogFile : public File {
 public:
  // Reads bytes it does not own: they must outlive the file.
  ReadOnlyCatalogFile(std::span<const std::uint8_t> bytes, std::string path)
      : bytes_(bytes), path_(std::move(path)) {}
  // Keeps the bytes it reads.
  ReadOnlyCatalogFile(std::vector<std::uint8_t> bytes, std::string path)
      : owned_(std::move(bytes)), bytes_(owned_), path_(std::move(path)) {}
  ReadOnlyCatalogFile(const ReadOnlyCatalogFile&) = delete;
  ReadOnlyCatalogFile& operator=(const ReadOnlyCatalogFile&) = delete;

  IoResult Read(void* buffer, std::size_t count) override;
  IoResult ReadSome(void* buffer, std::size_t max, std::size_t& got) override;
  IoResult Write(const void*, std::size_t) override { return io::AccessDenied; }
  IoResult Seek(std::uint64_t position) override {
    position_ = position;
    return io::Ok;
  }
  std::uint64_t Position() const override { return position_; }
  IoResult Size(std::uint64_t& size) override {
    size = bytes_.size();
    return io::Ok;
  }
  IoResult Truncate(std::uint64_t) override { return io::AccessDenied; }
  IoResult Sync() override { return io::Ok; }
  IoResult Lock(LockMode) override { return io::Ok; }
  IoResult Identity(FileIdentity& identity) override {
    identity = FileIdentity{};
    return io::Ok;
  }
  IoResult Close() override { return io::Ok; }
  const std::string& Path() const override { return path_; }

 private:
  std::vector<std::uint8_t> owned_;
  std::span<const std::uint8_t> bytes_;
  std::string path_;
  std::uint64_t position_ = 0;
};

// Reads come from bytes; writes, cuts and syncs are refused with AccessDenied. Locking,
// identity, closing and the path go to locked, the open file the bytes belong to, which
// keeps its lock for as long as this one is open.
std::unique_ptr<File> RestoredCatalogFile(std::unique_ptr<File> locked,
                                          std::vector<std::uint8_t> bytes);

}  // namespace qlz

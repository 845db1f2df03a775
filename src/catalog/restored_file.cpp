/*
 * Serves reads out of memory: ReadSome copies from the current position and moves it on, and Read
 * adds the demand for a full count. RestoredFile inherits both and hands the rest to the file it
 * owns.
 */
#include "catalog/restored_file.h"

#include <algorithm>
#include <string>

namespace qlz {

IoResult ReadOnlyCatalogFile::Read(void* buffer, std::size_t count) {
  std::size_t got = 0;
  if (const IoResult r = ReadSome(buffer, count, got); r != io::Ok) return r;
  // A short read still fills part of buffer and moves the position: 4 bytes asked at position 8 of
  // 10 copy 2, leave it at 10 and give ReadPastEnd.
  return got == count ? io::Ok : io::ReadPastEnd;
}

IoResult ReadOnlyCatalogFile::ReadSome(void* buffer, std::size_t max, std::size_t& got) {
  got = 0;
  // Seek takes any position, so this also keeps the subtraction below from wrapping. The end is Ok
  // with got at 0.
  if (position_ >= bytes_.size()) return io::Ok;
  got = static_cast<std::size_t>(std::min<std::uint64_t>(max, bytes_.size() - position_));
  std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(position_), got,
              static_cast<std::uint8_t*>(buffer));
  position_ += got;
  return io::Ok;
}

namespace {

// The restored bytes in front of the locked file they stand for.
class RestoredFile : public ReadOnlyCatalogFile {
 public:
  // The base's path stays empty, since Path() answers from locked_.
  RestoredFile(std::unique_ptr<File> locked, std::vector<std::uint8_t> bytes)
      : ReadOnlyCatalogFile(std::move(bytes), std::string()), locked_(std::move(locked)) {}

  IoResult Sync() override { return io::AccessDenied; }
  IoResult Lock(LockMode mode) override { return locked_->Lock(mode); }
  IoResult Identity(FileIdentity& identity) override { return locked_->Identity(identity); }
  IoResult Close() override { return locked_->Close(); }
  const std::string& Path() const override { return locked_->Path(); }

 private:
  std::unique_ptr<File> locked_;
};

}  // namespace

std::unique_ptr<File> RestoredCatalogFile(std::unique_ptr<File> locked,
                                          std::vector<std::uint8_t> bytes) {
  return std::make_unique<RestoredFile>(std::move(locked), std::move(bytes));
}

}  // namespace qlz

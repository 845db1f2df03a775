#include "catalog/rollback_journal.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace qlz {
namespace {

constexpr char kMagic[8] = {'Q', 'L', 'X', 'J', 'R', 'N', 'L', '1'};
constexpr std::size_t kHeadSize = 24;
constexpr std::size_t kRegionHead = 12;
constexpr std::size_t kCrcSize = 4;
// No operation saves more than a few megabytes (a load joining every free record of a
// full catalog); anything larger is not a journal of ours.
constexpr std::uint64_t kMaxJournal = 256u << 20;
constexpr std::size_t kChunk = 64 * 1024;

void Put(std::vector<std::uint8_t>& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

std::uint64_t Get(const std::uint8_t* in, int bytes) {
  std::uint64_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | in[i];
  return value;
}

std::uint32_t Crc(const std::uint8_t* bytes, std::size_t size) {
  uLong crc = crc32(0L, Z_NULL, 0);
  while (size > 0) {
    const auto part = static_cast<uInt>(std::min<std::size_t>(size, 1u << 30));
    crc = crc32(crc, bytes, part);
    bytes += part;
    size -= part;
  }
  return static_cast<std::uint32_t>(crc);
}

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

IoResult WriteAt(File& file, std::uint64_t offset, const std::uint8_t* data, std::size_t size) {
  if (const IoResult r = file.Seek(offset); r != io::Ok) return r;
  return file.Write(data, size);
}

class RolledBackFile : public File {
 public:
  RolledBackFile(std::unique_ptr<File> catalog, JournalImage image)
      : catalog_(std::move(catalog)), image_(std::move(image)) {}

  IoResult Read(void* buffer, std::size_t count) override {
    std::size_t got = 0;
    if (const IoResult r = ReadSome(buffer, count, got); r != io::Ok) return r;
    return got == count ? io::Ok : io::ReadPastEnd;
  }
  IoResult ReadSome(void* buffer, std::size_t max, std::size_t& got) override {
    got = 0;
    if (position_ >= image_.old_size) return io::Ok;
    const auto want =
        static_cast<std::size_t>(std::min<std::uint64_t>(max, image_.old_size - position_));
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    // The file's own bytes first; a part it no longer has reads as zeros until a saved
    // region covers it.
    if (const IoResult r = catalog_->Seek(position_); r != io::Ok) return r;
    std::size_t have = 0;
    while (have < want) {
      std::size_t part = 0;
      if (const IoResult r = catalog_->ReadSome(bytes + have, want - have, part); r != io::Ok) {
        return r;
      }
      if (part == 0) break;
      have += part;
    }
    std::fill(bytes + have, bytes + want, std::uint8_t{0});
    const std::uint64_t end = position_ + want;
    for (const JournalImage::Saved& saved : image_.regions) {
      const std::uint64_t from = std::max(position_, saved.offset);
      const std::uint64_t to = std::min<std::uint64_t>(end, saved.offset + saved.bytes.size());
      if (from >= to) continue;
      std::copy_n(saved.bytes.begin() + static_cast<std::ptrdiff_t>(from - saved.offset),
                  static_cast<std::size_t>(to - from), bytes + (from - position_));
    }
    got = want;
    position_ = end;
    return io::Ok;
  }
  IoResult Write(const void*, std::size_t) override { return io::AccessDenied; }
  IoResult Seek(std::uint64_t position) override {
    position_ = position;
    return io::Ok;
  }
  std::uint64_t Position() const override { return position_; }
  IoResult Size(std::uint64_t& size) override {
    size = image_.old_size;
    return io::Ok;
  }
  IoResult Truncate(std::uint64_t) override { return io::AccessDenied; }
  IoResult Sync() override { return io::AccessDenied; }
  IoResult Lock(LockMode mode) override { return catalog_->Lock(mode); }
  IoResult Identity(FileIdentity& identity) override { return catalog_->Identity(identity); }
  IoResult Close() override { return catalog_->Close(); }
  const std::string& Path() const override { return catalog_->Path(); }

 private:
  std::unique_ptr<File> catalog_;
  JournalImage image_;
  std::uint64_t position_ = 0;
};

}  // namespace

std::unique_ptr<File> RolledBackView(std::unique_ptr<File> catalog, JournalImage image) {
  return std::make_unique<RolledBackFile>(std::move(catalog), std::move(image));
}

std::string JournalPathOf(std::string_view catalog_path) {
  return std::string(catalog_path) + "-journal";
}

std::vector<std::uint8_t> EncodeJournal(const JournalImage& image) {
  std::vector<std::uint8_t> out(kMagic, kMagic + sizeof kMagic);
  std::uint64_t body = 0;
  for (const JournalImage::Saved& r : image.regions) body += kRegionHead + r.bytes.size();
  Put(out, image.old_size, 8);
  Put(out, image.regions.size(), 4);
  Put(out, body, 4);
  for (const JournalImage::Saved& r : image.regions) {
    Put(out, r.offset, 8);
    Put(out, r.bytes.size(), 4);
    out.insert(out.end(), r.bytes.begin(), r.bytes.end());
  }
  Put(out, Crc(out.data(), out.size()), 4);
  return out;
}

bool DecodeJournal(const std::uint8_t* bytes, std::size_t size, JournalImage& image) {
  image = JournalImage{};
  if (size < kHeadSize + kCrcSize || std::memcmp(bytes, kMagic, sizeof kMagic) != 0) {
    return false;
  }
  const std::uint64_t old_size = Get(bytes + 8, 8);
  const std::uint64_t count = Get(bytes + 16, 4);
  const std::uint64_t body = Get(bytes + 20, 4);
  if (body > size - kHeadSize - kCrcSize) return false;
  const std::size_t end = kHeadSize + static_cast<std::size_t>(body);
  if (Crc(bytes, end) != Get(bytes + end, 4)) return false;
  JournalImage decoded;
  decoded.old_size = old_size;
  std::size_t at = kHeadSize;
  for (std::uint64_t i = 0; i < count; ++i) {
    if (end - at < kRegionHead) return false;
    JournalImage::Saved saved;
    saved.offset = Get(bytes + at, 8);
    const std::uint64_t length = Get(bytes + at + 8, 4);
    at += kRegionHead;
    if (length > end - at) return false;
    saved.bytes.assign(bytes + at, bytes + at + length);
    at += static_cast<std::size_t>(length);
    decoded.regions.push_back(std::move(saved));
  }
  if (at != end) return false;
  image = std::move(decoded);
  return true;
}

std::vector<JournalRegion> NormalizeRegions(std::vector<JournalRegion> regions,
                                            std::uint64_t old_size) {
  std::vector<JournalRegion> out;
  std::sort(regions.begin(), regions.end(),
            [](const JournalRegion& a, const JournalRegion& b) { return a.offset < b.offset; });
  for (const JournalRegion& r : regions) {
    if (r.length == 0 || r.offset >= old_size) continue;
    const std::uint64_t end = std::min(old_size, r.offset + r.length);
    if (!out.empty() && r.offset <= out.back().offset + out.back().length) {
      out.back().length = std::max(out.back().offset + out.back().length, end) - out.back().offset;
    } else {
      out.push_back(JournalRegion{r.offset, end - r.offset});
    }
  }
  return out;
}

RollbackJournal::RollbackJournal(FileSystem& files, std::string catalog_path)
    : files_(files), path_(JournalPathOf(catalog_path)), dir_(DirectoryOf(catalog_path)) {}

RollbackJournal::~RollbackJournal() {
  if (file_) file_->Close();
}

IoResult RollbackJournal::Capture(File& catalog, const std::vector<JournalRegion>& regions) {
  JournalImage image;
  if (const IoResult r = catalog.Size(image.old_size); r != io::Ok) return r;
  for (const JournalRegion& region : NormalizeRegions(regions, image.old_size)) {
    JournalImage::Saved saved;
    saved.offset = region.offset;
    saved.bytes.resize(static_cast<std::size_t>(region.length));
    if (const IoResult r = catalog.Seek(region.offset); r != io::Ok) return r;
    if (const IoResult r = catalog.Read(saved.bytes.data(), saved.bytes.size()); r != io::Ok) {
      return r;
    }
    image.regions.push_back(std::move(saved));
  }
  image_ = std::move(image);
  return io::Ok;
}

IoResult RollbackJournal::Write() {
  IoResult r = io::Ok;
  if (!file_) {
    file_ = files_.Create(path_, CreateMode::Truncate, r);
    if (!file_) return r != io::Ok ? r : io::OtherError;
    dir_synced_ = false;
  }
  const std::vector<std::uint8_t> bytes = EncodeJournal(image_);
  if ((r = WriteAt(*file_, 0, bytes.data(), bytes.size())) != io::Ok) return r;
  if ((r = file_->Truncate(bytes.size())) != io::Ok) return r;
  if ((r = file_->Sync()) != io::Ok) return r;
  if (!dir_synced_) {
    if ((r = files_.SyncDirectory(dir_)) != io::Ok) return r;
    dir_synced_ = true;
  }
  // The catalog is written only from here on. Before, a journal that reached the disk
  // holds only bytes the catalog still has: nothing needs putting back, and the journal
  // may simply be removed (a program ending at a retry prompt of this write).
  armed_ = true;
  return io::Ok;
}

IoResult RollbackJournal::Invalidate() {
  if (file_) {
    if (const IoResult r = file_->Truncate(0); r != io::Ok) return r;
    if (const IoResult r = file_->Sync(); r != io::Ok) return r;
  }
  armed_ = false;
  return io::Ok;
}

IoResult RollbackJournal::RollBack(File& catalog) {
  for (const JournalImage::Saved& saved : image_.regions) {
    if (const IoResult r = WriteAt(catalog, saved.offset, saved.bytes.data(), saved.bytes.size());
        r != io::Ok) {
      return r;
    }
  }
  if (const IoResult r = catalog.Truncate(image_.old_size); r != io::Ok) return r;
  if (const IoResult r = catalog.Sync(); r != io::Ok) return r;
  return Invalidate();
}

IoResult RollbackJournal::ReadPending(JournalImage& image, bool& found) {
  found = false;
  image = JournalImage{};
  IoResult r = io::Ok;
  std::unique_ptr<File> journal = files_.Open(path_, OpenMode::Read, r);
  if (!journal) return r == io::FileNotFound ? io::Ok : r;
  std::uint64_t size = 0;
  if ((r = journal->Size(size)) != io::Ok) return r;
  std::vector<std::uint8_t> bytes;
  if (size <= kMaxJournal) {
    bytes.resize(static_cast<std::size_t>(size));
    std::size_t got = 0;
    while (got < bytes.size()) {
      std::size_t part = 0;
      if ((r = journal->ReadSome(bytes.data() + got, std::min(kChunk, bytes.size() - got), part)) !=
          io::Ok) {
        return r;
      }
      if (part == 0) break;
      got += part;
    }
    bytes.resize(got);
  }
  journal->Close();
  found = DecodeJournal(bytes.data(), bytes.size(), image);
  return io::Ok;
}

IoResult RollbackJournal::Recover(File& catalog, bool& rolled_back) {
  rolled_back = false;
  JournalImage image;
  bool found = false;
  IoResult r = ReadPending(image, found);
  if (r != io::Ok) return r;
  if (found) {
    image_ = std::move(image);
    for (const JournalImage::Saved& saved : image_.regions) {
      if ((r = WriteAt(catalog, saved.offset, saved.bytes.data(), saved.bytes.size())) != io::Ok) {
        return r;
      }
    }
    if ((r = catalog.Truncate(image_.old_size)) != io::Ok) return r;
    if ((r = catalog.Sync()) != io::Ok) return r;
    image_ = JournalImage{};
    rolled_back = true;
  }
  // The catalog now stands as before the interrupted operation (or was never touched):
  // the journal has done its work. One that cannot be removed is emptied instead; an
  // invalid one left in place does no harm.
  if ((r = files_.Remove(path_)) != io::Ok && r != io::FileNotFound && rolled_back) {
    std::unique_ptr<File> stale = files_.Open(path_, OpenMode::ReadWrite, r);
    if (!stale) return r;
    if ((r = stale->Truncate(0)) != io::Ok || (r = stale->Sync()) != io::Ok) return r;
    stale->Close();
  }
  // A removal that does not last brings back a journal whose bytes the catalog already
  // holds; the next journal is written under a name made durable first.
  files_.SyncDirectory(dir_);
  return io::Ok;
}

IoResult RollbackJournal::Remove() {
  if (armed_) return io::AccessDenied;
  if (!file_) return io::Ok;
  file_->Close();
  file_.reset();
  if (const IoResult r = files_.Remove(path_); r != io::Ok && r != io::FileNotFound) return r;
  dir_synced_ = false;
  return files_.SyncDirectory(dir_);
}

}  // namespace qlz

#include "catalog/rollback_journal.h"

#include <xxhash.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace qlz {
namespace {

constexpr char kMagic[8] = {'Q', 'L', 'X', 'J', 'R', 'N', 'L', '3'};
// The layout before checked pieces, still read.
constexpr char kPlainMagic[8] = {'Q', 'L', 'X', 'J', 'R', 'N', 'L', '2'};
constexpr char kOldMagic[8] = {'Q', 'L', 'X', 'J', 'R', 'N', 'L', '1'};
constexpr std::size_t kHeadCrcAt = 44;
constexpr std::size_t kRegionHead = 12;
constexpr std::size_t kCrcSize = 4;
constexpr std::size_t kChunk = 64 * 1024;
constexpr std::uint64_t kMinCatalogSize = 120;
// The top bit of a written piece's length marks a checked piece.
constexpr std::uint64_t kCheckedFlag = 0x80000000u;
// What a journal's writes may take in memory before they are given a second time instead.
constexpr std::size_t kHeldJournal = 256 * 1024;
constexpr std::uint8_t kZeroSector[kJournalSector] = {};

// Lowest byte first, whatever the host's byte order: 0x0102 in 2 bytes is appended as 02, 01, and
// Get reads it back.
void Put(std::vector<std::uint8_t>& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

std::uint64_t Get(const std::uint8_t* in, int bytes) {
  std::uint64_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | in[i];
  return value;
}

std::string BaseNameOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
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

// The whole file, from its start.
IoResult ReadWhole(File& file, std::vector<std::uint8_t>& bytes) {
  bytes.clear();
  std::uint64_t size = 0;
  if (const IoResult r = file.Size(size); r != io::Ok) return r;
  if (size > kMaxJournalSize) return io::OtherError;
  bytes.resize(static_cast<std::size_t>(size));
  if (const IoResult r = file.Seek(0); r != io::Ok) return r;
  std::size_t got = 0;
  while (got < bytes.size()) {
    std::size_t part = 0;
    if (const IoResult r =
            file.ReadSome(bytes.data() + got, std::min(kChunk, bytes.size() - got), part);
        r != io::Ok) {
      return r;
    }
    if (part == 0) break;
    got += part;
  }
  bytes.resize(got);
  return io::Ok;
}

bool AllZero(const std::uint8_t* bytes, std::size_t size) {
  return std::all_of(bytes, bytes + size, [](std::uint8_t b) { return b == 0; });
}

// Whether bytes start with the magic of a layout this program reads (the current one, or
// the one before it, which had no checked pieces): as far as they go, when partial.
bool HasMagic(const std::uint8_t* bytes, std::size_t size, bool partial = false) {
  const std::size_t n = partial ? std::min(size, sizeof kMagic) : sizeof kMagic;
  return size >= n &&
         (std::memcmp(bytes, kMagic, n) == 0 || std::memcmp(bytes, kPlainMagic, n) == 0);
}

// The head of a journal of the current format, whole and with its own checksum.
bool HeadIsWhole(const std::uint8_t* bytes, std::size_t size) {
  return size >= kJournalHeadSize && HasMagic(bytes, size) &&
         Crc32Of(bytes, kHeadCrcAt) == Get(bytes + kHeadCrcAt, 4);
}

// The number of parts into which the 512-byte sectors of the file cut a piece of length
// bytes (at least 1) at offset.
std::uint64_t SectorParts(std::uint64_t offset, std::uint64_t length) {
  return (offset + length - 1) / kJournalSector - offset / kJournalSector + 1;
}

// The checksum of a sector part of a checked piece: the low half of its 64-bit XXH3 hash,
// many times faster than a CRC-32 over the same bytes.
std::uint32_t PartSum(const std::uint8_t* bytes, std::size_t size) {
  return static_cast<std::uint32_t>(XXH3_64bits(bytes, size));
}

// Whether the catalog can be what a crash in the middle of the journal's change left: in
// each region and past the old size, every byte the old one, zero (a cut, an extension)
// or one that a write of the change puts there. Together with the checksum of the
// rollback (every byte outside the regions as before) this refuses a journal beside a
// catalog that changed since, as one restored from a backup.
bool TornBetween(const JournalImage& image, const std::vector<std::uint8_t>& catalog) {
  const std::size_t size = catalog.size();
  std::vector<bool> written(size, false);
  // A checked piece: each sector part as it was written, never written (zeros, or past the
  // end), or, once in all, cut short by the write a crash tore. Its checksums come one per
  // part, in order (ValidateJournal).
  bool torn_part = false;
  for (const JournalImage::Saved& w : image.written) {
    std::uint64_t at = w.offset;
    for (const std::uint32_t sum : w.sums) {
      const std::uint64_t end =
          std::min(w.offset + w.checked, (at / kJournalSector + 1) * kJournalSector);
      const std::uint64_t length = end - at;
      const std::uint64_t from = at;
      at = end;
      if (from >= size) continue;
      const auto have = static_cast<std::size_t>(std::min<std::uint64_t>(length, size - from));
      const std::uint8_t* bytes = catalog.data() + from;
      if (AllZero(bytes, have)) continue;
      if (have != length || PartSum(bytes, have) != sum) {
        if (torn_part) return false;
        torn_part = true;
      }
      std::fill_n(written.begin() + static_cast<std::ptrdiff_t>(from), have, true);
    }
  }
  for (const JournalImage::Saved& w : image.written) {
    for (std::size_t i = 0; i < w.bytes.size() && w.offset + i < size; ++i) {
      const auto p = static_cast<std::size_t>(w.offset + i);
      if (catalog[p] == w.bytes[i]) written[p] = true;
    }
  }
  const auto possible = [&](std::size_t p, int old) {
    return catalog[p] == 0 || catalog[p] == old || written[p];
  };
  for (const JournalImage::Saved& r : image.regions) {
    for (std::size_t i = 0; i < r.bytes.size() && r.offset + i < size; ++i) {
      if (!possible(static_cast<std::size_t>(r.offset + i), r.bytes[i])) return false;
    }
  }
  for (auto p = static_cast<std::size_t>(std::min<std::uint64_t>(image.old_size, size)); p < size;
       ++p) {
    if (!possible(p, -1)) return false;
  }
  return true;
}

// The whole journal as its two checksums say, whatever its structure.
bool BodyIsWhole(const std::uint8_t* bytes, std::size_t size) {
  if (!HeadIsWhole(bytes, size)) return false;
  const std::uint64_t body = Get(bytes + 40, 4);
  if (body > size - kJournalHeadSize || size - kJournalHeadSize - body < kCrcSize) return false;
  const std::size_t end = kJournalHeadSize + static_cast<std::size_t>(body);
  return Crc32Of(bytes, end) == Get(bytes + end, 4);
}

FileIdentity IdentityOfHead(const std::uint8_t* bytes) {
  return FileIdentity{Get(bytes + 8, 8), Get(bytes + 16, 8)};
}

// A journal of any name in the directory of real_path whose head records id.
std::string FindJournalByIdentity(FileSystem& files, const std::string& real_path,
                                  const FileIdentity& id) {
  const std::string dir = DirectoryOf(real_path) + "/";
  std::vector<std::string> names;
  if (files.ListFiles(dir, names) != io::Ok) return {};
  constexpr std::string_view kSuffix = "-journal";
  for (const std::string& name : names) {
    if (name.size() <= kSuffix.size() ||
        name.compare(name.size() - kSuffix.size(), kSuffix.size(), kSuffix) != 0) {
      continue;
    }
    FileStatus status;
    if (files.Status(dir + name, false, status) != io::Ok || status.type != FileType::Regular) {
      continue;
    }
    IoResult r = io::Ok;
    std::unique_ptr<File> file = files.Open(dir + name, OpenMode::Read, r);
    if (!file) continue;
    std::uint8_t head[kJournalHeadSize];
    const bool read = file->Read(head, sizeof head) == io::Ok;
    file->Close();
    if (read && HeadIsWhole(head, sizeof head) && IdentityOfHead(head) == id) return dir + name;
  }
  return {};
}

JournalFinding InspectOne(FileSystem& files, const std::string& path,
                          const std::string& catalog_path, const FileIdentity& id,
                          const std::function<IoResult(std::vector<std::uint8_t>&)>& read_catalog,
                          std::vector<std::uint8_t>& catalog) {
  JournalFinding finding;
  finding.path = path;
  FileStatus status;
  IoResult r = files.Status(path, false, status);
  if (r == io::FileNotFound || status.type == FileType::Missing) {
    finding.state = JournalState::Absent;
    finding.path.clear();
    return finding;
  }
  if (r != io::Ok) {
    finding.state = JournalState::Unreadable;
    finding.result = r;
    return finding;
  }
  if (status.type != FileType::Regular) {
    finding.state = JournalState::Refused;
    finding.fault = JournalFault::NotRegular;
    return finding;
  }
  // The catalog's own bytes under the journal's name: refused unread, so that nothing
  // done to a journal ever reaches the catalog through it.
  if (status.identity == id) {
    finding.state = JournalState::Refused;
    finding.fault = JournalFault::Catalog;
    return finding;
  }
  if (status.size > kMaxJournalSize) {
    finding.state = JournalState::Refused;
    finding.fault = JournalFault::Damaged;
    return finding;
  }
  std::unique_ptr<File> file = files.Open(path, OpenMode::Read, r);
  std::vector<std::uint8_t> bytes;
  if (file) r = ReadWhole(*file, bytes);
  if (file) file->Close();
  if (!file || r != io::Ok) {
    finding.state = JournalState::Unreadable;
    finding.result = r != io::Ok ? r : io::OtherError;
    return finding;
  }
  JournalFinding classified = ClassifyJournal(bytes.data(), bytes.size(), id,
                                              BaseNameOf(catalog_path), read_catalog, catalog);
  classified.path = path;
  return classified;
}

}  // namespace

std::string_view JournalFaultText(JournalFault fault) {
  switch (fault) {
    case JournalFault::NotRegular:
      return "not a file";
    case JournalFault::Catalog:
      return "the catalog itself";
    case JournalFault::OldFormat:
      return "of an older version";
    case JournalFault::Foreign:
      return "of another file";
    case JournalFault::Stale:
      return "out of date";
    default:
      return "damaged";
  }
}

std::string JournalPathOf(std::string_view catalog_path) {
  return std::string(catalog_path) + "-journal";
}

std::string SetAsidePathOf(std::string_view journal_path, int attempt) {
  std::string name = std::string(journal_path) + "-refused";
  // Appended piece by piece: GCC 12 sees a false overlap in "." + to_string() when
  // optimising (-Wrestrict).
  if (attempt > 1) {
    name += '.';
    name += std::to_string(attempt);
  }
  return name;
}

std::uint32_t Crc32Of(const std::uint8_t* bytes, std::size_t size) {
  uLong crc = crc32(0L, Z_NULL, 0);
  while (size > 0) {
    const auto part = static_cast<uInt>(std::min<std::size_t>(size, 1u << 30));
    crc = crc32(crc, bytes, part);
    bytes += part;
    size -= part;
  }
  return static_cast<std::uint32_t>(crc);
}

namespace {

// The lead of a journal: the head with its checksum, the catalog's name and the number of
// written pieces; body is the length of everything after the head but the final checksum,
// reserve the room the whole journal is expected to take.
std::vector<std::uint8_t> JournalLead(const JournalImage& image, std::uint64_t body,
                                      std::size_t writes, std::size_t reserve) {
  const std::size_t name_size = std::min<std::size_t>(image.name.size(), kMaxJournalName);
  std::vector<std::uint8_t> lead(kMagic, kMagic + sizeof kMagic);
  lead.reserve(reserve);
  Put(lead, image.identity.device, 8);
  Put(lead, image.identity.inode, 8);
  Put(lead, image.old_size, 8);
  Put(lead, image.old_crc, 4);
  Put(lead, image.regions.size(), 4);
  Put(lead, body, 4);
  Put(lead, Crc32Of(lead.data(), lead.size()), 4);
  Put(lead, name_size, 2);
  lead.insert(lead.end(), image.name.begin(),
              image.name.begin() + static_cast<std::ptrdiff_t>(name_size));
  Put(lead, writes, 4);
  return lead;
}

}  // namespace

std::vector<std::uint8_t> EncodeJournal(const JournalImage& image) {
  const std::size_t name_size = std::min<std::size_t>(image.name.size(), kMaxJournalName);
  std::uint64_t body = 2 + name_size + 4;
  for (const JournalImage::Saved& r : image.written) {
    body += kRegionHead + (r.checked != 0 ? 4 * r.sums.size() : r.bytes.size());
  }
  for (const JournalImage::Saved& r : image.regions) body += kRegionHead + r.bytes.size();
  std::vector<std::uint8_t> out =
      JournalLead(image, body, image.written.size(), kJournalHeadSize + body + kCrcSize);
  for (const JournalImage::Saved& r : image.written) {
    Put(out, r.offset, 8);
    if (r.checked != 0) {
      Put(out, r.checked | kCheckedFlag, 4);
      for (const std::uint32_t sum : r.sums) Put(out, sum, 4);
      continue;
    }
    Put(out, r.bytes.size(), 4);
    out.insert(out.end(), r.bytes.begin(), r.bytes.end());
  }
  for (const JournalImage::Saved& r : image.regions) {
    Put(out, r.offset, 8);
    Put(out, r.bytes.size(), 4);
    out.insert(out.end(), r.bytes.begin(), r.bytes.end());
  }
  Put(out, Crc32Of(out.data(), out.size()), 4);
  return out;
}

bool ValidateJournal(const JournalImage& image) {
  if (image.old_size < kMinCatalogSize || image.old_size > kMaxCatalogFileSize) return false;
  if (image.regions.size() > kMaxJournalRegions || image.written.size() > kMaxJournalRegions ||
      image.name.size() > kMaxJournalName) {
    return false;
  }
  // What the change wrote lies inside the largest catalog; a checked piece past the old
  // size, with a checksum for each of its sector parts.
  for (const JournalImage::Saved& w : image.written) {
    const std::uint64_t length = w.checked != 0 ? w.checked : w.bytes.size();
    if (w.offset > kMaxCatalogFileSize || length > kMaxCatalogFileSize - w.offset) {
      return false;
    }
    if (w.checked != 0 && (w.offset < image.old_size || !w.bytes.empty() ||
                           w.sums.size() != SectorParts(w.offset, w.checked))) {
      return false;
    }
    if (w.checked == 0 && !w.sums.empty()) return false;
  }
  std::uint64_t end = 0;
  for (const JournalImage::Saved& r : image.regions) {
    const std::uint64_t length = r.bytes.size();
    // In order, apart, and inside the old size; each test keeps to values already known
    // to be at most old_size, so nothing can wrap.
    if (length == 0 || r.offset < end || r.offset > image.old_size ||
        length > image.old_size - r.offset) {
      return false;
    }
    end = r.offset + length;
  }
  return true;
}

JournalFault DecodeJournal(const std::uint8_t* bytes, std::size_t size, JournalImage& image) {
  image = JournalImage{};
  if (size >= sizeof kOldMagic && std::memcmp(bytes, kOldMagic, sizeof kOldMagic) == 0) {
    return JournalFault::OldFormat;
  }
  if (!HeadIsWhole(bytes, size)) return JournalFault::Damaged;
  JournalImage decoded;
  decoded.identity = IdentityOfHead(bytes);
  decoded.old_size = Get(bytes + 24, 8);
  decoded.old_crc = static_cast<std::uint32_t>(Get(bytes + 32, 4));
  const std::uint64_t count = Get(bytes + 36, 4);
  const std::uint64_t body = Get(bytes + 40, 4);
  if (count > kMaxJournalRegions || body > size - kJournalHeadSize ||
      size - kJournalHeadSize - body < kCrcSize) {
    return JournalFault::Damaged;
  }
  const std::size_t end = kJournalHeadSize + static_cast<std::size_t>(body);
  if (Crc32Of(bytes, end) != Get(bytes + end, 4)) return JournalFault::Damaged;
  std::size_t at = kJournalHeadSize;
  if (end - at < 2) return JournalFault::Damaged;
  const std::uint64_t name_size = Get(bytes + at, 2);
  at += 2;
  if (name_size > kMaxJournalName || name_size > end - at) return JournalFault::Damaged;
  decoded.name.assign(reinterpret_cast<const char*>(bytes + at),
                      static_cast<std::size_t>(name_size));
  at += static_cast<std::size_t>(name_size);
  if (end - at < 4) return JournalFault::Damaged;
  const std::uint64_t pieces = Get(bytes + at, 4);
  at += 4;
  if (pieces > kMaxJournalRegions) return JournalFault::Damaged;
  const bool may_check = std::memcmp(bytes, kMagic, sizeof kMagic) == 0;
  // One piece of bytes: its offset, its length, then the bytes, all inside the journal; or
  // a checked piece (among the writes of the current layout) and its checksums.
  const auto take_piece = [&](std::vector<JournalImage::Saved>& into, bool checked) {
    if (end - at < kRegionHead) return false;
    JournalImage::Saved piece;
    piece.offset = Get(bytes + at, 8);
    const std::uint64_t length = Get(bytes + at + 8, 4);
    at += kRegionHead;
    if ((length & kCheckedFlag) != 0) {
      piece.checked = length & ~kCheckedFlag;
      if (!checked || piece.checked == 0 || piece.offset > kMaxCatalogFileSize ||
          piece.checked > kMaxCatalogFileSize - piece.offset) {
        return false;
      }
      const std::uint64_t parts = SectorParts(piece.offset, piece.checked);
      if (parts > (end - at) / 4) return false;
      piece.sums.reserve(static_cast<std::size_t>(parts));
      for (std::uint64_t i = 0; i < parts; ++i, at += 4) {
        piece.sums.push_back(static_cast<std::uint32_t>(Get(bytes + at, 4)));
      }
      into.push_back(std::move(piece));
      return true;
    }
    if (length > end - at) return false;
    piece.bytes.assign(bytes + at, bytes + at + length);
    at += static_cast<std::size_t>(length);
    into.push_back(std::move(piece));
    return true;
  };
  for (std::uint64_t i = 0; i < pieces; ++i) {
    if (!take_piece(decoded.written, may_check)) return JournalFault::Damaged;
  }
  decoded.regions.reserve(
      static_cast<std::size_t>(std::min<std::uint64_t>(count, body / kRegionHead)));
  for (std::uint64_t i = 0; i < count; ++i) {
    if (!take_piece(decoded.regions, false)) return JournalFault::Damaged;
  }
  if (at != end || !ValidateJournal(decoded)) return JournalFault::Damaged;
  image = std::move(decoded);
  return JournalFault::None;
}

void RollBackInMemory(const JournalImage& image, std::vector<std::uint8_t>& catalog) {
  catalog.resize(static_cast<std::size_t>(image.old_size), 0);
  for (const JournalImage::Saved& saved : image.regions) {
    std::copy(saved.bytes.begin(), saved.bytes.end(),
              catalog.begin() + static_cast<std::ptrdiff_t>(saved.offset));
  }
}

JournalFinding ClassifyJournal(
    const std::uint8_t* journal, std::size_t size, const FileIdentity& id, std::string_view name,
    const std::function<IoResult(std::vector<std::uint8_t>&)>& read_catalog,
    std::vector<std::uint8_t>& catalog) {
  JournalFinding finding;
  const auto refuse = [&](JournalFault fault) {
    finding.state = JournalState::Refused;
    finding.fault = fault;
    return finding;
  };
  if (size == 0) {
    finding.state = JournalState::Empty;
    return finding;
  }
  // A head not yet whole: the journal was torn while being written (its first write
  // holds the head), unless it is something else altogether.
  const std::size_t head = std::min(size, kJournalHeadSize);
  if (AllZero(journal, head) || (size < kJournalHeadSize && HasMagic(journal, size, true))) {
    finding.state = JournalState::Torn;
    return finding;
  }
  if (size >= sizeof kOldMagic && std::memcmp(journal, kOldMagic, sizeof kOldMagic) == 0) {
    return refuse(JournalFault::OldFormat);
  }
  if (!HeadIsWhole(journal, size)) return refuse(JournalFault::Damaged);
  const bool ours = IdentityOfHead(journal) == id;
  JournalImage image;
  const JournalFault fault = DecodeJournal(journal, size, image);
  // Whole by its checksums and yet outside the rules: no crash makes that, whatever the
  // catalog holds.
  if (fault != JournalFault::None && BodyIsWhole(journal, size)) return refuse(fault);
  if (read_catalog) {
    if (const IoResult r = read_catalog(catalog); r != io::Ok) {
      finding.state = JournalState::Unreadable;
      finding.result = r;
      finding.catalog_failed = true;
      return finding;
    }
  }
  const std::uint64_t old_size = Get(journal + 24, 8);
  const auto old_crc = static_cast<std::uint32_t>(Get(journal + 32, 4));
  // The catalog stands as it stood before the change: whatever the rest of the journal
  // holds, there is nothing to put back (J1: torn journals end here).
  if (catalog.size() == old_size && Crc32Of(catalog.data(), catalog.size()) == old_crc) {
    finding.state = JournalState::Idle;
    return finding;
  }
  // Cut short or changed after it became durable (J1: the catalog was touched).
  if (fault != JournalFault::None) return refuse(fault);
  std::vector<std::uint8_t> restored = catalog;
  RollBackInMemory(image, restored);
  // The journal names this file by its identity or, for a catalog copied or moved with
  // its journal (a folder restored from a backup, a removable disk mounted under another
  // device), by its name; and the checksum decides that the catalog is the one the
  // journal was written for.
  if (!ours && image.name != name) return refuse(JournalFault::Foreign);
  if (!TornBetween(image, catalog)) return refuse(JournalFault::Stale);
  if (Crc32Of(restored.data(), restored.size()) != image.old_crc) {
    return refuse(JournalFault::Stale);
  }
  catalog = std::move(restored);
  finding.state = JournalState::Hot;
  finding.image = std::move(image);
  return finding;
}

JournalFinding InspectJournal(
    FileSystem& files, const std::string& real_path, const FileStatus& catalog,
    const std::function<IoResult(std::vector<std::uint8_t>&)>& read_catalog,
    std::vector<std::uint8_t>& catalog_bytes) {
  JournalFinding finding = InspectOne(files, JournalPathOf(real_path), real_path, catalog.identity,
                                      read_catalog, catalog_bytes);
  if (finding.state != JournalState::Absent || catalog.links < 2) return finding;
  // A change made through another hard link left its journal under that name.
  const std::string other = FindJournalByIdentity(files, real_path, catalog.identity);
  if (other.empty()) return finding;
  return InspectOne(files, other, real_path, catalog.identity, read_catalog, catalog_bytes);
}

IoResult ReadCatalogRestored(FileSystem& files, std::string_view path,
                             std::vector<std::uint8_t>& bytes, JournalFinding& finding,
                             std::size_t limit) {
  bytes.clear();
  finding = JournalFinding{};
  std::string real;
  if (const IoResult r = files.RealPath(path, real); r != io::Ok) return r;
  FileStatus status;
  if (const IoResult r = files.Status(real, true, status); r != io::Ok) return r;
  if (status.type != FileType::Regular) return io::AccessDenied;
  IoResult r = io::Ok;
  std::unique_ptr<File> file = files.Open(real, OpenMode::Read, r);
  if (!file) return r != io::Ok ? r : io::OtherError;
  std::uint64_t size = 0;
  r = file->Size(size);
  if (r == io::Ok && size > kMaxCatalogFileSize) r = io::AccessDenied;
  if (r == io::Ok) {
    bytes.assign(static_cast<std::size_t>(std::min<std::uint64_t>(size, limit)), 0);
    r = bytes.empty() ? io::Ok : file->Read(bytes.data(), bytes.size());
  }
  // The whole file only when a journal's decision needs it.
  std::vector<std::uint8_t> whole;
  const auto read_catalog = [&](std::vector<std::uint8_t>& out) {
    if (bytes.size() == size) {
      out = bytes;
      return io::Ok;
    }
    return ReadWhole(*file, out);
  };
  if (r == io::Ok) finding = InspectJournal(files, real, status, read_catalog, whole);
  const IoResult closed = file->Close();
  if (r == io::Ok) r = closed;
  if (r != io::Ok) return r;
  if (finding.state == JournalState::Hot) {
    bytes = std::move(whole);
    if (bytes.size() > limit) bytes.resize(limit);
  }
  return io::Ok;
}

RollbackJournal::RollbackJournal(FileSystem& files, std::string catalog_path)
    : files_(files),
      catalog_path_(std::move(catalog_path)),
      path_(JournalPathOf(catalog_path_)),
      dir_(DirectoryOf(catalog_path_)) {}

// Closes the file without deleting it: a journal still armed stays on disk for Recover at the next
// opening.
RollbackJournal::~RollbackJournal() {
  if (file_) file_->Close();
}

std::vector<JournalRegion> NormalizeRegions(std::vector<JournalRegion> regions,
                                            std::uint64_t old_size) {
  std::vector<JournalRegion> out;
  std::sort(regions.begin(), regions.end(),
            [](const JournalRegion& a, const JournalRegion& b) { return a.offset < b.offset; });
  for (const JournalRegion& r : regions) {
    if (r.length == 0 || r.offset >= old_size) continue;
    const std::uint64_t end = r.length > old_size - r.offset ? old_size : r.offset + r.length;
    if (!out.empty() && r.offset <= out.back().offset + out.back().length) {
      out.back().length = std::max(out.back().offset + out.back().length, end) - out.back().offset;
    } else {
      out.push_back(JournalRegion{r.offset, end - r.offset});
    }
  }
  return out;
}

namespace {

// Turns the writes of a change into the journal's written pieces, handed on to Emit as the
// layout has them: as bytes, or, when appends are checked, as one checked piece for each
// run of writes past the old size that continue each other there, past every write before
// them (a run that no other write of the change overlaps, so that its bytes can only be as
// written, zeros, or cut short). A write that starts below the old size and ends past it
// is split there. A run goes out when a write does not continue it, and at EndWrites.
class PieceEncoder : public JournalWriter {
 public:
  PieceEncoder(std::uint64_t old_size, bool check_appends)
      : old_size_(old_size), check_appends_(check_appends), tail_end_(old_size) {}

  IoResult Written(std::uint64_t offset, const std::uint8_t* bytes, std::size_t size) override {
    if (size >= kCheckedFlag || offset > kMaxCatalogFileSize) return io::OtherError;
    const std::uint64_t end = offset + size;
    IoResult r = io::Ok;
    const std::uint64_t from = std::max(offset, old_size_);
    if (check_appends_ && size > 0 && end > old_size_ && from >= tail_end_) {
      if (from > offset) r = Bytes(offset, bytes, static_cast<std::size_t>(from - offset));
      if (r == io::Ok && !(run_length_ > 0 && from == run_start_ + run_length_)) {
        r = EndRun();
        run_start_ = from;
      }
      if (r == io::Ok) {
        Run(bytes == nullptr ? nullptr : bytes + (from - offset),
            static_cast<std::size_t>(end - from));
      }
    } else {
      r = Bytes(offset, bytes, size);
    }
    tail_end_ = std::max(tail_end_, end);
    return r;
  }
  void Overwrites(JournalRegion region) override { regions_.push_back(region); }
  // The run of checked writes still open goes out.
  IoResult EndWrites() { return EndRun(); }

  std::uint64_t writes() const { return writes_; }
  const std::vector<JournalRegion>& regions() const { return regions_; }

 protected:
  // size bytes of the journal; zeros when bytes is null.
  virtual IoResult Emit(const std::uint8_t* bytes, std::size_t size) = 0;

  IoResult PieceHead(std::uint64_t offset, std::uint64_t length) {
    std::uint8_t head[kRegionHead];
    for (int i = 0; i < 8; ++i) head[i] = static_cast<std::uint8_t>(offset >> (8 * i));
    for (int i = 0; i < 4; ++i) head[8 + i] = static_cast<std::uint8_t>(length >> (8 * i));
    return Emit(head, sizeof head);
  }

 private:
  IoResult Bytes(std::uint64_t offset, const std::uint8_t* bytes, std::size_t size) {
    // More writes than a journal may hold would make it one recovery refuses.
    if (++writes_ > kMaxJournalRegions) return io::OtherError;
    if (const IoResult r = PieceHead(offset, size); r != io::Ok) return r;
    return Emit(bytes, size);
  }
  // size more bytes of the open run (zeros when bytes is null), summed a sector part at
  // a time; a part cut by the end of these bytes waits in part_ for the next.
  void Run(const std::uint8_t* bytes, std::size_t size) {
    while (size > 0) {
      const std::uint64_t at = run_start_ + run_length_;
      const auto room = static_cast<std::size_t>(kJournalSector - at % kJournalSector);
      const std::size_t n = std::min(size, room);
      const std::uint8_t* source = bytes == nullptr ? kZeroSector : bytes;
      if (part_.empty() && n == room) {
        sums_.push_back(PartSum(source, n));
      } else {
        part_.insert(part_.end(), source, source + n);
        if (n == room) {
          sums_.push_back(PartSum(part_.data(), part_.size()));
          part_.clear();
        }
      }
      run_length_ += n;
      if (bytes != nullptr) bytes += n;
      size -= n;
    }
  }
  IoResult EndRun() {
    if (run_length_ == 0) return io::Ok;
    if (!part_.empty()) sums_.push_back(PartSum(part_.data(), part_.size()));
    const std::uint64_t length = run_length_;
    run_length_ = 0;
    part_.clear();
    if (++writes_ > kMaxJournalRegions || length >= kCheckedFlag) return io::OtherError;
    IoResult r = PieceHead(run_start_, length | kCheckedFlag);
    for (std::size_t i = 0; i < sums_.size() && r == io::Ok; ++i) {
      const std::uint32_t sum = sums_[i];
      const std::uint8_t b[4] = {
          static_cast<std::uint8_t>(sum), static_cast<std::uint8_t>(sum >> 8),
          static_cast<std::uint8_t>(sum >> 16), static_cast<std::uint8_t>(sum >> 24)};
      r = Emit(b, sizeof b);
    }
    sums_.clear();
    return r;
  }

  std::uint64_t old_size_;
  bool check_appends_;
  std::uint64_t tail_end_;  // the end of the furthest write past the old size so far
  std::uint64_t writes_ = 0;
  std::vector<JournalRegion> regions_;
  // The open run of checked writes.
  std::uint64_t run_start_ = 0;
  std::uint64_t run_length_ = 0;
  std::vector<std::uint32_t> sums_;
  std::vector<std::uint8_t> part_;
};

// The written pieces held in memory as they come, up to a bound; past it only counted
// (the producer then gives them again, for the file).
class HeldPieces final : public PieceEncoder {
 public:
  using PieceEncoder::PieceEncoder;

  bool overflowed() const { return overflowed_; }
  std::uint64_t length() const { return length_; }
  const std::vector<std::uint8_t>& bytes() const { return held_; }

 private:
  IoResult Emit(const std::uint8_t* bytes, std::size_t size) override {
    length_ += size;
    if (overflowed_) return io::Ok;
    if (held_.size() + size > kHeldJournal) {
      overflowed_ = true;
      std::vector<std::uint8_t>().swap(held_);
      return io::Ok;
    }
    if (bytes != nullptr) {
      held_.insert(held_.end(), bytes, bytes + size);
    } else {
      held_.insert(held_.end(), size, 0);
    }
    return io::Ok;
  }

  std::vector<std::uint8_t> held_;
  std::uint64_t length_ = 0;
  bool overflowed_ = false;
};

// The part of a journal after its head, name and count of writes, written to the file
// through a buffer of 64 KB as it comes, with its checksum kept as it goes.
class JournalStream final : public PieceEncoder {
 public:
  // at: where the stream starts in the file; crc: the checksum of what lies before it.
  JournalStream(File& file, std::uint64_t at, std::uint32_t crc, std::uint64_t old_size,
                bool check_appends)
      : PieceEncoder(old_size, check_appends), file_(file), at_(at), crc_(crc) {
    buffer_.reserve(kChunk);
  }

  // A saved region: offset, length, the original bytes.
  IoResult Region(std::uint64_t offset, const std::uint8_t* bytes, std::size_t size) {
    if (size >= kCheckedFlag) return io::OtherError;
    if (const IoResult r = PieceHead(offset, size); r != io::Ok) return r;
    return Emit(bytes, size);
  }
  IoResult Flush() {
    if (buffer_.empty()) return io::Ok;
    if (const IoResult r = WriteAt(file_, at_ + length_, buffer_.data(), buffer_.size());
        r != io::Ok) {
      return r;
    }
    crc_ =
        static_cast<std::uint32_t>(crc32(crc_, buffer_.data(), static_cast<uInt>(buffer_.size())));
    length_ += buffer_.size();
    buffer_.clear();
    return io::Ok;
  }

  // The whole stream's checksum after it, and everything to the file.
  IoResult Finish() {
    const auto crc =
        static_cast<std::uint32_t>(crc32(crc_, buffer_.data(), static_cast<uInt>(buffer_.size())));
    std::uint8_t tail[kCrcSize];
    for (int i = 0; i < 4; ++i) tail[i] = static_cast<std::uint8_t>(crc >> (8 * i));
    if (const IoResult r = Emit(tail, sizeof tail); r != io::Ok) return r;
    return Flush();
  }
  // Bytes as they are (the lead of the journal, pieces held before).
  IoResult Raw(const std::uint8_t* bytes, std::size_t size) { return Emit(bytes, size); }

  std::uint64_t appended() const { return appended_; }

 private:
  // bytes null: zeros.
  IoResult Emit(const std::uint8_t* bytes, std::size_t size) override {
    appended_ += size;
    while (size > 0) {
      const std::size_t part = std::min(size, kChunk - buffer_.size());
      if (bytes != nullptr) {
        buffer_.insert(buffer_.end(), bytes, bytes + part);
        bytes += part;
      } else {
        buffer_.insert(buffer_.end(), part, 0);
      }
      size -= part;
      if (buffer_.size() == kChunk) {
        if (const IoResult r = Flush(); r != io::Ok) return r;
      }
    }
    return io::Ok;
  }

  File& file_;
  std::uint64_t at_;
  std::vector<std::uint8_t> buffer_;
  std::uint32_t crc_;
  std::uint64_t length_ = 0;
  std::uint64_t appended_ = 0;
};

}  // namespace

IoResult RollbackJournal::Describe(File& catalog, JournalImage& image) {
  image = JournalImage{};
  if (const IoResult r = catalog.Identity(image.identity); r != io::Ok) return r;
  image.name = BaseNameOf(catalog_path_);
  if (const IoResult r = catalog.Size(image.old_size); r != io::Ok) return r;
  if (image.old_size > kMaxCatalogFileSize) return io::OtherError;
  const KnownChecksum known = checksum_;
  checksum_ = KnownChecksum{};
  if (known.known && known.identity == image.identity && known.size == image.old_size) {
    image.old_crc = known.crc;
    return io::Ok;
  }
  // The checksum of the whole file, read a piece at a time.
  if (const IoResult r = catalog.Seek(0); r != io::Ok) return r;
  std::vector<std::uint8_t> part(
      static_cast<std::size_t>(std::min<std::uint64_t>(image.old_size, kChunk)));
  uLong crc = crc32(0L, Z_NULL, 0);
  for (std::uint64_t done = 0; done < image.old_size;) {
    const auto size =
        static_cast<std::size_t>(std::min<std::uint64_t>(image.old_size - done, kChunk));
    if (const IoResult r = catalog.Read(part.data(), size); r != io::Ok) return r;
    crc = crc32(crc, part.data(), static_cast<uInt>(size));
    done += size;
  }
  image.old_crc = static_cast<std::uint32_t>(crc);
  return io::Ok;
}

namespace {

// The original bytes of regions (already normalized), read from catalog.
IoResult SaveRegions(File& catalog, const std::vector<JournalRegion>& regions,
                     std::vector<JournalImage::Saved>& saved) {
  saved.clear();
  for (const JournalRegion& region : regions) {
    JournalImage::Saved piece;
    piece.offset = region.offset;
    piece.bytes.resize(static_cast<std::size_t>(region.length));
    if (const IoResult r = catalog.Seek(region.offset); r != io::Ok) return r;
    if (const IoResult r = catalog.Read(piece.bytes.data(), piece.bytes.size()); r != io::Ok) {
      return r;
    }
    saved.push_back(std::move(piece));
  }
  return io::Ok;
}

}  // namespace

IoResult RollbackJournal::Capture(File& catalog, const std::vector<JournalRegion>& regions,
                                  const std::vector<JournalImage::Saved>& written) {
  JournalImage image;
  if (const IoResult r = Describe(catalog, image); r != io::Ok) return r;
  if (const IoResult r =
          SaveRegions(catalog, NormalizeRegions(regions, image.old_size), image.regions);
      r != io::Ok) {
    return r;
  }
  image.written = written;
  image_ = std::move(image);
  return io::Ok;
}

IoResult RollbackJournal::OpenFile() {
  if (file_) return io::Ok;
  // Only a regular file (or none) by that name is ever truncated and written.
  FileStatus status;
  if (files_.Status(path_, false, status) == io::Ok && status.type != FileType::Regular) {
    return io::AccessDenied;
  }
  IoResult r = io::Ok;
  file_ = files_.Create(path_, CreateMode::Truncate, r);
  if (!file_) return r != io::Ok ? r : io::OtherError;
  dir_synced_ = false;
  return io::Ok;
}

IoResult RollbackJournal::WriteStreamed(File* catalog, const JournalProducer& produce,
                                        bool check_appends) {
  // The writes are held (or counted) first: the head, written first as it always is (a
  // torn first write leaves less than a head: torn while being written), says how long
  // the rest is.
  HeldPieces held(image_.old_size, check_appends);
  IoResult r = produce(held);
  if (r == io::Ok) r = held.EndWrites();
  if (r != io::Ok) return r;
  if (catalog != nullptr) {
    r = SaveRegions(*catalog, NormalizeRegions(held.regions(), image_.old_size), image_.regions);
    if (r != io::Ok) return r;
  }
  const std::size_t name_size = std::min<std::size_t>(image_.name.size(), kMaxJournalName);
  std::uint64_t body = 2 + name_size + 4 + held.length();
  for (const JournalImage::Saved& saved : image_.regions) body += kRegionHead + saved.bytes.size();
  if (body > std::numeric_limits<std::uint32_t>::max()) return io::OtherError;
  const std::vector<std::uint8_t> lead = JournalLead(
      image_, body, static_cast<std::size_t>(held.writes()), kJournalHeadSize + 2 + name_size + 4);

  if ((r = OpenFile()) != io::Ok) return r;
  // Whatever an earlier attempt left goes first.
  if ((r = file_->Truncate(0)) != io::Ok) return r;
  // The lead goes first, in the first write (a small journal is one write in all).
  JournalStream stream(*file_, 0, Crc32Of(nullptr, 0), image_.old_size, check_appends);
  if ((r = stream.Raw(lead.data(), lead.size())) != io::Ok) return r;
  if (!held.overflowed()) {
    r = stream.Raw(held.bytes().data(), held.bytes().size());
  } else if ((r = produce(stream)) == io::Ok && (r = stream.EndWrites()) == io::Ok &&
             (stream.writes() != held.writes() ||
              stream.appended() != lead.size() + held.length())) {
    // A producer that does not repeat itself would make a journal its head contradicts.
    r = io::OtherError;
  }
  if (r != io::Ok) return r;
  for (const JournalImage::Saved& saved : image_.regions) {
    if ((r = stream.Region(saved.offset, saved.bytes.data(), saved.bytes.size())) != io::Ok) {
      return r;
    }
  }
  if ((r = stream.Finish()) != io::Ok) return r;
  if ((r = file_->Sync()) != io::Ok) return r;
  if (!dir_synced_) {
    if ((r = files_.SyncDirectory(dir_)) != io::Ok) return r;
    dir_synced_ = true;
  }
  // J1: the catalog is written only from here on. Before, a journal that reached the
  // disk holds only bytes the catalog still has: nothing needs putting back, and the
  // journal may simply be removed (a program ending at a retry prompt of this write).
  armed_ = true;
  return io::Ok;
}

IoResult RollbackJournal::Write() {
  return Write([this](JournalWriter& writer) {
    for (const JournalImage::Saved& w : image_.written) {
      if (const IoResult r = writer.Written(w.offset, w.bytes.data(), w.bytes.size());
          r != io::Ok) {
        return r;
      }
    }
    return IoResult{io::Ok};
  });
}

IoResult RollbackJournal::Write(const JournalProducer& written) {
  return WriteStreamed(nullptr, written, false);
}

IoResult RollbackJournal::CaptureAndWrite(File& catalog, const JournalProducer& produce) {
  JournalImage image;
  if (const IoResult r = Describe(catalog, image); r != io::Ok) return r;
  image_ = std::move(image);
  return WriteStreamed(&catalog, produce, true);
}

std::vector<JournalRegion> RollbackJournal::Regions() const {
  std::vector<JournalRegion> regions;
  regions.reserve(image_.regions.size());
  for (const JournalImage::Saved& saved : image_.regions) {
    regions.push_back(JournalRegion{saved.offset, saved.bytes.size()});
  }
  return regions;
}

IoResult RollbackJournal::Invalidate() {
  if (file_) {
    if (const IoResult r = file_->Truncate(0); r != io::Ok) return r;
    if (const IoResult r = file_->Sync(); r != io::Ok) return r;
  }
  // Cleared only once the cut is durable: until then a crash could bring back the valid journal,
  // and Recover would undo a finished operation.
  armed_ = false;
  return io::Ok;
}

IoResult RollbackJournal::Invalidate(File& catalog, const Appended* appended) {
  const IoResult r = Invalidate();
  if (r == io::Ok) NoteChecksum(catalog, appended);
  return r;
}

// CRC-32 is affine: for texts A and B of one length, crc(A) ^ crc(B) is the checksum
// without its start and end terms of A ^ B, and that of A ^ B followed by k zero bytes is
// crc32_combine(crc(A) ^ crc(B), 0, k). So the old checksum of the whole file, with each
// region's old and new checksums worked in at the region's distance from the old end,
// is the checksum of the first old-size bytes as they now stand; the bytes past the old
// end follow as a continuation. The new bytes are read back from the file: the checksum
// is that of the file, not of what the change meant to write; those past the old end are
// taken, when the change gives it, from the checksum of what its writes put there, all of
// it in one run. A file cut below its old size leaves the checksum unknown (the next
// change reads the file whole).
void RollbackJournal::NoteChecksum(File& catalog, const Appended* appended) {
  checksum_ = KnownChecksum{};
  FileIdentity identity;
  std::uint64_t size = 0;
  if (catalog.Identity(identity) != io::Ok || !(identity == image_.identity) ||
      catalog.Size(size) != io::Ok || size < image_.old_size || size > kMaxCatalogFileSize) {
    return;
  }
  uLong crc = image_.old_crc;
  std::vector<std::uint8_t> now;
  for (const JournalImage::Saved& saved : image_.regions) {
    const std::uint64_t end = saved.offset + saved.bytes.size();
    if (end > image_.old_size) return;
    now.resize(saved.bytes.size());
    if (catalog.Seek(saved.offset) != io::Ok ||
        (!now.empty() && catalog.Read(now.data(), now.size()) != io::Ok)) {
      return;
    }
    const uLong before =
        crc32(crc32(0L, Z_NULL, 0), saved.bytes.data(), static_cast<uInt>(saved.bytes.size()));
    const uLong after = crc32(crc32(0L, Z_NULL, 0), now.data(), static_cast<uInt>(now.size()));
    crc ^= crc32_combine(before ^ after, 0, static_cast<z_off_t>(image_.old_size - end));
  }
  if (appended != nullptr && appended->length == size - image_.old_size) {
    crc = crc32_combine(crc, appended->crc, static_cast<z_off_t>(appended->length));
  } else if (size > image_.old_size) {
    now.resize(static_cast<std::size_t>(std::min<std::uint64_t>(size - image_.old_size, kChunk)));
    if (catalog.Seek(image_.old_size) != io::Ok) return;
    for (std::uint64_t done = image_.old_size; done < size;) {
      const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(size - done, kChunk));
      if (catalog.Read(now.data(), n) != io::Ok) return;
      crc = crc32(crc, now.data(), static_cast<uInt>(n));
      done += n;
    }
  }
  checksum_ = KnownChecksum{true, identity, size, static_cast<std::uint32_t>(crc)};
}

IoResult RollbackJournal::RollBack(File& catalog) {
  checksum_ = KnownChecksum{};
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

IoResult RollbackJournal::Recover(File& catalog, JournalRecovery& recovery,
                                  const FileStatus* known) {
  recovery = JournalRecovery{};
  checksum_ = KnownChecksum{};
  FileStatus status;
  IoResult r = io::Ok;
  if (known != nullptr) {
    status = *known;
  } else {
    if ((r = files_.Status(catalog_path_, true, status)) != io::Ok) return r;
    if ((r = catalog.Identity(status.identity)) != io::Ok) return r;
  }

  // A create interrupted between its link and its removal of the building name leaves
  // that name on the catalog itself.
  const std::string building = catalog_path_ + "-new";
  FileStatus left;
  if (files_.Status(building, false, left) == io::Ok && left.type == FileType::Regular &&
      left.identity == status.identity && files_.Remove(building) == io::Ok) {
    recovery.removed_leftovers.push_back(building);
  }

  std::vector<std::uint8_t> bytes;
  const auto read_catalog = [&](std::vector<std::uint8_t>& out) { return ReadWhole(catalog, out); };
  JournalFinding& finding = recovery.finding;
  finding = InspectJournal(files_, catalog_path_, status, read_catalog, bytes);
  switch (finding.state) {
    case JournalState::Absent:
      break;
    case JournalState::Unreadable:
      // J5, unless it is the catalog that could not be read.
      if (!finding.catalog_failed) recovery.blocked = finding.path;
      return finding.result;
    case JournalState::Empty:
    case JournalState::Torn:
    case JournalState::Idle:
      // Nothing to put back; a journal that will not go does no harm (the next change
      // writes its own over it).
      if (files_.Remove(finding.path) == io::Ok) {
        recovery.removed_leftovers.push_back(finding.path);
      }
      break;
    case JournalState::Hot: {
      // J2 held in memory: the same bytes go to the file.
      for (const JournalImage::Saved& saved : finding.image.regions) {
        if ((r = WriteAt(catalog, saved.offset, saved.bytes.data(), saved.bytes.size())) !=
            io::Ok) {
          return r;
        }
      }
      if ((r = catalog.Truncate(finding.image.old_size)) != io::Ok) return r;
      if ((r = catalog.Sync()) != io::Ok) return r;
      recovery.rolled_back = true;
      // The journal has done its work. One that cannot be removed is emptied instead.
      if ((r = files_.Remove(finding.path)) != io::Ok && r != io::FileNotFound) {
        std::unique_ptr<File> stale = files_.Open(finding.path, OpenMode::ReadWrite, r);
        if (!stale) return r;
        if ((r = stale->Truncate(0)) != io::Ok || (r = stale->Sync()) != io::Ok) return r;
        stale->Close();
      }
      break;
    }
    case JournalState::Refused: {
      // J4: set aside under a name not yet taken, never deleted. The move itself fails on
      // a taken name, so a file that appears by the name meanwhile is never replaced.
      for (int attempt = 1; attempt <= 99 && recovery.set_aside_as.empty(); ++attempt) {
        const std::string name = SetAsidePathOf(finding.path, attempt);
        const IoResult moved = files_.RenameNoReplace(finding.path, name);
        if (moved == io::FileExists) continue;
        if (moved == io::Ok) recovery.set_aside_as = name;
        break;
      }
      if (recovery.set_aside_as.empty()) {
        recovery.blocked = finding.path;
        return io::AccessDenied;
      }
      break;
    }
  }
  // A removal or renaming that does not last brings back a journal whose bytes the
  // catalog already holds (or one set aside); the next journal is written under a name
  // made durable first. An opening that found nothing to do changed no name and syncs
  // nothing.
  if (recovery.rolled_back || !recovery.set_aside_as.empty() ||
      !recovery.removed_leftovers.empty()) {
    files_.SyncDirectory(dir_);
  }
  return io::Ok;
}

IoResult RollbackJournal::Remove() {
  if (armed_) return io::AccessDenied;
  if (!file_) return io::Ok;
  file_->Close();
  file_.reset();
  IoResult r = files_.Remove(path_);
  if (r != io::Ok && r != io::FileNotFound) r = files_.Remove(path_);
  if (r != io::Ok && r != io::FileNotFound) return r;
  dir_synced_ = false;
  // A removal that does not last leaves an empty journal, which the next opening removes.
  files_.SyncDirectory(dir_);
  return io::Ok;
}

}  // namespace qlz

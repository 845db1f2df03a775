/*
 * Loads a whole catalog into memory and fills the session's index from that copy. The shared lock
 * is taken before the size, the bytes and the journal are read, and the file is closed before the
 * checks begin, so these work on the copy alone. Once they pass, the session gets a read-only file
 * over the same bytes and is marked open. A failure on the way returns false with the reason in
 * problem.
 */
#include "qlzcat/catalog_copy.h"

#include <algorithm>
#include <cstring>

#include "catalog/catalog_format.h"
#include "catalog/catalog_index.h"
#include "catalog/record_reader.h"
#include "qlzcat/catalog_walk.h"
#include "qlzcat/messages.h"

namespace qlz {

namespace {

// The bytes of the copy as a file that can only be read.
class MemoryFile : public File {
 public:
  // Keeps a reference to the bytes, not a copy: the vector must outlive this object.
  MemoryFile(const std::vector<std::uint8_t>& bytes, std::string path)
      : bytes_(bytes), path_(std::move(path)) {}

  // A short read still copies what is there and moves the position: with 10 bytes left, asking for
  // 16 copies 10 and gives ReadPastEnd.
  IoResult Read(void* buffer, std::size_t count) override {
    std::size_t got = 0;
    ReadSome(buffer, count, got);
    return got == count ? io::Ok : io::ReadPastEnd;
  }
  IoResult ReadSome(void* buffer, std::size_t max, std::size_t& got) override {
    // Seek accepts positions past the end, and the unsigned subtraction would wrap there: position
    // 120 in 100 bytes must give 0 left.
    const std::uint64_t left = position_ < bytes_.size() ? bytes_.size() - position_ : 0;
    got = static_cast<std::size_t>(std::min<std::uint64_t>(max, left));
    if (got > 0) std::memcpy(buffer, bytes_.data() + position_, got);
    position_ += got;
    return io::Ok;
  }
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
  const std::vector<std::uint8_t>& bytes_;
  std::string path_;
  std::uint64_t position_ = 0;
};

}  // namespace

bool CatalogCopy::Read(Tool& tool, const std::string& path, std::string& problem) {
  IoResult r = io::Ok;
  std::unique_ptr<File> file = session_.files.Open(path, OpenMode::Read, r);
  if (!file) {
    problem = "cannot be read: " + IoText(r);
    return false;
  }
  if ((r = file->Lock(LockMode::Shared)) != io::Ok) {
    problem = r == io::LockViolation ? "is being changed (a running qlzindex or qlzcat holds it "
                                       "for writing); try again once it is closed"
                                     : "cannot be read: " + IoText(r);
    return false;
  }
  std::uint64_t size = 0;
  r = file->Size(size);
  if (r == io::Ok) {
    bytes_.assign(static_cast<std::size_t>(size), 0);
    if (size > 0) r = file->Read(bytes_.data(), bytes_.size());
  }
  // The journal is read while the lock is held: no change can be under way, so a journal
  // beside the catalog is one a crash left.
  if (r == io::Ok) NoteRollBack(tool, path, bytes_);
  file->Close();
  if (r != io::Ok) {
    problem = "cannot be read: " + IoText(r);
    return false;
  }
  // An empty file skips the read above and ends here; a file of exactly the header's length goes
  // on.
  if (bytes_.size() < kCatalogFirstRecord) {
    problem = std::string(kShortHeaderText);
    return false;
  }
  std::string comment;
  if (!ReadHeaderLines(bytes_, comment)) {
    problem = std::string(kNotACatalogText);
    return false;
  }
  // The index as the store builds it at a load (without the joins of free records, which
  // only the writing load makes); the reader checks every record as the load does.
  const int stored = StoredCount(bytes_);
  // Must come before the loop, which uses the count from the file as the bound for writing
  // index.Slots.
  if (stored > kMaxRecords) {
    problem = "its record count " + std::to_string(stored) + " is above 2500" +
              std::string(kCheckListsAllText);
    return false;
  }
  CatalogIndex& index = session_.index;
  RecordReader reader(bytes_.data(), bytes_.size(), kCatalogFirstRecord);
  // Slots are filled from 1, so a slot's number is the record's place in the file.
  for (int i = 1; i <= stored; ++i) {
    RecordInfo record;
    if (!reader.NextHeader(record) || !reader.ReadBody(record)) {
      problem = DescribeRecordFault(reader.Fault()) + std::string(kCheckListsAllText);
      return false;
    }
    IndexSlot& slot = index.Slots[i];
    slot.FilePosition = static_cast<std::uint32_t>(record.offset);
    slot.RecordLength = static_cast<std::uint16_t>(record.Length());
    slot.Kind = record.header.RecordKind;
    // Raised record by record: a fault in record 3 leaves it at 2.
    index.RecordCount = static_cast<std::uint16_t>(i);
    // A record without a payload keeps its slot but gets no summary and is not counted as an
    // entry.
    if (record.payload == nullptr) continue;
    EntrySummary* summary = session_.summaries->Allocate();
    if (summary == nullptr) {
      problem = "cannot be read: " + StoreText(StoreNoMemory);
      return false;
    }
    slot.Summary = summary;
    ReadSummaryFields(record.payload, record.header.PayloadLength, *summary);
    ++index.EntryCount;
  }
  // The session's file reads from bytes_, so this object must live, with bytes_ unchanged, as long
  // as that file is used.
  session_.file = std::make_unique<MemoryFile>(bytes_, path);
  session_.CatalogOpen = true;
  return true;
}

}  // namespace qlz

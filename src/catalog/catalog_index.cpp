#include "catalog/catalog_index.h"

#include <algorithm>
#include <memory>
#include <new>
#include <string>

#include "catalog/catalog_format.h"
#include "catalog/disk_retry.h"
#include "entries/issue_number.h"
#include "widgets/message_box.h"
#include "widgets/progress.h"
#include "widgets/ui.h"

namespace qlz {
namespace {

constexpr std::size_t kZeroBlock = 4096;
constexpr std::uint8_t kZeros[kZeroBlock] = {};
// Loading keeps this much memory back before taking in another entry.
constexpr std::size_t kLoadReserve = 3072;

std::string CatalogFileName(const CatalogPath& path) {
  return path.Dir.Str() + path.Name.Str() + path.Ext.Str();
}

void PutCount(std::uint8_t* out, std::uint16_t count) {
  out[0] = static_cast<std::uint8_t>(count & 0xFF);
  out[1] = static_cast<std::uint8_t>(count >> 8);
}

// Writes count as the 2-byte record count at offset 118.
IoResult WriteRecordCount(CatalogSession& s, Ui& ui, std::uint16_t count) {
  std::uint8_t bytes[2];
  PutCount(bytes, count);
  if (const IoResult r = s.file->Seek(kCatalogCountOffset); r != io::Ok) return r;
  return WriteWithRetry(ui, s.files, *s.file, bytes, sizeof bytes);
}

// Reads the record stream ahead in large blocks, so that a load takes a few dozen
// transfers instead of two per record. Each block goes through ReadWithRetry: a retried
// failure repeats the whole block from its position.
class RecordStream {
 public:
  static constexpr std::size_t kBlock = 64 * 1024;

  RecordStream(CatalogSession& s, Ui& ui, std::uint64_t position, std::uint64_t file_size)
      : s_(s),
        ui_(ui),
        buffer_(new (std::nothrow) std::uint8_t[kBlock]),
        position_(position),
        file_size_(file_size) {}

  bool HasBuffer() const { return buffer_ != nullptr; }
  std::uint64_t Position() const { return position_; }

  // The next n bytes (at most kBlock), moving past them; null when they run past the end
  // of the file or cannot be read.
  const std::uint8_t* Take(std::size_t n) {
    if (position_ < start_ || position_ + n > start_ + length_) {
      if (position_ + n > file_size_) return nullptr;
      const auto length =
          static_cast<std::size_t>(std::min<std::uint64_t>(kBlock, file_size_ - position_));
      length_ = 0;
      if (s_.file->Seek(position_) != io::Ok ||
          ReadWithRetry(ui_, s_.files, *s_.file, buffer_.get(), length) != io::Ok) {
        return nullptr;
      }
      start_ = position_;
      length_ = length;
    }
    const std::uint8_t* at = buffer_.get() + (position_ - start_);
    position_ += n;
    return at;
  }

  // Moves past n bytes unread; false when they run past the end of the file.
  bool Skip(std::uint64_t n) {
    if (position_ + n > file_size_) return false;
    position_ += n;
    return true;
  }

 private:
  CatalogSession& s_;
  Ui& ui_;
  std::unique_ptr<std::uint8_t[]> buffer_;
  std::uint64_t position_;
  std::uint64_t file_size_;
  std::uint64_t start_ = 0;
  std::size_t length_ = 0;
};

// True when the payload holds a whole encoding: the category word, twelve texts of at
// most 60 characters and the flags byte. These are the cases in which decoding fails;
// checking them here spares decoding every entry in full.
bool EncodingFits(const std::uint8_t* payload, std::size_t length) {
  std::size_t at = 2;
  for (int field = 0; field < kFieldCount; ++field) {
    if (at >= length || payload[at] > kFieldCapacity) return false;
    at += 1u + payload[at];
  }
  return at < length;
}

// Reads the record at the stream's position into slot (its FilePosition set, the rest
// zero) and, for an entry, its summary and keywords; a free record is skipped unread.
StoreResult ReadNextRecord(CatalogSession& s, RecordStream& stream, IndexSlot& slot) {
  slot = IndexSlot{};
  const std::uint64_t position = stream.Position();
  // Positions are 32-bit; no catalog of 2500 records reaches that far.
  if (position > UINT32_MAX - 65538u) return StoreDamaged;
  slot.FilePosition = static_cast<std::uint32_t>(position);
  const std::uint8_t* raw = stream.Take(kCatalogRecordHeaderSize);
  if (raw == nullptr) return StoreReadError;
  const RecordHeader header = ReadRecordHeader(raw);
  const std::uint32_t length = header.PayloadLength + 3u;
  slot.Kind = header.RecordKind;

  if (header.RecordKind == kEntryRecordKind) {
    if (header.PayloadLength > kMaxEntryPayload) return StoreDamaged;
    slot.RecordLength = static_cast<std::uint16_t>(length);
    if (s.largest_free_block && s.largest_free_block() <= kLoadReserve) return StoreNoMemory;
    const std::uint8_t* payload = stream.Take(header.PayloadLength);
    if (payload == nullptr) return StoreReadError;
    // The whole payload must decode, though only its first items are kept here.
    if (!EncodingFits(payload, header.PayloadLength)) return StoreDamaged;
    EntrySummary* summary = s.summaries->Allocate();
    if (summary == nullptr) return StoreNoMemory;
    slot.Summary = summary;
    if (!ReadSummaryFields(payload, header.PayloadLength, *summary)) return StoreDamaged;
    if (!UpdateKeywords(s.keywords, "", summary->Keywords.View())) return StoreNoMemory;
    return StoreOk;
  }
  if (header.RecordKind == kFreeRecordKind) {
    if (length > kMaxFreeRecord) return StoreDamaged;
    slot.RecordLength = static_cast<std::uint16_t>(length);
    // A free record running past the end must never be joined with and zero-filled
    // beyond the end of the file.
    if (!stream.Skip(header.PayloadLength)) return StoreReadError;
    return StoreOk;
  }
  return StoreDamaged;
}

// Takes in the free record just read into slot RecordCount + 1: joined on disk with a free
// predecessor while the two stay within 32768 bytes, else kept as a slot of its own.
bool AcceptFreeRecord(CatalogSession& s, Ui& ui, std::uint16_t stored, std::uint16_t& coalesced) {
  CatalogIndex& index = s.index;
  IndexSlot& added = index.Slots[index.RecordCount + 1];
  if (index.RecordCount > 0) {
    IndexSlot& last = index.Slots[index.RecordCount];
    if (last.Kind == kFreeRecordKind &&
        static_cast<std::uint32_t>(last.RecordLength) + added.RecordLength <= kMaxFreeRecord) {
      last.RecordLength = static_cast<std::uint16_t>(last.RecordLength + added.RecordLength);
      added = IndexSlot{};
      ++coalesced;
      // The stream reads on from its own position, so nothing needs restoring here.
      if (WriteFreeRecord(s, ui, last) != StoreOk) return false;
      return WriteRecordCount(s, ui, static_cast<std::uint16_t>(stored - coalesced)) == io::Ok;
    }
  }
  ++index.RecordCount;
  return true;
}

}  // namespace

bool ReadSummaryFields(const std::uint8_t* payload, std::size_t length, EntrySummary& summary) {
  ByteCursor cursor = ByteCursor::ForReading(payload, length);
  std::uint8_t category[2] = {};
  ShortString issue(60);
  UnpackBytes(cursor, category, 2);
  UnpackText(cursor, summary.Title);
  UnpackText(cursor, issue);
  UnpackText(cursor, summary.Keywords);
  if (cursor.failed) return false;
  summary.Category = static_cast<std::uint16_t>(category[0] | (category[1] << 8));
  // A stored issue number gives its number directly.
  summary.IssueNo =
      issue.Length() == 2 && issue[1] == IssueNumberCode ? issue[2] : IssueNumber(issue.View());
  return true;
}

EntrySummary* HeapSummaryAllocator::Allocate() {
  return new (std::nothrow) EntrySummary;
}
void HeapSummaryAllocator::Release(EntrySummary* summary) {
  delete summary;
}

CatalogSession::~CatalogSession() {
  ClearIndex(*this, true);
}

StoreResult LoadCatalog(CatalogSession& s, Ui& ui) {
  ClearCatalog(s, ui);
  IoResult opened = io::Ok;
  s.file = s.files.Open(CatalogFileName(s.path), OpenMode::ReadWrite, opened);
  if (!s.file) return StoreReadError;
  s.CatalogOpen = true;

  std::uint8_t count_bytes[2];
  std::uint64_t file_size = 0;
  if (s.file->Size(file_size) != io::Ok || s.file->Seek(kCatalogCountOffset) != io::Ok ||
      ReadWithRetry(ui, s.files, *s.file, count_bytes, sizeof count_bytes) != io::Ok) {
    ClearCatalog(s, ui);
    return StoreReadError;
  }
  const auto stored = static_cast<std::uint16_t>(count_bytes[0] | (count_bytes[1] << 8));
  std::uint16_t coalesced = 0;
  s.index.RecordCount = 0;

  std::string caption = "Loading \"";
  caption += s.path.Name.View();
  caption += s.path.Ext.View();
  caption += "\"...";
  OpenProgress(ui, 12, 20, stored, "file load", caption);

  RecordStream stream(s, ui, kCatalogFirstRecord, file_size);
  if (!stream.HasBuffer()) {
    ClearCatalog(s, ui);
    return StoreNoMemory;
  }

  for (int i = 1; i <= stored; ++i) {
    // A file of this system never holds more records than the index has slots.
    if (s.index.RecordCount >= kMaxRecords) {
      ClearCatalog(s, ui);
      return StoreDamaged;
    }
    IndexSlot& slot = s.index.Slots[s.index.RecordCount + 1];
    if (const StoreResult r = ReadNextRecord(s, stream, slot); r != StoreOk) {
      ClearCatalog(s, ui);
      return r;
    }
    if (StepProgress(ui, i)) {
      ClearCatalog(s, ui);
      return StoreCancelled;
    }
    if (slot.Kind == kEntryRecordKind) {
      ++s.index.RecordCount;
      ++s.index.EntryCount;
    } else if (!AcceptFreeRecord(s, ui, stored, coalesced)) {
      ClearCatalog(s, ui);
      return StoreWriteError;
    }
  }
  if (s.index.RecordCount + coalesced != stored) {
    ClearCatalog(s, ui);
    return StoreDamaged;
  }
  s.HeaderDirty = false;
  return StoreOk;
}

StoreResult CreateCatalog(CatalogSession& s, Ui& ui) {
  ClearCatalog(s, ui);
  IoResult created = io::Ok;
  // Exclusive: a file that appeared since the name was checked is never truncated.
  s.file = s.files.Create(CatalogFileName(s.path), CreateMode::Exclusive, created);
  if (!s.file) return StoreWriteError;
  s.CatalogOpen = true;
  if (WriteCatalogHeader(s, ui) != StoreOk || CommitCatalog(s, ui) != StoreOk) {
    ClearCatalog(s, ui);
    return StoreWriteError;
  }
  return StoreOk;
}

StoreResult WriteCatalogHeader(CatalogSession& s, Ui& ui) {
  if (!s.file) return StoreWriteError;
  s.HeaderDirty = true;
  const CatalogHeader header = BuildCatalogHeader(ProgramLine, s.path.Comment.View());
  bool ok = s.file->Seek(0) == io::Ok &&
            WriteWithRetry(ui, s.files, *s.file, header.data(), header.size()) == io::Ok;
  // The count is attempted even when the header failed.
  ok = WriteRecordCount(s, ui, s.index.RecordCount) == io::Ok && ok;
  return ok ? StoreOk : StoreWriteError;
}

StoreResult CommitCatalog(CatalogSession& s, Ui& ui) {
  if (!s.file) return StoreWriteError;
  if (WriteRecordCount(s, ui, s.index.RecordCount) != io::Ok) return StoreWriteError;
  // The host's equivalent of closing and reopening: everything written reaches the disk.
  if (s.file->Sync() != io::Ok) return StoreWriteError;
  s.HeaderDirty = false;
  return StoreOk;
}

void ClearCatalog(CatalogSession& s, Ui& ui) {
  if (s.CatalogOpen) {
    if (s.HeaderDirty) CommitCatalog(s, ui);
  }
  if (s.file) {
    s.file->Close();
    s.file.reset();
  }
  const int n = s.index.RecordCount;
  if (n > 50) {
    MessageBox(ui, "Clearing previous file from memory.", "", MessageKind::PleaseWait,
               ui.colors.Colors[12]);
  }
  FreeKeywordDictionary(s.keywords);
  ClearIndex(s, true);
  s.CatalogOpen = false;
  s.HeaderDirty = false;
  if (n > 50) MessageBox(ui, "", "", MessageKind::Close, 0);
}

void CloseCatalogAtExit(CatalogSession& s, Ui& ui) {
  if (!s.CatalogOpen) return;
  if (s.HeaderDirty) CommitCatalog(s, ui);
  if (s.file) {
    s.file->Close();
    s.file.reset();
  }
  s.CatalogOpen = false;
}

StoreResult WriteFreeRecord(CatalogSession& s, Ui& ui, const IndexSlot& slot) {
  if (!s.file || slot.RecordLength < kCatalogRecordHeaderSize) return StoreWriteError;
  std::uint8_t raw[kCatalogRecordHeaderSize];
  WriteRecordHeader(
      RecordHeader{static_cast<std::uint16_t>(slot.RecordLength - 3u), kFreeRecordKind}, raw);
  if (s.file->Seek(slot.FilePosition) != io::Ok ||
      WriteWithRetry(ui, s.files, *s.file, raw, sizeof raw) != io::Ok) {
    return StoreWriteError;
  }
  std::size_t left = slot.RecordLength - kCatalogRecordHeaderSize;
  while (left > 0) {
    const std::size_t piece = std::min(left, kZeroBlock);
    if (WriteWithRetry(ui, s.files, *s.file, kZeros, piece) != io::Ok) return StoreWriteError;
    left -= piece;
  }
  return StoreOk;
}

void ClearIndex(CatalogSession& s, bool release) {
  CatalogIndex& index = s.index;
  if (release) {
    // Every summary still held, above RecordCount too: a load that failed part-way may
    // leave one in the slot it was reading.
    for (int i = kMaxRecords; i >= 1; --i) {
      if (index.Slots[i].Summary != nullptr) s.summaries->Release(index.Slots[i].Summary);
    }
  }
  std::fill(std::begin(index.Slots), std::end(index.Slots), IndexSlot{});
  index.RecordCount = 0;
  index.EntryCount = 0;
}

int SlotOfSummary(const CatalogIndex& index, const EntrySummary* summary) {
  if (summary == nullptr) return 0;
  for (int i = 1; i <= index.RecordCount; ++i) {
    if (index.Slots[i].Summary == summary) return i;
  }
  return 0;
}

}  // namespace qlz

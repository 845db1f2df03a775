#include "catalog/catalog_index.h"

#include <algorithm>
#include <string>

#include "catalog/catalog_format.h"
#include "catalog/disk_retry.h"
#include "catalog/record_reader.h"
#include "entries/issue_number.h"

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
IoResult WriteRecordCount(CatalogSession& s, StoreEvents& events, std::uint16_t count) {
  std::uint8_t bytes[2];
  PutCount(bytes, count);
  if (const IoResult r = s.file->Seek(kCatalogCountOffset); r != io::Ok) return r;
  return WriteWithRetry(events, *s.file, bytes, sizeof bytes);
}

// The loader's result for a fault of the record reader: the stream cut short or
// unreadable is a read error, anything else damage.
StoreResult LoadResultOf(const RecordFault& fault) {
  switch (fault.kind) {
    case RecordDamage::ReadFailed:
    case RecordDamage::HeaderPastEnd:
    case RecordDamage::PayloadPastEnd:
      return StoreReadError;
    default:
      return StoreDamaged;
  }
}

// Reads the record at the reader's position into slot (its FilePosition set, the rest
// zero) and, for an entry, its summary and keywords; a free record is skipped unread.
StoreResult ReadNextRecord(CatalogSession& s, RecordReader& reader, IndexSlot& slot,
                           KeywordBuild& keywords) {
  slot = IndexSlot{};
  RecordInfo record;
  const bool header_ok = reader.NextHeader(record);
  slot.FilePosition = static_cast<std::uint32_t>(record.offset);
  if (!header_ok) return LoadResultOf(reader.Fault());
  slot.Kind = record.header.RecordKind;
  slot.RecordLength = static_cast<std::uint16_t>(record.Length());
  if (record.header.RecordKind == kEntryRecordKind) {
    if (s.largest_free_block && s.largest_free_block() <= kLoadReserve) return StoreNoMemory;
    // The whole payload must decode, though only its first items are kept here.
    if (!reader.ReadBody(record)) return LoadResultOf(reader.Fault());
    EntrySummary* summary = s.summaries->Allocate();
    if (summary == nullptr) return StoreNoMemory;
    slot.Summary = summary;
    if (!ReadSummaryFields(record.payload, record.header.PayloadLength, *summary)) {
      return StoreDamaged;
    }
    if (!keywords.AddList(summary->Keywords.View())) return StoreNoMemory;
    return StoreOk;
  }
  // A free record running past the end must never be joined with and zero-filled
  // beyond the end of the file.
  if (!reader.ReadBody(record)) return LoadResultOf(reader.Fault());
  return StoreOk;
}

// Takes in the free record just read into slot RecordCount + 1: joined on disk with a free
// predecessor while the two stay within 32768 bytes, else kept as a slot of its own.
bool AcceptFreeRecord(CatalogSession& s, StoreEvents& events, std::uint16_t stored,
                      std::uint16_t& coalesced) {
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
      if (WriteFreeRecord(s, events, last) != StoreOk) return false;
      return WriteRecordCount(s, events, static_cast<std::uint16_t>(stored - coalesced)) == io::Ok;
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

StoreResult LoadCatalog(CatalogSession& s, StoreEvents& events) {
  ClearCatalog(s, events);
  IoResult opened = io::Ok;
  s.file = s.files.Open(CatalogFileName(s.path), OpenMode::ReadWrite, opened);
  if (!s.file) return StoreReadError;
  s.CatalogOpen = true;

  std::uint8_t count_bytes[2];
  std::uint64_t file_size = 0;
  if (s.file->Size(file_size) != io::Ok || s.file->Seek(kCatalogCountOffset) != io::Ok ||
      ReadWithRetry(events, *s.file, count_bytes, sizeof count_bytes) != io::Ok) {
    ClearCatalog(s, events);
    return StoreReadError;
  }
  const auto stored = static_cast<std::uint16_t>(count_bytes[0] | (count_bytes[1] << 8));
  std::uint16_t coalesced = 0;
  s.index.RecordCount = 0;

  std::string caption = "Loading \"";
  caption += s.path.Name.View();
  caption += s.path.Ext.View();
  caption += "\"...";
  events.StartProgress(stored, "file load", caption);
  // The keywords are counted as the records come and linked into the dictionary once, at
  // the end; a load that fails leaves none of them.
  KeywordBuild keywords(s.keywords);
  // Every way out after this point ends the count first.
  const auto finish = [&](StoreResult r) {
    events.EndProgress();
    if (r == StoreOk) {
      keywords.Finish();
    } else {
      keywords.Abandon();
      ClearCatalog(s, events);
    }
    return r;
  };

  RetryingFileSource source(*s.file, events);
  RecordReader reader(source, kCatalogFirstRecord, file_size);
  if (!reader.HasBuffer()) return finish(StoreNoMemory);

  for (int i = 1; i <= stored; ++i) {
    // A file of this system never holds more records than the index has slots.
    if (s.index.RecordCount >= kMaxRecords) return finish(StoreDamaged);
    IndexSlot& slot = s.index.Slots[s.index.RecordCount + 1];
    if (const StoreResult r = ReadNextRecord(s, reader, slot, keywords); r != StoreOk)
      return finish(r);
    if (events.StepProgress(i)) return finish(StoreCancelled);
    if (slot.Kind == kEntryRecordKind) {
      ++s.index.RecordCount;
      ++s.index.EntryCount;
    } else if (!AcceptFreeRecord(s, events, stored, coalesced)) {
      return finish(StoreWriteError);
    }
  }
  if (s.index.RecordCount + coalesced != stored) return finish(StoreDamaged);
  s.HeaderDirty = false;
  return finish(StoreOk);
}

StoreResult CreateCatalog(CatalogSession& s, StoreEvents& events) {
  ClearCatalog(s, events);
  IoResult created = io::Ok;
  // Exclusive: a file that appeared since the name was checked is never truncated.
  s.file = s.files.Create(CatalogFileName(s.path), CreateMode::Exclusive, created);
  if (!s.file) return StoreWriteError;
  s.CatalogOpen = true;
  if (WriteCatalogHeader(s, events) != StoreOk || CommitCatalog(s, events) != StoreOk) {
    ClearCatalog(s, events);
    return StoreWriteError;
  }
  return StoreOk;
}

StoreResult WriteCatalogHeader(CatalogSession& s, StoreEvents& events) {
  if (!s.file) return StoreWriteError;
  s.HeaderDirty = true;
  const CatalogHeader header = BuildCatalogHeader(ProgramLine, s.path.Comment.View());
  bool ok = s.file->Seek(0) == io::Ok &&
            WriteWithRetry(events, *s.file, header.data(), header.size()) == io::Ok;
  // The count is attempted even when the header failed.
  ok = WriteRecordCount(s, events, s.index.RecordCount) == io::Ok && ok;
  return ok ? StoreOk : StoreWriteError;
}

StoreResult CommitCatalog(CatalogSession& s, StoreEvents& events) {
  if (!s.file) return StoreWriteError;
  if (WriteRecordCount(s, events, s.index.RecordCount) != io::Ok) return StoreWriteError;
  // The host's equivalent of closing and reopening: everything written reaches the disk.
  if (s.file->Sync() != io::Ok) return StoreWriteError;
  s.HeaderDirty = false;
  return StoreOk;
}

void ClearCatalog(CatalogSession& s, StoreEvents& events) {
  if (s.CatalogOpen) {
    if (s.HeaderDirty) CommitCatalog(s, events);
  }
  if (s.file) {
    s.file->Close();
    s.file.reset();
  }
  const int n = s.index.RecordCount;
  if (n > 50) {
    events.OpenBusy("Clearing previous file from memory.");
  }
  FreeKeywordDictionary(s.keywords);
  ClearIndex(s, true);
  s.CatalogOpen = false;
  s.HeaderDirty = false;
  if (n > 50) events.CloseBusy();
}

void CloseCatalogAtExit(CatalogSession& s, StoreEvents& events) {
  if (!s.CatalogOpen) return;
  if (s.HeaderDirty) CommitCatalog(s, events);
  if (s.file) {
    s.file->Close();
    s.file.reset();
  }
  s.CatalogOpen = false;
}

StoreResult WriteFreeRecord(CatalogSession& s, StoreEvents& events, const IndexSlot& slot) {
  if (!s.file || slot.RecordLength < kCatalogRecordHeaderSize) return StoreWriteError;
  std::uint8_t raw[kCatalogRecordHeaderSize];
  WriteRecordHeader(
      RecordHeader{static_cast<std::uint16_t>(slot.RecordLength - 3u), kFreeRecordKind}, raw);
  if (s.file->Seek(slot.FilePosition) != io::Ok ||
      WriteWithRetry(events, *s.file, raw, sizeof raw) != io::Ok) {
    return StoreWriteError;
  }
  std::size_t left = slot.RecordLength - kCatalogRecordHeaderSize;
  while (left > 0) {
    const std::size_t piece = std::min(left, kZeroBlock);
    if (WriteWithRetry(events, *s.file, kZeros, piece) != io::Ok) return StoreWriteError;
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

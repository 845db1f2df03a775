/*
 * Reads a catalog file into a byte vector and goes over its records in one of two ways. The strict
 * way takes as many records as the stored count says and stops at the first fault. The tolerant
 * way ignores that count, hands damage to a visitor and looks for the next believable record until
 * the bytes end. The check builds on the tolerant walk: it turns the items into text lines and
 * then compares the number of records met with the stored count. The header's length must be
 * tested first, since the stored count is read without a test of its own.
 */
#include "qlzcat/catalog_walk.h"

#include <algorithm>
#include <memory>

#include "catalog/catalog_format.h"
#include "catalog/catalog_session.h"
#include "catalog/rollback_journal.h"

namespace qlz {

namespace {

// Sets next only when it returns true. The end of the record is worked out in 64 bits and compared
// with the file size before the payload is touched, so a huge length made of stray bytes is
// refused, not followed.
bool PlausibleHeaderOnly(const std::vector<std::uint8_t>& bytes, std::uint64_t at,
                         std::uint64_t& next) {
  if (at + kCatalogRecordHeaderSize > bytes.size()) return false;
  const RecordHeader h = ReadRecordHeader(bytes.data() + at);
  const std::uint64_t end = at + kCatalogRecordHeaderSize + h.PayloadLength;
  if (end > bytes.size()) return false;
  const std::uint8_t* payload = bytes.data() + at + kCatalogRecordHeaderSize;
  if (h.RecordKind == kEntryRecordKind) {
    if (h.PayloadLength > kMaxEntryPayload) return false;
    if (CheckEntryEncoding(payload, h.PayloadLength) != RecordDamage::None) return false;
  } else if (h.RecordKind == kFreeRecordKind) {
    if (h.PayloadLength + kCatalogRecordHeaderSize > kMaxFreeRecord) return false;
    if (std::any_of(payload, payload + h.PayloadLength, [](std::uint8_t b) { return b != 0; }))
      return false;
  } else {
    return false;
  }
  next = end;
  return true;
}

// A record that would read well here, and is followed by the end or another one.
bool Plausible(const std::vector<std::uint8_t>& bytes, std::uint64_t at) {
  // One good-looking header can turn up by chance in the middle of other data, so a second must
  // stand right behind it. What follows that second record is not looked at, which keeps the test
  // to two records per offset.
  std::uint64_t next = 0;
  if (!PlausibleHeaderOnly(bytes, at, next)) return false;
  std::uint64_t after = 0;
  return next == bytes.size() || PlausibleHeaderOnly(bytes, next, after);
}

}  // namespace

bool ReadWholeFile(FileSystem& files, const std::string& path, std::vector<std::uint8_t>& bytes,
                   IoResult& result) {
  std::unique_ptr<File> file = files.Open(path, OpenMode::Read, result);
  if (!file) return false;
  std::uint64_t size = 0;
  result = file->Size(size);
  if (result == io::Ok) {
    bytes.assign(static_cast<std::size_t>(size), 0);
    result = size == 0 ? io::Ok : file->Read(bytes.data(), bytes.size());
  }
  // The file is closed after a failed read too, but the first error is the one kept: a failed
  // close shows only when all before it went well.
  const IoResult closed = file->Close();
  if (result == io::Ok) result = closed;
  return result == io::Ok;
}

JournalFinding ApplyJournalInMemory(FileSystem& files, const std::string& path,
                                    std::vector<std::uint8_t>& bytes) {
  std::vector<std::uint8_t> restored;
  JournalFinding finding;
  if (ReadCatalogRestored(files, path, restored, finding) != io::Ok) return JournalFinding{};
  if (finding.state == JournalState::Hot) bytes = std::move(restored);
  return finding;
}

bool ReadHeaderLines(const std::vector<std::uint8_t>& bytes, std::string& comment) {
  std::string_view third;
  if (!ParseCatalogHeader(
          std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), third))
    return false;
  comment = third;
  return true;
}

int StoredCount(const std::vector<std::uint8_t>& bytes) {
  // Low byte first: the bytes 2C 01 give 44 + 256 = 300. Neither index is checked here.
  return bytes[kCatalogCountOffset] | (bytes[kCatalogCountOffset + 1] << 8);
}

bool ReadStoredRecords(RecordReader& reader, int stored_count, RecordTally& tally,
                       const std::function<bool(const RecordInfo&)>& entry, RecordFault& fault) {
  tally = RecordTally{};
  tally.stored_count = stored_count;
  fault = RecordFault{};
  for (int i = 1; i <= stored_count; ++i) {
    RecordInfo record;
    // Tested inside the loop and not up front, so that the records within the limit are read and
    // handed on first and the fault names the position and number of the first one too many.
    if (i > kMaxRecords) {
      record.offset = reader.Position();
      record.number = i;
      reader.SetFault(RecordDamage::TooManyRecords, record);
      fault = reader.Fault();
      return false;
    }
    if (!reader.NextHeader(record) || !reader.ReadBody(record)) {
      fault = reader.Fault();
      return false;
    }
    if (record.payload == nullptr) {
      ++tally.free_records;
      tally.free_bytes += record.Length();
      continue;
    }
    if (!entry(record)) {
      reader.SetFault(RecordDamage::EncodingCut, record);
      fault = reader.Fault();
      return false;
    }
    ++tally.entries;
    tally.entry_bytes += record.Length();
  }
  return true;
}

bool ReadCatalogContents(const std::vector<std::uint8_t>& bytes, CatalogContents& contents,
                         RecordFault& fault) {
  contents = CatalogContents{};
  fault = RecordFault{};
  if (bytes.size() < kCatalogFirstRecord) {
    fault = RecordFault{RecordDamage::HeaderPastEnd, 0, 1, io::Ok};
    return false;
  }
  RecordReader reader(bytes.data(), bytes.size(), kCatalogFirstRecord);
  RecordTally tally;
  const bool read = ReadStoredRecords(
      reader, StoredCount(bytes), tally,
      [&](const RecordInfo& record) {
        // Decoded straight into its place in the vector; a failed decode takes that place away
        // again. The figures copied below are set even after a fault and then cover the records
        // before it.
        EntryRecord& entry = contents.entries.emplace_back();
        if (DecodeEntry(record.payload, record.header.PayloadLength, entry) == StoreOk) return true;
        contents.entries.pop_back();
        return false;
      },
      fault);
  contents.stored_count = tally.stored_count;
  contents.free_records = tally.free_records;
  contents.entry_bytes = tally.entry_bytes;
  contents.free_bytes = tally.free_bytes;
  return read;
}

WalkSummary WalkRecords(const std::vector<std::uint8_t>& bytes,
                        const std::function<void(const WalkItem&)>& visit) {
  WalkSummary summary;
  std::uint64_t pos = kCatalogFirstRecord;
  while (pos < bytes.size()) {
    // A reader of its own from here, so that its record numbers are ours after a resume.
    RecordReader reader(bytes.data(), bytes.size(), pos);
    RecordInfo record;
    const int number = ++summary.records;
    const bool header_ok = reader.NextHeader(record);
    const bool ok = header_ok && reader.ReadBody(record);
    EntryRecord entry;
    if (ok && record.payload != nullptr &&
        DecodeEntry(record.payload, record.header.PayloadLength, entry) != StoreOk) {
      reader.SetFault(RecordDamage::EncodingCut, record);
    }
    if (ok && reader.Fault().kind == RecordDamage::None) {
      WalkItem item;
      item.record = number;
      item.offset = record.offset;
      item.length = record.Length();
      if (record.payload != nullptr) {
        item.kind = WalkItem::Kind::Entry;
        item.entry = &entry;
        ++summary.entries;
      } else {
        item.kind = WalkItem::Kind::Free;
        ++summary.free_records;
      }
      visit(item);
      pos = reader.Position();
      continue;
    }
    WalkItem damage;
    damage.kind = WalkItem::Kind::Damage;
    damage.record = number;
    damage.offset = record.offset;
    damage.fault = reader.Fault();
    // The reader was made anew at pos and cannot know how many records came before, so the walk's
    // own number is put in.
    damage.fault.record = number;
    ++summary.damaged;
    visit(damage);
    const RecordDamage kind = damage.fault.kind;
    if (header_ok && (kind == RecordDamage::TextTooLong || kind == RecordDamage::EncodingCut)) {
      // The header is sound and its length inside the file: the next record follows it.
      pos = record.offset + record.Length();
      continue;
    }
    // Begins one byte on, so that the damaged record is not taken up again. The bytes jumped over
    // count as part of that one record: when record 4 is damaged and reading resumes further on,
    // the next is record 5, however many were lost between.
    std::uint64_t at = record.offset + 1;
    while (at < bytes.size() && !Plausible(bytes, at)) ++at;
    if (at >= bytes.size()) {
      pos = bytes.size();
      break;
    }
    WalkItem resumed;
    resumed.kind = WalkItem::Kind::Resumed;
    resumed.record = number + 1;
    resumed.offset = at;
    visit(resumed);
    pos = at;
  }
  summary.end = pos;
  return summary;
}

std::string CheckFindings::FirstProblem() const {
  for (const CheckFinding& line : lines) {
    if (line.problem) return line.text;
  }
  return {};
}

CheckFindings CheckCatalogBytes(const std::vector<std::uint8_t>& bytes) {
  CheckFindings found;
  const auto problem = [&](const std::string& text) {
    found.lines.push_back({text, true});
    ++found.problems;
  };
  std::string comment;
  if (!ReadHeaderLines(bytes, comment)) problem("offset 0: the header's lines are not a catalog's");
  const int stored = StoredCount(bytes);
  if (stored > kMaxRecords)
    problem("offset 118: record count " + std::to_string(stored) + " above 2500");
  std::vector<std::uint64_t> offsets;
  // Entry, Free and Damage items each leave one offset, so offsets[n] belongs to record n + 1. A
  // Resumed item must not add one, or the lookup after the walk would slip.
  found.walk = WalkRecords(bytes, [&](const WalkItem& item) {
    switch (item.kind) {
      case WalkItem::Kind::Entry:
      case WalkItem::Kind::Free:
        offsets.push_back(item.offset);
        break;
      case WalkItem::Kind::Damage:
        offsets.push_back(item.offset);
        problem(DescribeRecordFault(item.fault));
        break;
      case WalkItem::Kind::Resumed:
        found.lines.push_back({"reading resumed at offset " + std::to_string(item.offset) +
                                   " (record " + std::to_string(item.record) + ")",
                               false});
        break;
    }
  });
  const WalkSummary& walk = found.walk;
  // With a count of 5 and 3 records walked, the fault is put on record 4, at the offset where the
  // walk ended.
  if (walk.records < stored) {
    RecordFault cut{RecordDamage::HeaderPastEnd, walk.end, walk.records + 1, io::Ok};
    problem(DescribeRecordFault(cut) + " (the count says " + std::to_string(stored) +
            ", the file holds " + std::to_string(walk.records) + ")");
  } else if (walk.records > stored) {
    // With a count of 3 and 5 records walked, offsets[3] is where record 4 begins, the first one
    // the count leaves out. The index is in range because records exceeds stored in this branch.
    const RecordFault more{RecordDamage::CountMismatch, offsets[static_cast<std::size_t>(stored)],
                           stored + 1, io::Ok};
    problem(DescribeRecordFault(more) + " (the count says " + std::to_string(stored) +
            ", the file holds " + std::to_string(walk.records) + ")");
  }
  return found;
}

}  // namespace qlz

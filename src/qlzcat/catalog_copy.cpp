#include "qlzcat/catalog_copy.h"

#include "catalog/catalog_format.h"
#include "catalog/catalog_index.h"
#include "catalog/record_reader.h"
#include "catalog/restored_file.h"
#include "qlzcat/catalog_walk.h"
#include "qlzcat/messages.h"

namespace qlz {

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
  if (stored > kMaxRecords) {
    problem = "its record count " + std::to_string(stored) + " is above 2500" +
              std::string(kCheckListsAllText);
    return false;
  }
  CatalogIndex& index = session_.index;
  RecordReader reader(bytes_.data(), bytes_.size(), kCatalogFirstRecord);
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
    index.RecordCount = static_cast<std::uint16_t>(i);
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
  session_.file =
      std::make_unique<ReadOnlyCatalogFile>(std::span<const std::uint8_t>(bytes_), path);
  session_.CatalogOpen = true;
  return true;
}

}  // namespace qlz

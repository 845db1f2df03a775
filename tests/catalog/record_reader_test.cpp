#include "catalog/record_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "store_rig.h"

namespace qlz {
namespace {

using testing::CatalogBytes;
using testing::EntryBytes;
using testing::FreeRecord;
using testing::HeaderBytes;
using testing::SizedEntry;

const std::uint8_t* Bytes(const std::string& s) {
  return reinterpret_cast<const std::uint8_t*>(s.data());
}

// Walks every record with ReadBody; the fault of the first that fails.
RecordFault Walk(RecordReader& reader, int& records) {
  records = 0;
  while (!reader.AtEnd()) {
    RecordInfo record;
    if (!reader.NextHeader(record) || !reader.ReadBody(record)) return reader.Fault();
    ++records;
  }
  return reader.Fault();
}

// The bytes of a file as a source, counting the transfers; one may fail.
class StringSource : public RecordSource {
 public:
  explicit StringSource(std::string bytes) : bytes_(std::move(bytes)) {}
  IoResult ReadAt(std::uint64_t position, void* buffer, std::size_t count) override {
    ++reads;
    if (reads == failing_read) return io::ReadFault;
    if (position + count > bytes_.size()) return io::ReadPastEnd;
    std::memcpy(buffer, bytes_.data() + position, count);
    return io::Ok;
  }
  int reads = 0;
  int failing_read = 0;

 private:
  std::string bytes_;
};

TEST(RecordReaderTest, SaysWhereAndWhyTheStreamIsDamaged) {
  const std::string a = EntryBytes(SizedEntry(40, "A"));  // 40 bytes at offset 120
  std::string long_text = EntryBytes(SizedEntry(40, "B"));
  long_text[3 + 2] = 61;  // the title's length byte
  struct Case {
    const char* what;
    std::string records;
    RecordDamage kind;
    int record;
    std::uint64_t offset;
  };
  const Case cases[] = {
      {"whole", a + FreeRecord(30) + a, RecordDamage::None, 0, 0},
      {"free of 32768", a + FreeRecord(32768) + a, RecordDamage::None, 0, 0},
      {"kind 3", a + HeaderBytes(4, 3) + "xxxx", RecordDamage::BadKind, 2, 160},
      {"entry of 740", a + HeaderBytes(740, kEntryRecordKind) + std::string(740, '\0'),
       RecordDamage::EntryTooLong, 2, 160},
      {"free of 32769", HeaderBytes(32766, kFreeRecordKind) + std::string(32766, '\0'),
       RecordDamage::FreeTooLong, 1, 120},
      {"header cut", a + "\x05", RecordDamage::HeaderPastEnd, 2, 160},
      {"payload cut", a + a.substr(0, 20), RecordDamage::PayloadPastEnd, 2, 160},
      {"free cut", FreeRecord(30).substr(0, 10), RecordDamage::PayloadPastEnd, 1, 120},
      {"text of 61", a + long_text, RecordDamage::TextTooLong, 2, 160},
      {"encoding cut", HeaderBytes(5, kEntryRecordKind) + std::string(5, '\0'),
       RecordDamage::EncodingCut, 1, 120},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = CatalogBytes(3, c.records);
    // The buffer and the file walk alike.
    RecordReader from_buffer(Bytes(file), file.size(), kCatalogFirstRecord);
    StringSource source(file);
    RecordReader from_file(source, kCatalogFirstRecord, file.size());
    for (RecordReader* reader : {&from_buffer, &from_file}) {
      int records = 0;
      const RecordFault fault = Walk(*reader, records);
      EXPECT_EQ(fault.kind, c.kind);
      if (c.kind != RecordDamage::None) {
        EXPECT_EQ(fault.record, c.record);
        EXPECT_EQ(fault.offset, c.offset);
        EXPECT_EQ(records, c.record - 1);
      }
    }
  }
  RecordFault fault{RecordDamage::EntryTooLong, 245, 3, io::Ok};
  EXPECT_EQ(DescribeRecordFault(fault),
            "record 3 at offset 245: entry payload longer than 739 bytes");
}

// The file is read ahead in blocks of 64 KB: a full catalog takes a few dozen transfers,
// and a failed one is reported with its number.
TEST(RecordReaderTest, ReadsAheadInBlocks) {
  std::string records;
  for (int i = 0; i < 300; ++i) records += EntryBytes(SizedEntry(700, "E"));
  const std::string file = CatalogBytes(300, records);
  StringSource source(file);
  RecordReader reader(source, kCatalogFirstRecord, file.size());
  int count = 0;
  EXPECT_EQ(Walk(reader, count).kind, RecordDamage::None);
  EXPECT_EQ(count, 300);
  // One transfer per block, and one more at most for each record straddling a block's end.
  const auto blocks =
      static_cast<int>((file.size() - 120 + RecordReader::kBlock - 1) / RecordReader::kBlock);
  EXPECT_GE(source.reads, blocks);
  EXPECT_LE(source.reads, blocks + 1);
  EXPECT_GE(blocks, 2);

  StringSource failing(file);
  failing.failing_read = 2;
  RecordReader broken(failing, kCatalogFirstRecord, file.size());
  const RecordFault fault = Walk(broken, count);
  EXPECT_EQ(fault.kind, RecordDamage::ReadFailed);
  EXPECT_EQ(fault.io, io::ReadFault);
  EXPECT_GT(fault.offset, 120u + RecordReader::kBlock - 700);
}

}  // namespace
}  // namespace qlz

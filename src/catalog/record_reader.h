// The one walk over the record stream of a catalog file: record headers checked for their
// kind and length, entry payloads for a whole encoding, positions against the end of the
// data. It reads from a buffer holding the file, or from a source (the file) in blocks of
// 64 KB, and says precisely where and why the stream is damaged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "catalog/aligned_block.h"
#include "catalog/catalog_format.h"
#include "platform/file_system.h"

namespace qlz {

// Reads the bytes of a catalog file for a RecordReader.
class RecordSource {
 public:
  virtual ~RecordSource() = default;
  // Exactly count bytes at position into buffer: io::Ok or the failure's number.
  virtual IoResult ReadAt(std::uint64_t position, void* buffer, std::size_t count) = 0;
};

enum class RecordDamage : std::uint8_t {
  None,
  ReadFailed,        // the source reported an error (Fault().io holds it)
  HeaderPastEnd,     // the record header runs past the end of the data
  PositionTooLarge,  // the record starts beyond what a 32-bit position can hold
  BadKind,           // neither an entry nor a free record
  EntryTooLong,      // an entry payload longer than 739 bytes
  FreeTooLong,       // a free record longer than 32768 bytes
  PayloadPastEnd,    // the payload runs past the end of the data
  TextTooLong,       // an entry text longer than 60 characters
  EncodingCut,       // the payload ends inside the entry's encoding
  TooManyRecords,    // a record count above 2500
  CountMismatch,     // the stream does not end where the records say
};

// Where the walk stopped and why: the offset of the record's header, its number in the
// stream (from 1) and, for ReadFailed, the source's result.
struct RecordFault {
  RecordDamage kind = RecordDamage::None;
  std::uint64_t offset = 0;
  int record = 0;
  IoResult io = io::Ok;
};

// One record as read: where it starts, its number and header, and for an entry read with
// ReadBody its payload (valid until the next call on the reader).
struct RecordInfo {
  std::uint64_t offset = 0;
  int number = 0;
  RecordHeader header;
  const std::uint8_t* payload = nullptr;
  std::uint32_t Length() const { return header.PayloadLength + 3u; }
};

// What is wrong with an entry payload's encoding: None, TextTooLong or EncodingCut.
RecordDamage CheckEntryEncoding(const std::uint8_t* payload, std::size_t length);

// A short English description of a fault: "record 3 at offset 245: entry payload longer
// than 739 bytes".
std::string DescribeRecordFault(const RecordFault& fault);

class RecordReader {
 public:
  static constexpr std::size_t kBlock = 64 * 1024;

  // The records of data[start, size): data holds the file from offset 0.
  RecordReader(const std::uint8_t* data, std::size_t size, std::uint64_t start);
  // The records of the source from start up to end, read ahead in blocks.
  RecordReader(RecordSource& source, std::uint64_t start, std::uint64_t end);

  // False when the read-ahead block could not be had (no memory).
  bool HasBuffer() const { return data_ != nullptr || block_ != nullptr; }
  std::uint64_t Position() const { return position_; }
  bool AtEnd() const { return position_ >= end_; }
  const RecordFault& Fault() const { return fault_; }

  // Reads the next record's header and checks its position, kind and length. False with
  // Fault() set.
  bool NextHeader(RecordInfo& record);
  // After NextHeader: an entry's payload is read (record.payload) and its encoding
  // checked; a free record is passed over unread.
  bool ReadBody(RecordInfo& record);
  // After NextHeader of an entry: its payload is read (record.payload) but its encoding
  // left to the caller, who checks it as CheckEntryEncoding does. readable is the number
  // of bytes that can be read from the payload on (its length at least).
  bool TakeBody(RecordInfo& record, std::size_t& readable);
  // After NextHeader: the payload is passed over unread, whatever the kind.
  bool SkipBody(const RecordInfo& record);

  // Records a fault found by the caller (a count above 2500, a count that does not fit).
  void SetFault(RecordDamage kind, const RecordInfo& record);

 private:
  const std::uint8_t* Take(std::size_t n, const RecordInfo& record, RecordDamage past_end);
  bool Skip(std::uint64_t n, const RecordInfo& record);
  bool Fail(RecordDamage kind, const RecordInfo& record, IoResult io = io::Ok);

  const std::uint8_t* data_ = nullptr;  // the whole buffer, or null when reading a source
  RecordSource* source_ = nullptr;
  AlignedBlock block_;
  std::uint64_t block_start_ = 0;
  std::size_t block_length_ = 0;
  std::uint64_t position_;
  std::uint64_t end_;
  int number_ = 0;
  RecordFault fault_;
};

}  // namespace qlz

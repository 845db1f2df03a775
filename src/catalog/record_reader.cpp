/*
 * Walks a record stream as a cursor: NextHeader reads and checks a header, then one of ReadBody,
 * TakeBody or SkipBody moves past the payload, so that the cursor stands on the next header. Bytes
 * come through Take, which points into the caller's buffer or into a read-ahead block. A failed
 * step fills fault_ with the record it concerns and returns false or null.
 */
#include "catalog/record_reader.h"

#include <algorithm>
#include <new>

#include "entries/entry_record.h"

namespace qlz {

RecordDamage CheckEntryEncoding(const std::uint8_t* payload, std::size_t length) {
  std::size_t at = 2;
  for (int field = 0; field < kFieldCount; ++field) {
    // Tested before the length byte is read. A text running past the end leaves at beyond length,
    // which the next round or the final return reports as EncodingCut.
    if (at >= length) return RecordDamage::EncodingCut;
    if (payload[at] > kFieldCapacity) return RecordDamage::TextTooLong;
    at += 1u + payload[at];
  }
  // Bytes after the flags byte are accepted, since an entry rewritten in place leaves zero slack
  // there.
  return at < length ? RecordDamage::None : RecordDamage::EncodingCut;  // the flags byte
}

std::string DescribeRecordFault(const RecordFault& fault) {
  const char* what = "no fault";
  switch (fault.kind) {
    case RecordDamage::None:
      break;
    case RecordDamage::ReadFailed:
      what = "read error";
      break;
    case RecordDamage::HeaderPastEnd:
      what = "record header past the end of the file";
      break;
    case RecordDamage::PositionTooLarge:
      what = "record position beyond 32 bits";
      break;
    case RecordDamage::BadKind:
      what = "unknown record kind";
      break;
    case RecordDamage::EntryTooLong:
      what = "entry payload longer than 739 bytes";
      break;
    case RecordDamage::FreeTooLong:
      what = "free record longer than 32768 bytes";
      break;
    case RecordDamage::PayloadPastEnd:
      what = "record length past the end of the file";
      break;
    case RecordDamage::TextTooLong:
      what = "entry text longer than 60 characters";
      break;
    case RecordDamage::EncodingCut:
      what = "payload ends inside the entry";
      break;
    case RecordDamage::TooManyRecords:
      what = "record count above 2500";
      break;
    case RecordDamage::CountMismatch:
      what = "records do not end where the count says";
      break;
  }
  std::string text = "record ";
  text += std::to_string(fault.record);
  text += " at offset ";
  text += std::to_string(fault.offset);
  text += ": ";
  text += what;
  if (fault.kind == RecordDamage::ReadFailed) {
    text += ' ';
    text += std::to_string(fault.io);
  }
  return text;
}

RecordReader::RecordReader(const std::uint8_t* data, std::size_t size, std::uint64_t start)
    : data_(data), position_(start), end_(size) {}

// The block may be null when memory is short, so HasBuffer has to be asked before the first read.
RecordReader::RecordReader(RecordSource& source, std::uint64_t start, std::uint64_t end)
    : source_(&source), block_(NewAlignedBlock(kBlock)), position_(start), end_(end) {}

// Returns false so that a check can fail and return in one statement. The offset kept is that of
// the record's header, not the place the cursor had reached.
bool RecordReader::Fail(RecordDamage kind, const RecordInfo& record, IoResult io) {
  fault_ = RecordFault{kind, record.offset, record.number, io};
  return false;
}

void RecordReader::SetFault(RecordDamage kind, const RecordInfo& record) {
  Fail(kind, record);
}

const std::uint8_t* RecordReader::Take(std::size_t n, const RecordInfo& record,
                                       RecordDamage past_end) {
  if (position_ + n > end_) {
    Fail(past_end, record);
    return nullptr;
  }
  if (data_ != nullptr) {
    const std::uint8_t* at = data_ + position_;
    position_ += n;
    return at;
  }
  // A request not wholly inside the block reloads it from the cursor, so a record straddling the
  // end is never pieced together. With a block covering 0 to 65536, 100 bytes wanted at 65500 load
  // a new block starting at 65500. This needs n to be no more than kBlock, and it ends the life of
  // pointers given out earlier.
  if (position_ < block_start_ || position_ + n > block_start_ + block_length_) {
    // Each block is one transfer, so a load takes a few dozen reads instead of two per
    // record; a retried failure repeats the whole block.
    const auto length = static_cast<std::size_t>(std::min<std::uint64_t>(kBlock, end_ - position_));
    // Emptied first, because a failed read may leave the buffer partly overwritten and the old
    // range must not be served from it.
    block_length_ = 0;
    if (const IoResult r = source_->ReadAt(position_, block_.get(), length); r != io::Ok) {
      Fail(RecordDamage::ReadFailed, record, r);
      return nullptr;
    }
    block_start_ = position_;
    block_length_ = length;
  }
  const std::uint8_t* at = block_.get() + (position_ - block_start_);
  position_ += n;
  return at;
}

bool RecordReader::Skip(std::uint64_t n, const RecordInfo& record) {
  if (position_ + n > end_) return Fail(RecordDamage::PayloadPastEnd, record);
  position_ += n;
  return true;
}

bool RecordReader::NextHeader(RecordInfo& record) {
  record = RecordInfo{};
  record.offset = position_;
  // Numbered before the checks, so that a fault found in this header names this record.
  record.number = ++number_;
  // Positions are 32-bit; no catalog of 2500 records reaches that far.
  if (position_ > UINT32_MAX - 65538u) return Fail(RecordDamage::PositionTooLarge, record);
  const std::uint8_t* raw = Take(kCatalogRecordHeaderSize, record, RecordDamage::HeaderPastEnd);
  if (raw == nullptr) return false;
  record.header = ReadRecordHeader(raw);
  if (record.header.RecordKind == kEntryRecordKind) {
    if (record.header.PayloadLength > kMaxEntryPayload) {
      return Fail(RecordDamage::EntryTooLong, record);
    }
    return true;
  }
  if (record.header.RecordKind == kFreeRecordKind) {
    // This limit covers the 3 header bytes too, unlike the entry limit: a payload of 32765 makes
    // 32768 and passes, 32766 does not.
    if (record.Length() > kMaxFreeRecord) return Fail(RecordDamage::FreeTooLong, record);
    return true;
  }
  return Fail(RecordDamage::BadKind, record);
}

bool RecordReader::ReadBody(RecordInfo& record) {
  if (record.header.RecordKind != kEntryRecordKind) return SkipBody(record);
  const std::uint8_t* payload =
      Take(record.header.PayloadLength, record, RecordDamage::PayloadPastEnd);
  if (payload == nullptr) return false;
  if (const RecordDamage d = CheckEntryEncoding(payload, record.header.PayloadLength);
      d != RecordDamage::None) {
    return Fail(d, record);
  }
  record.payload = payload;
  return true;
}

bool RecordReader::TakeBody(RecordInfo& record, std::size_t& readable) {
  const std::uint8_t* payload =
      Take(record.header.PayloadLength, record, RecordDamage::PayloadPastEnd);
  if (payload == nullptr) return false;
  record.payload = payload;
  // Up to the end of the data, or of the block that holds it.
  const std::uint64_t position = position_ - record.header.PayloadLength;
  // Take has already moved the cursor past the payload, hence the subtraction above. For a
  // 100-byte payload at 65000 in a block ending at 65536, readable is 536; the bytes beyond the
  // first 100 belong to later records.
  readable = static_cast<std::size_t>(data_ != nullptr ? end_ - position
                                                       : block_start_ + block_length_ - position);
  return true;
}

bool RecordReader::SkipBody(const RecordInfo& record) {
  return Skip(record.header.PayloadLength, record);
}

}  // namespace qlz

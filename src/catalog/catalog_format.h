// The catalog file byte for byte: the 118-byte text header, the record count, the 3-byte
// record headers, and the encoding of an EntryRecord into an entry record's payload.
// Numbers are little-endian; texts are CP437 bytes stored as they are.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "catalog/store_result.h"
#include "entries/entry_record.h"
#include "text/short_string.h"

namespace qlz {

// First and second line of every catalog header; the file chooser compares both exactly.
inline constexpr std::string_view HeaderMagic = "QLZ (c)Brindlex, Inc.";
inline constexpr std::string_view ProgramLine = "QLZ Indexer   Version 0m1.00";
constexpr std::size_t kMaxProgramLine = 50;
constexpr std::size_t kMaxCatalogComment = 40;

constexpr std::size_t kCatalogHeaderSize = 118;
constexpr std::uint32_t kCatalogCountOffset = 118;   // unsigned 16-bit record count
constexpr std::uint32_t kCatalogFirstRecord = 120;   // records follow back to back
constexpr std::size_t kCatalogRecordHeaderSize = 3;  // PayloadLength (2), RecordKind (1)
constexpr std::uint8_t kEntryRecordKind = 1;
constexpr std::uint8_t kFreeRecordKind = 2;
constexpr std::size_t kMinEncodedEntry = 15;   // category, 12 empty texts, flags
constexpr std::size_t kMaxEncodedEntry = 735;  // 2 + 12 * 61 + 1
// An entry written into a slightly larger free record keeps up to 4 slack bytes.
constexpr std::size_t kMaxEntryPayload = 739;
constexpr std::size_t kMaxEntryRecord = 742;   // header included
constexpr std::size_t kMaxFreeRecord = 32768;  // header included
// Room for a record header and the largest encoded entry, written in one piece.
constexpr std::size_t kEncodeBufferSize = kCatalogRecordHeaderSize + kMaxEncodedEntry;

// Compact stored forms of the Issue field and of default-equal fields 5 to 8.
constexpr std::uint8_t IssueNumberCode = 1;  // followed by the issue number's byte
constexpr std::uint8_t RenewalCode = 2;
constexpr std::uint8_t DefaultMarker = 1;
inline constexpr std::string_view kRenewalIssueText = "Quarterlyzine Subscription Renewal Premium";
inline constexpr std::string_view kIssuePrefix = "Quarterlyzine #";

using CatalogHeader = std::array<std::uint8_t, kCatalogHeaderSize>;

// HeaderMagic, CR LF, program_line (first 50), CR LF, comment (first 40), CR LF, 26, zeros.
CatalogHeader BuildCatalogHeader(std::string_view program_line, std::string_view comment);

// Header lines are read up to this many characters each; three of them and their line
// ends fit in the block read from the start of the file.
constexpr std::size_t kHeaderLineLength = 80;
constexpr std::size_t kHeaderTextBlock = 3 * (kHeaderLineLength + 2);

// The first three text lines of a file's start (text; only its first kHeaderTextBlock
// bytes count), each cut to 80 characters, as a text-file reader sees them: a line ends
// at CR LF, a lone CR or LF, or the end of the text; an end mark (26) ends the text. True
// when the first two lines are HeaderMagic and ProgramLine exactly; comment then receives
// the third line (at most 80 characters).
bool ParseCatalogHeader(std::string_view text, std::string_view& comment);

struct RecordHeader {
  std::uint16_t PayloadLength = 0;  // record length minus 3
  std::uint8_t RecordKind = 0;
};
void WriteRecordHeader(const RecordHeader& header, std::uint8_t* out /* 3 bytes */);
RecordHeader ReadRecordHeader(const std::uint8_t* in /* 3 bytes */);

// A position inside a memory buffer of known size. An operation that would run past the
// end sets failed, moves nothing and writes nothing; once failed, every later operation
// fails too, so a caller may check once at the end.
struct ByteCursor {
  const std::uint8_t* data = nullptr;
  std::uint8_t* out = nullptr;  // the same buffer when it may be written, else null
  std::size_t size = 0;
  std::size_t position = 0;
  bool failed = false;

  static ByteCursor ForReading(const std::uint8_t* buffer, std::size_t size) {
    return ByteCursor{buffer, nullptr, size, 0, false};
  }
  static ByteCursor ForWriting(std::uint8_t* buffer, std::size_t size) {
    return ByteCursor{buffer, buffer, size, 0, false};
  }
  std::size_t Remaining() const { return size - position; }
};

bool PackBytes(ByteCursor& cursor, const void* source, std::size_t n);
bool UnpackBytes(ByteCursor& cursor, void* destination, std::size_t n);
// Length byte and characters. Fails on a text longer than 255.
bool PackText(ByteCursor& cursor, std::string_view text);
// Length byte L and L characters. Fails, leaving destination unchanged, when L exceeds the
// destination's capacity or the text runs past the end of the buffer.
bool UnpackText(ByteCursor& cursor, ShortString& destination);

// Encodes a copy of entry into out (at least kMaxEncodedEntry bytes); gives the number of
// bytes written, the PayloadLength of a record without slack.
int EncodeEntry(const EntryRecord& entry, std::uint8_t* out);
// Decodes the first length bytes of a payload; bytes after the encoding are slack and
// ignored. StoreDamaged, with out unchanged, when a field is longer than 60 characters or
// the payload ends inside the encoding.
StoreResult DecodeEntry(const std::uint8_t* payload, std::size_t length, EntryRecord& out);

// The length of the encoding at the start of a payload: every text inside it and within
// its field's size; 0 when it is damaged so.
std::size_t EncodedLength(const std::uint8_t* payload, std::size_t length);
// The length of the encoding at the start of a payload when it is the one EncodeEntry
// gives for what DecodeEntry reads from it (the bytes a rewrite would store anyway), so
// that it can be stored as it is; 0 when it is not, or the payload is damaged.
std::size_t CanonicalEncodingLength(const std::uint8_t* payload, std::size_t length);

// The text of field n (1 to 12) as it is stored in a payload whose encoding is known to be
// whole (CheckEntryEncoding found no damage), without decoding the rest: title, keywords,
// author and descriptions read as they decode; the issue and the fields with defaults
// keep their stored codes.
std::string_view StoredText(const std::uint8_t* payload, int n);

}  // namespace qlz

#include "catalog/catalog_format.h"

#include <algorithm>
#include <cstring>

#include "entries/issue_number.h"
#include "text/text_ops.h"

namespace qlz {
namespace {

constexpr std::uint8_t kWholeText = 255;

// Checks no bounds: the caller keeps the sum of all texts within the header. BuildCatalogHeader's
// longest case fills it exactly: 21 + 2 + 50 + 2 + 40 + 2 + 1 = 118.
void Put(CatalogHeader& header, std::size_t& at, std::string_view text) {
  std::memcpy(header.data() + at, text.data(), text.size());
  at += text.size();
}

// Splits the first lines off a block read from the start of a text file.
class LineReader {
 public:
  explicit LineReader(std::string_view text) : text_(text) {}

  // The next line cut to max characters (the rest of the line is skipped); empty at the
  // end of the text, as a text-file reader gives.
  std::string_view Next(std::size_t max) {
    const std::size_t start = pos_;
    while (pos_ < text_.size() && text_[pos_] != '\r' && text_[pos_] != '\n') ++pos_;
    std::string_view line = text_.substr(start, pos_ - start);
    if (pos_ < text_.size() && text_[pos_] == '\r') ++pos_;
    if (pos_ < text_.size() && text_[pos_] == '\n') ++pos_;
    return line.substr(0, std::min(line.size(), max));
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace

CatalogHeader BuildCatalogHeader(std::string_view program_line, std::string_view comment) {
  // Zeroed here, so whatever shorter texts leave over at the end is already zero.
  CatalogHeader header{};
  std::size_t at = 0;
  Put(header, at, HeaderMagic);
  Put(header, at, "\r\n");
  Put(header, at, program_line.substr(0, kMaxProgramLine));
  Put(header, at, "\r\n");
  Put(header, at, comment.substr(0, kMaxCatalogComment));
  Put(header, at, "\r\n");
  Put(header, at, "\x1A");
  return header;
}

bool ParseCatalogHeader(std::string_view text, std::string_view& comment) {
  text = text.substr(0, std::min(text.size(), kHeaderTextBlock));
  if (const std::size_t end = text.find('\x1A'); end != std::string_view::npos) {
    text = text.substr(0, end);
  }
  LineReader lines(text);
  if (lines.Next(kHeaderLineLength) != HeaderMagic) return false;
  if (lines.Next(kHeaderLineLength) != ProgramLine) return false;
  comment = lines.Next(kHeaderLineLength);
  return true;
}

void WriteRecordHeader(const RecordHeader& header, std::uint8_t* out) {
  // Low byte first: a length of 735 (0x02DF) is stored as DF 02.
  out[0] = static_cast<std::uint8_t>(header.PayloadLength & 0xFF);
  out[1] = static_cast<std::uint8_t>(header.PayloadLength >> 8);
  out[2] = header.RecordKind;
}

RecordHeader ReadRecordHeader(const std::uint8_t* in) {
  RecordHeader header;
  header.PayloadLength = static_cast<std::uint16_t>(in[0] | (in[1] << 8));
  header.RecordKind = in[2];
  return header;
}

bool PackBytes(ByteCursor& cursor, const void* source, std::size_t n) {
  // Comparing n with what remains, rather than adding it to position, cannot overflow. A cursor
  // made for reading has no out and fails here.
  if (cursor.failed || cursor.out == nullptr || n > cursor.Remaining()) {
    cursor.failed = true;
    return false;
  }
  // An empty text may have a null data pointer, which memcpy must not be given even for zero
  // bytes.
  if (n > 0) std::memcpy(cursor.out + cursor.position, source, n);
  cursor.position += n;
  return true;
}

bool UnpackBytes(ByteCursor& cursor, void* destination, std::size_t n) {
  if (cursor.failed || n > cursor.Remaining()) {
    cursor.failed = true;
    return false;
  }
  if (n > 0) std::memcpy(destination, cursor.data + cursor.position, n);
  cursor.position += n;
  return true;
}

bool PackText(ByteCursor& cursor, std::string_view text) {
  // Length byte and text are checked together, so a text that does not fit leaves no lone length
  // byte behind.
  if (cursor.failed || text.size() > 255 || text.size() + 1 > cursor.Remaining() ||
      cursor.out == nullptr) {
    cursor.failed = true;
    return false;
  }
  const auto length = static_cast<std::uint8_t>(text.size());
  PackBytes(cursor, &length, 1);
  return PackBytes(cursor, text.data(), text.size());
}

bool UnpackText(ByteCursor& cursor, ShortString& destination) {
  if (cursor.failed || cursor.Remaining() < 1) {
    cursor.failed = true;
    return false;
  }
  const std::size_t length = cursor.data[cursor.position];
  // Remaining() is at least 1 here, so subtracting the length byte cannot wrap around.
  if (length > static_cast<std::size_t>(destination.Capacity()) ||
      length > cursor.Remaining() - 1) {
    cursor.failed = true;
    return false;
  }
  destination.Assign(
      std::string_view(reinterpret_cast<const char*>(cursor.data + cursor.position + 1), length));
  cursor.position += length + 1;
  return true;
}

namespace {

// A field as it is written: without trailing blanks (leading blanks stay).
std::string_view Trimmed(std::string_view v) {
  while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
  return v;
}

bool HasDefault(int f) {
  return f >= PublisherField && f <= HardwareField;
}

// How the text of field f is stored: without trailing blanks, or as the code standing for
// it (an issue number, the renewal, a field's default in any case of A-Z).
std::string_view StoredForm(int f, std::string_view text, char (&code)[2]) {
  text = Trimmed(text);
  if (f == IssueField) {
    if (const std::uint8_t n = IssueNumber(text); n != 0) {
      code[0] = static_cast<char>(IssueNumberCode);
      code[1] = static_cast<char>(n);
      return {code, 2};
    }
    if (text == kRenewalIssueText) {
      code[0] = static_cast<char>(RenewalCode);
      return {code, 1};
    }
  } else if (HasDefault(f) && !text.empty() && text.size() == FieldDefault(f).size() &&
             CompareNoCase(text, FieldDefault(f), 1, 1, kWholeText) == 0) {
    code[0] = static_cast<char>(DefaultMarker);
    return {code, 1};
  }
  return text;
}

// The text a stored field decodes to: the issue number or the renewal its code stands
// for, the field's default for its marker, else the stored text itself. built holds a
// text made here.
std::string_view DecodedText(int f, std::string_view stored, char (&built)[kFieldCapacity]) {
  const auto first = stored.empty() ? 0 : static_cast<std::uint8_t>(stored[0]);
  if (f == IssueField) {
    if (stored.size() == 2 && first == IssueNumberCode) {
      const ShortString number = LongToTextWidth(static_cast<std::uint8_t>(stored[1]), 2);
      const std::string_view digits = number.View();
      std::memcpy(built, kIssuePrefix.data(), kIssuePrefix.size());
      std::memcpy(built + kIssuePrefix.size(), digits.data(), digits.size());
      return {built, kIssuePrefix.size() + digits.size()};
    }
    if (!stored.empty() && stored.size() <= 2 && first == RenewalCode) return kRenewalIssueText;
  } else if (HasDefault(f) && stored.size() == 1 && first == DefaultMarker) {
    return FieldDefault(f);
  }
  return stored;
}

// Stored text n (1 to 12) of a payload known to be well formed, at at (moved past it).
std::string_view NextStored(const std::uint8_t* payload, std::size_t& at) {
  const std::string_view text(reinterpret_cast<const char*>(payload + at + 1), payload[at]);
  at += text.size() + 1;
  return text;
}

// Walks the encoding without storing anything: true when every item lies inside the
// payload and every text fits its field.
bool WellFormed(const std::uint8_t* payload, std::size_t length) {
  return EncodedLength(payload, length) != 0;
}

}  // namespace

std::size_t EncodedLength(const std::uint8_t* payload, std::size_t length) {
  std::size_t at = 2;
  for (int f = 0; f < kFieldCount; ++f) {
    if (at >= length || payload[at] > kFieldCapacity) return 0;
    at += std::size_t{payload[at]} + 1;
  }
  return at < length ? at + 1 : 0;  // the flags byte
}

int EncodeEntry(const EntryRecord& entry, std::uint8_t* out) {
  ByteCursor cursor = ByteCursor::ForWriting(out, kMaxEncodedEntry);
  const std::uint8_t category[2] = {static_cast<std::uint8_t>(entry.Category & 0xFF),
                                    static_cast<std::uint8_t>(entry.Category >> 8)};
  PackBytes(cursor, category, 2);
  for (int f = 1; f <= kFieldCount; ++f) {
    char code[2];
    PackText(cursor, StoredForm(f, entry.Field(f).View(), code));
  }

  std::uint8_t flags = 0;
  if (entry.Mono != 0) flags |= 1;
  if (entry.CGA != 0) flags |= 2;
  if (entry.EGA != 0) flags |= 4;
  if (entry.VGA != 0) flags |= 8;
  PackBytes(cursor, &flags, 1);
  // Every field holds at most 60 characters, so the 735 bytes always suffice.
  return static_cast<int>(cursor.position);
}

StoreResult DecodeEntry(const std::uint8_t* payload, std::size_t length, EntryRecord& out) {
  // Checked first, so that a damaged payload leaves out as it was without a scratch copy.
  if (!WellFormed(payload, length)) return StoreDamaged;
  out.Category = static_cast<std::uint16_t>(payload[0] | (payload[1] << 8));
  std::size_t at = 2;
  for (int f = 1; f <= kFieldCount; ++f) {
    char built[kFieldCapacity];
    out.Field(f).Assign(DecodedText(f, NextStored(payload, at), built));
  }
  const std::uint8_t flags = payload[at];
  out.Mono = (flags & 1) != 0 ? 1 : 0;
  out.CGA = (flags & 2) != 0 ? 1 : 0;
  out.EGA = (flags & 4) != 0 ? 1 : 0;
  out.VGA = (flags & 8) != 0 ? 1 : 0;
  return StoreOk;
}

std::size_t CanonicalEncodingLength(const std::uint8_t* payload, std::size_t length) {
  if (!WellFormed(payload, length)) return 0;
  std::size_t at = 2;
  for (int f = 1; f <= kFieldCount; ++f) {
    const std::string_view stored = NextStored(payload, at);
    const auto first = stored.empty() ? 0 : static_cast<std::uint8_t>(stored[0]);
    if (f == IssueField && stored.size() == 2 && first == IssueNumberCode) {
      // Issue n reads back as "#n" and is coded again as n, except 0, which is no number.
      if (stored[1] == 0) return 0;
    } else if (HasDefault(f) && stored.size() == 1 && first == DefaultMarker) {
      // A default is always stored as the marker.
    } else if (f == IssueField || HasDefault(f)) {
      char built[kFieldCapacity];
      char code[2];
      if (StoredForm(f, DecodedText(f, stored, built), code) != stored) return 0;
    } else if (!stored.empty() && stored.back() == ' ') {
      return 0;
    }
  }
  // Only the four video flags are read back.
  if ((payload[at] & 0xF0) != 0) return 0;
  return at + 1;
}

std::string_view StoredText(const std::uint8_t* payload, int n) {
  std::size_t at = 2;
  for (int f = 1; f < n; ++f) at += std::size_t{payload[at]} + 1;
  return {reinterpret_cast<const char*>(payload + at + 1), payload[at]};
}

}  // namespace qlz

#include "tools/tsl_build.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string_view>

#include "text/cp437.h"

namespace qlz {
namespace {

constexpr int kFirstPalette = 44;  // records from here on are palettes, padded to 16 bytes

// One parsed item, either a record or an image, told apart by is_image. file and line keep the
// place of its keyword line for errors found after parsing.
struct Item {
  int number = 0;
  bool is_image = false;
  std::string file;
  int line = 0;
  // Record.
  std::vector<std::uint8_t> color;
  std::vector<std::uint8_t> mono;
  // Image.
  int palette = 0;
  // Set for images and null for records.
  std::unique_ptr<ImageRuns> runs;
  // Highest colour index used in the picture, so CheckItems can test the palette length without
  // going through the cells again.
  std::uint8_t max_index = 0;
};

std::string Where(const std::string& file, int line) {
  return file + ":" + std::to_string(line) + ": ";
}

// Two upper-case digits. Callers that need a single digit take substr(1): 10 gives "0A" and then
// "A".
std::string Hex2(unsigned v) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "%02X", v & 0xFFu);
  return buffer;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Blank-separated words of a keyword line; a word starting with '#' starts a comment.
std::vector<std::string_view> Words(std::string_view line) {
  // The words are views into the line, so they are valid as long as the source text is.
  std::vector<std::string_view> words;
  std::size_t pos = 0;
  while (pos < line.size()) {
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
    // '#' counts at the start of a word only; "a#b" stays one word.
    if (pos >= line.size() || line[pos] == '#') break;
    std::size_t end = pos;
    while (end < line.size() && line[end] != ' ' && line[end] != '\t') ++end;
    words.push_back(line.substr(pos, end - pos));
    pos = end;
  }
  return words;
}

std::optional<int> Decimal(std::string_view word) {
  // Five digits at most keep the value within an int. Whether the number suits an item is decided
  // later by CheckItems.
  if (word.empty() || word.size() > 5) return std::nullopt;
  int value = 0;
  for (const char c : word) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// Takes one or two digits: "7" gives 7, and "4F" gives 4 * 16 + 15 = 79.
std::optional<std::uint8_t> HexByte(std::string_view word) {
  if (word.empty() || word.size() > 2) return std::nullopt;
  int value = 0;
  for (const char c : word) {
    const int d = HexDigit(c);
    if (d < 0) return std::nullopt;
    value = value * 16 + d;
  }
  return static_cast<std::uint8_t>(value);
}

// The text between the first and the last bar, or nothing when the line is not a row.
std::optional<std::string_view> BarRow(std::string_view line) {
  const std::size_t first = line.find_first_not_of(" \t");
  if (first == std::string_view::npos || line[first] != '|') return std::nullopt;
  // Searching from the end lets a row contain bars itself: "|a|b|" yields "a|b". Text after the
  // last bar is ignored, and a line with a single bar is not a row.
  const std::size_t last = line.rfind('|');
  if (last == first) return std::nullopt;
  return line.substr(first + 1, last - first - 1);
}

// Reads the items of one source. Line-oriented: each item starts with its keyword line.
class SourceParser {
 public:
  // Holds references only. The item list is shared by the parsers of all sources, so numbers and
  // palettes are compared across files later.
  SourceParser(const SourceFile& source, std::vector<Item>& items, std::string& error)
      : source_(source), items_(items), error_(error) {}

  bool Parse() {
    std::string_view text = source_.text;
    // Skips a UTF-8 byte order mark, which would otherwise become part of the first keyword.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    std::size_t pos = 0;
    while (pos <= text.size()) {
      std::size_t end = text.find('\n', pos);
      if (end == std::string_view::npos) end = text.size();
      std::string_view line = text.substr(pos, end - pos);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      ++line_no_;
      if (!Line(line)) return false;
      // Stops after the last line. A text that ends in a newline yields one more, empty line,
      // which Line ignores.
      if (end == text.size()) break;
      pos = end + 1;
    }
    return Finish();
  }

 private:
  // Top is between items. A record stays in Record until another keyword line or the end of the
  // source. An image goes from Picture to Attrs and back to Top at 'end', or through End when
  // 'attrs fill' replaced the attribute rows.
  enum class State { Top, Record, Picture, Attrs, End };

  bool Fail(const std::string& message) { return Fail(line_no_, message); }
  bool Fail(int line, const std::string& message) {
    error_ = Where(source_.name, line) + message;
    return false;
  }

  bool Line(std::string_view line) {
    const std::size_t first = line.find_first_not_of(" \t");
    const bool blank = first == std::string_view::npos;
    // Blank lines and remarks are skipped in every state, even between picture rows. A row starts
    // with a bar, so a '#' drawn inside a picture is not mistaken for a remark.
    if (blank || line[first] == '#') return true;
    switch (state_) {
      case State::Top:
        return ItemLine(line);
      case State::Record:
        return RecordLine(line);
      case State::Picture:
        return PictureLine(line);
      case State::Attrs:
        return AttrsLine(line);
      case State::End:
        if (Words(line) != std::vector<std::string_view>{"end"}) {
          return Fail("expected 'end' after the attributes of image " +
                      std::to_string(current().number));
        }
        state_ = State::Top;
        return true;
    }
    return true;
  }

  // The item being read. Valid once ItemLine has added one; a reference to it must not be used
  // after another item is added, since the vector may move its elements.
  Item& current() { return items_.back(); }

  bool ItemLine(std::string_view line) {
    const auto words = Words(line);
    Item item;
    item.file = source_.name;
    item.line = line_no_;
    if (words.size() == 2 && words[0] == "record") {
      const auto n = Decimal(words[1]);
      if (!n) return Fail("bad record number '" + std::string(words[1]) + "'");
      item.number = *n;
      items_.push_back(std::move(item));
      state_ = State::Record;
      return true;
    }
    if (words.size() == 4 && words[0] == "image" && words[2] == "palette") {
      const auto n = Decimal(words[1]);
      const auto p = Decimal(words[3]);
      if (!n) return Fail("bad image number '" + std::string(words[1]) + "'");
      if (!p) return Fail("bad palette number '" + std::string(words[3]) + "'");
      item.number = *n;
      item.is_image = true;
      item.palette = *p;
      item.runs = std::make_unique<ImageRuns>();
      items_.push_back(std::move(item));
      rows_ = 0;
      attr_rows_ = 0;
      state_ = State::Picture;
      // The next significant line has to be 'picture'; PictureLine clears the flag when it sees
      // it.
      expect_picture_keyword_ = true;
      return true;
    }
    return Fail("expected 'record N' or 'image N palette P'");
  }

  // Reads the 'color' and 'mono' lines in either order. Line has dropped blank lines and remarks,
  // so words[0] exists.
  bool RecordLine(std::string_view line) {
    const auto words = Words(line);
    Item& item = current();
    const bool color = words[0] == "color";
    if (!color && words[0] != "mono") {
      if (!item.color.empty() && !item.mono.empty()) {
        // A record has no closing keyword. Once both variants are there, any other line ends it
        // and is handled as the start of the next item.
        state_ = State::Top;
        return ItemLine(line);
      }
      return Fail("record " + std::to_string(item.number) + " needs a 'color' and a 'mono' line");
    }
    std::vector<std::uint8_t>& bytes = color ? item.color : item.mono;
    // A stored variant has at least one byte, so a filled vector means that the line was already
    // given.
    if (!bytes.empty()) return Fail("second '" + std::string(words[0]) + "' line");
    if (words.size() < 2 || words.size() > 1 + tsl::kMaxRecordLength) {
      return Fail("a record variant has 1 to 16 bytes");
    }
    for (std::size_t i = 1; i < words.size(); ++i) {
      const auto b = HexByte(words[i]);
      if (!b) return Fail("bad hex byte '" + std::string(words[i]) + "'");
      bytes.push_back(*b);
    }
    // The directory stores one length for both halves, and the mono half is found by adding that
    // length to the offset, so the two must agree.
    if (!item.color.empty() && !item.mono.empty() && item.color.size() != item.mono.size()) {
      return Fail("the colour and monochrome variants of record " + std::to_string(item.number) +
                  " differ in length");
    }
    return true;
  }

  bool PictureLine(std::string_view line) {
    Item& item = current();
    if (expect_picture_keyword_) {
      if (Words(line) != std::vector<std::string_view>{"picture"}) {
        return Fail("expected 'picture' after the image line");
      }
      expect_picture_keyword_ = false;
      return true;
    }
    // Rows are tried before keywords; the first line that is not a row must be 'attrs' and closes
    // the picture.
    const auto row = BarRow(line);
    if (!row) {
      const auto words = Words(line);
      if (words.empty() || words[0] != "attrs") {
        return Fail("expected a picture row between bars or 'attrs'");
      }
      if (rows_ == 0) return Fail("image " + std::to_string(item.number) + " has no rows");
      if (words.size() == 1) {
        state_ = State::Attrs;
        return true;
      }
      if (words.size() == 3 && words[1] == "fill" && words[2].size() == 1 &&
          HexDigit(words[2][0]) >= 0) {
        const auto index = static_cast<std::uint8_t>(HexDigit(words[2][0]));
        // Gives all cells read so far the same index. No attribute rows follow, so the rows count
        // as complete and only 'end' may come next.
        std::fill_n(item.runs->index, rows_ * item.runs->width, index);
        item.max_index = index;
        attr_rows_ = rows_;
        state_ = State::End;
        return true;
      }
      return Fail("expected 'attrs' or 'attrs fill X' (X one hex digit)");
    }
    // Tested before the row is stored, which keeps the copy below within the screen-sized cell
    // arrays.
    if (rows_ == kScreenRows) return Fail("an image has at most 25 rows");
    std::uint8_t cells[kScreenCols];
    int width = 0;
    std::size_t pos = 0;
    while (pos < row->size()) {
      const char32_t glyph = NextUtf8(*row, pos);
      std::uint8_t b = 0;
      // U+FFFD is Unicode's replacement character; it is refused just like a glyph without a code
      // page 437 code.
      if (glyph == 0xFFFD || !UnicodeToCp437(glyph, b)) {
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(glyph));
        return Fail(std::string("the glyph ") + buffer + " has no code page 437 character");
      }
      // Checked before the write, since cells has room for kScreenCols characters.
      if (width == kScreenCols) return Fail("a row is at most 80 characters wide");
      cells[width++] = b;
    }
    if (width == 0) return Fail("an empty picture row");
    // The first row fixes the width of the image; later rows must match it.
    if (rows_ == 0) {
      item.runs->width = static_cast<std::uint8_t>(width);
    } else if (width != item.runs->width) {
      return Fail("this row is " + std::to_string(width) + " characters wide, the first row " +
                  std::to_string(item.runs->width));
    }
    // Cells lie row after row without gaps: with a width of 10, row 2 starts at cell 20.
    std::copy_n(cells, width, item.runs->ch + rows_ * width);
    ++rows_;
    item.runs->height = static_cast<std::uint8_t>(rows_);
    return true;
  }

  bool AttrsLine(std::string_view line) {
    Item& item = current();
    const auto row = BarRow(line);
    if (!row) {
      if (Words(line) == std::vector<std::string_view>{"end"}) {
        // Too few rows are caught here at 'end', too many by the test further down, so a finished
        // image has an index for each cell.
        if (attr_rows_ < rows_) {
          return Fail("image " + std::to_string(item.number) + " has " + std::to_string(rows_) +
                      " picture rows but " + std::to_string(attr_rows_) + " attribute rows");
        }
        state_ = State::Top;
        return true;
      }
      return Fail("expected an attribute row between bars or 'end'");
    }
    if (attr_rows_ == rows_) {
      return Fail("more attribute rows than the " + std::to_string(rows_) + " picture rows");
    }
    const int width = item.runs->width;
    // One digit per cell, with no blanks between the bars. The length counts bytes, so a
    // multi-byte glyph does not pass as one digit.
    if (static_cast<int>(row->size()) != width) {
      return Fail("an attribute row needs " + std::to_string(width) + " hex digits, this has " +
                  std::to_string(row->size()));
    }
    for (int c = 0; c < width; ++c) {
      const int d = HexDigit((*row)[static_cast<std::size_t>(c)]);
      if (d < 0) return Fail("attribute rows hold hex digits 0-F only");
      item.runs->index[attr_rows_ * width + c] = static_cast<std::uint8_t>(d);
      item.max_index = std::max(item.max_index, static_cast<std::uint8_t>(d));
    }
    ++attr_rows_;
    return true;
  }

  // The source may end after a complete record, but an image must have reached its 'end'. The
  // error points at the item's keyword line, as the end of the file would say little.
  bool Finish() {
    switch (state_) {
      case State::Top:
        return true;
      case State::Record:
        if (current().color.empty() || current().mono.empty()) {
          return Fail(current().line, "record " + std::to_string(current().number) +
                                          " needs a 'color' and a 'mono' line");
        }
        return true;
      default:
        return Fail(current().line,
                    "image " + std::to_string(current().number) + " does not end with 'end'");
    }
  }

  const SourceFile& source_;
  std::vector<Item>& items_;
  std::string& error_;
  State state_ = State::Top;
  int line_no_ = 0;
  int rows_ = 0;
  int attr_rows_ = 0;
  bool expect_picture_keyword_ = false;
};

// Overwrites two bytes in place, low byte first: 0x1234 is stored as 34 12. Bits above the
// sixteenth are dropped, and out must already reach past at + 1.
void PutWord(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value) {
  out[at] = static_cast<std::uint8_t>(value & 0xFF);
  out[at + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

// Runs when all sources are read, so an image may name a palette defined later or in another file.
// It stops at the first problem in order of item number.
bool CheckItems(const std::map<int, const Item*>& by_number, const CompileOptions& options,
                std::string& error) {
  for (const auto& [number, item] : by_number) {
    const std::string where = Where(item->file, item->line);
    if (item->is_image) {
      if (number < tsl::kFirstImage || number > tsl::kLastImage) {
        error = where + "images are numbered 6 to 43";
        return false;
      }
      // The palette has to be a defined item, and defined items are held to the number ranges
      // here, so its number fits the single directory byte that place writes.
      const auto palette = by_number.find(item->palette);
      if (palette == by_number.end()) {
        error = where + "palette " + std::to_string(item->palette) + " is not defined";
        return false;
      }
      if (palette->second->is_image) {
        error = where + "palette " + std::to_string(item->palette) + " is an image, not a record";
        return false;
      }
      // Palettes from kFirstPalette on are padded to full length when written, so any hex digit is
      // a valid index. Lower records keep their own length: one with 4 bytes allows indexes 0 to
      // 3.
      const std::size_t length =
          item->palette >= kFirstPalette ? tsl::kMaxRecordLength : palette->second->color.size();
      if (item->max_index >= length) {
        error = where + "palette index " + Hex2(item->max_index).substr(1) + " is past the " +
                std::to_string(length) + " bytes of record " + std::to_string(item->palette);
        return false;
      }
    } else if ((number < 1 || number >= tsl::kFirstImage) &&
               (number < kFirstPalette || number > tsl::kMaxItem)) {
      error = where + "records are numbered 1 to 5 and 44 to 255";
      return false;
    }
  }
  // Only presence needs testing for items 1 to 43.
  if (options.require_program_items) {
    for (int n = 1; n <= tsl::kLastImage; ++n) {
      // The number ranges above already made 1-5 records and 6-43 images.
      if (by_number.count(n) == 0) {
        error = "screen library: item " + std::to_string(n) +
                " is not defined in any source (items 1-43 are all needed)";
        return false;
      }
    }
  }
  return true;
}

}  // namespace

// Treats the picture as one line of width * height cells, so a run may continue from one row into
// the next. Attribute indexes must be below 16.
std::vector<std::uint8_t> EncodeImageRuns(const ImageRuns& runs) {
  std::vector<std::uint8_t> out{runs.width, runs.height};
  const int cells = runs.width * runs.height;
  for (int i = 0; i < cells;) {
    int n = 1;
    while (i + n < cells && n < tsl::kMaxRunCount && runs.index[i + n] == runs.index[i]) ++n;
    // The low byte holds the lower 8 bits of the count; the high byte holds the index in its lower
    // half and the rest of the count above it. A run of 300 (0x12C) cells with index 7 gives
    // 0x172C, stored as 2C 17.
    const auto word =
        static_cast<std::uint32_t>(((n >> 8) << 12) | (runs.index[i] << 8) | (n & 0xFF));
    out.push_back(static_cast<std::uint8_t>(word & 0xFF));
    out.push_back(static_cast<std::uint8_t>(word >> 8));
    i += n;
  }
  for (int i = 0; i < cells;) {
    const std::uint8_t c = runs.ch[i];
    int n = 1;
    while (i + n < cells && runs.ch[i + n] == c) ++n;
    i += n;
    while (n > 0) {
      // A run takes three bytes: 0, count, character. Five times 'A' becomes 00 05 41, while up to
      // three equal characters are no longer when written out. Character 0 needs the run form even
      // once, because a 0 byte announces a run.
      if (c == 0 || n >= 4) {
        // A longer run is split, and the rest goes round the loop again, as another run or as
        // plain characters.
        const int k = std::min(n, tsl::kMaxCharRun);
        out.insert(out.end(), {0, static_cast<std::uint8_t>(k), c});
        n -= k;
      } else {
        out.insert(out.end(), static_cast<std::size_t>(n), c);
        n = 0;
      }
    }
  }
  return out;
}

// Nothing reaches out before the last step, so a failure leaves it empty.
bool CompileSources(const std::vector<SourceFile>& sources, std::vector<std::uint8_t>& out,
                    std::string& error, const CompileOptions& options) {
  out.clear();
  error.clear();
  std::vector<Item> items;
  for (const SourceFile& source : sources) {
    if (!SourceParser(source, items, error).Parse()) return false;
  }
  // Ordered by number, which makes the layout independent of the order of the sources. It points
  // into items, which must not grow from here on.
  std::map<int, const Item*> by_number;
  for (const Item& item : items) {
    // On a duplicate, emplace keeps the first item and returns it, so the message can name both
    // places.
    const auto [it, inserted] = by_number.emplace(item.number, &item);
    if (!inserted) {
      error = Where(item.file, item.line) + "item " + std::to_string(item.number) +
              " is already defined at " + it->second->file + ":" + std::to_string(it->second->line);
      return false;
    }
  }
  // Also needed for taking the highest number below, which requires a non-empty map.
  if (by_number.empty()) {
    error = "screen library: the sources define no items";
    return false;
  }
  if (!CheckItems(by_number, options, error)) return false;

  // Layout: header, directory, records, resident images, then the on-demand images.
  const int last_item = by_number.rbegin()->first;
  std::vector<std::uint8_t> file(static_cast<std::size_t>(tsl::EntryOffset(last_item + 1)), 0);
  // Appends an item at the current end of the file and fills in its directory entry. byte4 is the
  // length of one variant for a record and the palette number for an image.
  auto place = [&](const Item& item, const std::vector<std::uint8_t>& bytes, std::uint8_t byte4) {
    if (file.size() > 0xFFFF) {
      error = Where(item.file, item.line) + "item " + std::to_string(item.number) +
              " would start at offset " + std::to_string(file.size()) +
              ", past the 16-bit offsets of the directory";
      return false;
    }
    const auto entry = static_cast<std::size_t>(tsl::EntryOffset(item.number));
    PutWord(file, entry, static_cast<std::uint32_t>(file.size()));
    file[entry + 3] = byte4;
    file.insert(file.end(), bytes.begin(), bytes.end());
    return true;
  };

  for (const auto& [number, item] : by_number) {
    if (item->is_image) continue;
    std::vector<std::uint8_t> color = item->color;
    std::vector<std::uint8_t> mono = item->mono;
    // Pads copies of short palettes to the full length with the value 7, which CheckItems has
    // already counted on.
    if (number >= kFirstPalette) {
      color.resize(tsl::kMaxRecordLength, 7);
      mono.resize(tsl::kMaxRecordLength, 7);
    }
    std::vector<std::uint8_t> bytes = color;
    bytes.insert(bytes.end(), mono.begin(), mono.end());
    if (!place(*item, bytes, static_cast<std::uint8_t>(color.size()))) return false;
  }
  // Two passes over the images: first the resident ones, then those read on demand. With the
  // default of 26, image 25 goes in the first pass and image 26 in the second.
  for (const bool on_demand : {false, true}) {
    if (on_demand) {
      if (file.size() > 0xFFFF) {
        error = "screen library: the resident part is " + std::to_string(file.size()) +
                " bytes, more than 65535";
        return false;
      }
      // Everything placed so far is resident, so the file size at this moment is the resident
      // size. It must be stored before the first on-demand image is added.
      PutWord(file, 0, static_cast<std::uint32_t>(file.size()));
    }
    std::size_t scratch = 0;
    for (const auto& [number, item] : by_number) {
      if (!item->is_image || (number >= options.first_on_demand) != on_demand) continue;
      const std::vector<std::uint8_t> bytes = EncodeImageRuns(*item->runs);
      if (!place(*item, bytes, static_cast<std::uint8_t>(item->palette))) return false;
      scratch = std::max(scratch, bytes.size());
    }
    // Stores the size of the largest encoded on-demand image, or 0 when there are none. The value
    // from the resident pass is dropped.
    if (on_demand) PutWord(file, 2, static_cast<std::uint32_t>(scratch));
  }
  out = std::move(file);
  return true;
}

// Validates the header and directory first, then prints the items in order of number. An error
// during printing leaves the items already written in text, so text is meaningful only when the
// result is true.
bool DecompileLibrary(const std::vector<std::uint8_t>& bytes, std::string& text,
                      std::string& error) {
  text.clear();
  error.clear();
  // Reads two bytes, low byte first, without a range check; the callers make sure that both exist.
  auto word = [&](std::size_t at) { return static_cast<int>(bytes[at] | (bytes[at + 1] << 8)); };
  if (bytes.size() < static_cast<std::size_t>(tsl::kHeaderSize)) {
    error = "library: shorter than its header";
    return false;
  }
  const int resident = word(0);
  if (resident < tsl::kHeaderSize || static_cast<std::size_t>(resident) > bytes.size()) {
    error = "library: ResidentSize " + std::to_string(resident) + " does not fit the file";
    return false;
  }
  // The directory runs up to the lowest item, as the reader sees it.
  struct Entry {
    int number;
    int offset;
    int byte4;
  };
  std::vector<Entry> entries;
  // The directory does not store its own length. Each offset found can lower the bound, so the
  // loop ends where the first item's data begins: if the lowest data follows entry 50, the last
  // number looked at is 50.
  int bound = resident;
  for (int n = 1; n <= tsl::kMaxItem && tsl::EntryOffset(n) + tsl::kEntrySize <= bound; ++n) {
    const auto pos = static_cast<std::size_t>(tsl::EntryOffset(n));
    const int offset = word(pos);
    if (offset == 0) continue;
    // An item has to start behind its own directory entry and inside the file.
    if (offset < tsl::EntryOffset(n) + tsl::kEntrySize ||
        static_cast<std::size_t>(offset) >= bytes.size()) {
      error = "library: item " + std::to_string(n) + " has a bad offset";
      return false;
    }
    bound = std::min(bound, offset);
    entries.push_back({n, offset, bytes[pos + 3]});
  }

  text = "# Screen library sources, recovered from a library file.\n";
  for (const Entry& e : entries) {
    const bool is_image = e.number >= tsl::kFirstImage && e.number <= tsl::kLastImage;
    const std::string name = "item " + std::to_string(e.number);
    if (!is_image) {
      const int length = e.byte4;
      // Both halves of a record must lie in the resident part; images, by contrast, may lie
      // anywhere up to the end of the file.
      if (length < 1 || length > tsl::kMaxRecordLength || e.offset + 2 * length > resident) {
        error = "library: " + name + " is not a well-formed data record";
        return false;
      }
      text += "\nrecord ";
      text += std::to_string(e.number);
      text += "\n";
      // The colour half comes first and the mono half follows at offset + length. The blank after
      // "mono" just lines up the columns.
      for (const int half : {0, 1}) {
        text += half == 0 ? "color" : "mono ";
        for (int i = 0; i < length; ++i) {
          text += ' ';
          text += Hex2(bytes[static_cast<std::size_t>(e.offset + half * length + i)]);
        }
        text += "\n";
      }
      continue;
    }
    auto runs = std::make_unique<ImageRuns>();
    std::size_t used = 0;
    // The decoder gets everything from the item's offset to the end of the file, since the
    // directory holds no length for images.
    if (!DecodeImageRuns(bytes.data() + e.offset, bytes.size() - static_cast<std::size_t>(e.offset),
                         *runs, used)) {
      error = "library: " + name + " is not a well-formed image";
      return false;
    }
    const int w = runs->width;
    const int h = runs->height;
    text += "\nimage " + std::to_string(e.number) + " palette " + std::to_string(e.byte4) +
            "\npicture\n";
    for (int r = 0; r < h; ++r) {
      text += "|";
      for (int c = 0; c < w; ++c) {
        const std::uint8_t ch = runs->ch[r * w + c];
        if (ch == 0) {
          error = "library: " + name + " holds character 0, which a source cannot express";
          return false;
        }
        AppendUtf8(text, Cp437ToUnicode(ch));
      }
      text += "|\n";
    }
    const int cells = w * h;
    // A picture with a single index is written in the short 'attrs fill' form, any other as rows
    // of one hex digit per cell.
    if (std::all_of(runs->index, runs->index + cells,
                    [&](std::uint8_t i) { return i == runs->index[0]; })) {
      text += "attrs fill " + Hex2(runs->index[0]).substr(1) + "\n";
    } else {
      text += "attrs\n";
      for (int r = 0; r < h; ++r) {
        text += "|";
        for (int c = 0; c < w; ++c) text += Hex2(runs->index[r * w + c]).substr(1);
        text += "|\n";
      }
    }
    text += "end\n";
  }
  return true;
}

}  // namespace qlz

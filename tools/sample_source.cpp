/*
 * Turns the readable catalog source into a SampleCatalog, line by line, stopping at the first
 * error. ParseSampleSource splits the text and hands numbered lines to Parser, which opens a block
 * at its first key line, gathers the values in entry_, and checks and stores the block at an empty
 * line or at the end of the text. Parser writes straight into the caller's catalog and error
 * string, so after a failure the catalog still holds what came before the bad line. Lines must
 * arrive in order, and Finish must follow the last one.
 */
#include "tools/sample_source.h"

#include <array>

#include "entries/entry_text.h"

namespace qlz {

namespace {

struct KeyField {
  std::string_view key;
  int field;  // text field number, or one of the pseudo fields below
};
constexpr int kCategoryKey = 100;
constexpr int kVideoKey = 101;
constexpr int kCommentKey = 102;
constexpr int kDescriptionKey = 103;

// The order matters: EndBlock finds field f at position f - 1 of seen_, so the text fields stand
// at the front in field number order and the pseudo fields follow.
constexpr std::array<KeyField, 12> kKeys = {{
    {"Title", TitleField},
    {"Issue", IssueField},
    {"Keywords", KeywordsField},
    {"Author", AuthorField},
    {"Publisher", PublisherField},
    {"DOS", DosField},
    {"Memory", MemoryField},
    {"Hardware", HardwareField},
    {"Category", kCategoryKey},
    {"Video", kVideoKey},
    {"Description", kDescriptionKey},
    {"Comment", kCommentKey},
}};

class Parser {
 public:
  Parser(SampleCatalog& catalog, std::string& error) : catalog_(catalog), error_(error) {}

  bool Line(int number, std::string_view line) {
    line_ = number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // A remark needs its '#' in the first column. It does not end the block, so it may stand
    // between two lines of one entry.
    if (!line.empty() && line.front() == '#') return true;
    if (line.find_first_not_of(' ') == std::string_view::npos) return EndBlock();
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) return Fail("expected \"Key: text\"");
    const std::string_view key = line.substr(0, colon);
    std::string_view value = line.substr(colon + 1);
    // Just one blank after the colon is dropped; further ones are part of the text.
    if (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    const KeyField* found = nullptr;
    for (const KeyField& k : kKeys) {
      if (k.key == key) found = &k;
    }
    if (found == nullptr) return Fail("unknown key \"" + std::string(key) + "\"");
    // The first known key opens a block and clears what the previous one left. is_entry_ and
    // is_comment_ were already reset by EndBlock.
    if (!in_block_) {
      in_block_ = true;
      block_start_ = number;
      entry_ = EntryRecord{};
      seen_.fill(false);
      descriptions_ = 0;
    }
    return Value(*found, value);
  }

  bool Finish() { return EndBlock(); }

 private:
  bool Fail(const std::string& why) {
    error_ = "line " + std::to_string(line_) + ": " + why;
    return false;
  }

  bool Value(const KeyField& key, std::string_view value) {
    std::string reason;
    if (key.field == kDescriptionKey) {
      if (descriptions_ == 4) return Fail("more than four Description lines");
      // The count so far picks the field, so the four description fields must have consecutive
      // numbers: the third line goes to Description1Field + 2.
      if (!FieldFromHost(value, entry_.Field(Description1Field + descriptions_), reason))
        return Fail("Description: " + reason);
      ++descriptions_;
      is_entry_ = true;
      return true;
    }
    // The position in kKeys serves as the index into seen_, so key must refer to an element of
    // that table, not to a copy.
    const std::size_t slot = static_cast<std::size_t>(&key - kKeys.data());
    if (seen_[slot]) {
      std::string why = "\"";
      why.append(key.key).append("\" given twice");
      return Fail(why);
    }
    seen_[slot] = true;
    if (key.field == kCommentKey) {
      if (!catalog_.entries.empty() || is_entry_) return Fail("Comment belongs to the first block");
      std::string comment;
      if (!HostToCp437(value, comment, reason)) return Fail("Comment: " + reason);
      // Measured after the conversion, so the limit counts code page 437 bytes, not UTF-8 bytes.
      if (comment.size() > 40) return Fail("Comment: longer than 40 characters");
      catalog_.comment = comment;
      is_comment_ = true;
      return true;
    }
    is_entry_ = true;
    if (key.field == kCategoryKey) {
      if (!CategoryFromText(value, "", "", entry_.Category, reason)) return Fail(reason);
      return true;
    }
    if (key.field == kVideoKey) return Video(value);
    const bool ok = key.field == KeywordsField
                        ? KeywordsFromHost(value, entry_.Field(KeywordsField), reason)
                        : FieldFromHost(value, entry_.Field(key.field), reason);
    if (!ok) return Fail(std::string(key.key) + ": " + reason);
    return true;
  }

  // Sets one flag for each named adapter. An empty value sets none, and naming an adapter twice
  // does no harm.
  bool Video(std::string_view value) {
    std::size_t pos = 0;
    while (pos < value.size()) {
      if (value[pos] == ' ') {
        ++pos;
        continue;
      }
      std::size_t end = value.find(' ', pos);
      if (end == std::string_view::npos) end = value.size();
      const std::string_view word = value.substr(pos, end - pos);
      if (word == "Mono") {
        entry_.Mono = 1;
      } else if (word == "CGA") {
        entry_.CGA = 1;
      } else if (word == "EGA") {
        entry_.EGA = 1;
      } else if (word == "VGA") {
        entry_.VGA = 1;
      } else {
        return Fail("Video: unknown adapter \"" + std::string(word) + "\"");
      }
      pos = end;
    }
    return true;
  }

  bool EndBlock() {
    // Several empty lines in a row, or empty lines before the first block, end here without
    // effect.
    if (!in_block_) return true;
    in_block_ = false;
    // Catches entry keys that follow a Comment in the same block; the opposite order already fails
    // in Value. The error then names the first line of the block.
    if (is_comment_ && is_entry_) {
      line_ = block_start_;
      return Fail("the comment block holds entry fields");
    }
    if (is_entry_) {
      if (entry_.Field(TitleField).Empty()) {
        line_ = block_start_;
        return Fail("an entry without a Title");
      }
      // Publisher, DOS, Memory and Hardware left out take their defaults; given with
      // nothing after the colon they stay empty.
      for (int f = PublisherField; f <= HardwareField; ++f) {
        const std::size_t slot = static_cast<std::size_t>(f - 1);
        if (!seen_[slot]) entry_.Field(f) = FieldDefault(f);
      }
      catalog_.entries.push_back(entry_);
    }
    is_entry_ = false;
    is_comment_ = false;
    return true;
  }

  SampleCatalog& catalog_;
  std::string& error_;
  int line_ = 0;
  int block_start_ = 0;
  bool in_block_ = false;
  bool is_entry_ = false;
  bool is_comment_ = false;
  EntryRecord entry_;
  std::array<bool, kKeys.size()> seen_{};
  int descriptions_ = 0;
};

}  // namespace

bool ParseSampleSource(std::string_view text, SampleCatalog& catalog, std::string& error) {
  catalog = SampleCatalog{};
  Parser parser(catalog, error);
  int number = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    if (!parser.Line(++number, text.substr(pos, end - pos))) return false;
    pos = end + 1;
  }
  // The last block may end with the text instead of an empty line, so it is checked and stored
  // here.
  return parser.Finish();
}

}  // namespace qlz

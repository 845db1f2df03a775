/*
 * Turns the text of an entry from UTF-8 into code page 437 and back, and reads a category given as
 * a label, as two numbers or as both. Text coming in goes through one converter, ConvertHost; a
 * field then has to fit 60 characters, and a keyword list is normalised after that. Functions that
 * can refuse their input return false with the cause in reason, which is left alone on success.
 * The field, keyword list or category passed in keeps its old value on a refusal.
 */
#include "entries/entry_text.h"

#include <charconv>
#include <cstdio>

#include "entries/categories.h"
#include "entries/keyword_dictionary.h"
#include "text/cp437.h"
#include "text/text_ops.h"

namespace qlz {

namespace {

// Strips blanks only, so a tab stays. The result is a view into the caller's characters, and text
// of nothing but blanks gives an empty view.
std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

bool SameNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (FoldCase(static_cast<std::uint8_t>(a[i])) != FoldCase(static_cast<std::uint8_t>(b[i])))
      return false;
  }
  return true;
}

// A number 0..255 written in decimal, nothing else.
bool SmallNumber(std::string_view text, int& value) {
  // A sign of plus or trailing characters fail the parse, while "-1" and "300" parse and fail the
  // range. value may therefore have been overwritten even when the result is false.
  text = Trimmed(text);
  if (text.empty()) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() && value >= 0 && value <= 255;
}

}  // namespace

std::string FieldToHost(std::string_view cp437) {
  return Cp437ToUtf8(cp437);
}

namespace {

// utf8 as code page 437 bytes into out, which has room for utf8.size() of them (every
// character takes at least one byte of UTF-8 and gives one byte here); count is the
// number written, up to the fault when there is one.
bool ConvertHost(std::string_view utf8, char* out, std::size_t& count, std::string& reason) {
  const std::size_t size = utf8.size();
  std::size_t pos = 0;
  std::size_t n = 0;
  const auto fail = [&](std::string why) {
    reason = std::move(why);
    count = n;
    return false;
  };
  while (pos < size) {
    // Printable ASCII is its own code.
    if (const auto c = static_cast<unsigned char>(utf8[pos]); c >= 0x20 && c < 0x7F) {
      out[n++] = static_cast<char>(c);
      ++pos;
      continue;
    }
    const std::size_t at = pos;
    const char32_t u = NextUtf8(utf8, pos);
    std::uint8_t b = 0;
    // U+FFFD is both the decoder's mark for a fault and a real character, so the bytes consumed
    // decide: EF BF BD is the real one and goes on to the glyph lookup.
    if (u == 0xFFFD && !(utf8.substr(at, pos - at) == "\xEF\xBF\xBD"))
      return fail("malformed UTF-8");
    if (!UnicodeToCp437(u, b)) {
      char code[16];
      std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(u));
      return fail(std::string("character ") + code + " has no code page 437 glyph");
    }
    out[n++] = static_cast<char>(b);
  }
  count = n;
  return true;
}

}  // namespace

// Sized for the worst case first, then cut to what was written. After a failure bytes holds the
// characters converted before the fault.
bool HostToCp437(std::string_view utf8, std::string& bytes, std::string& reason) {
  bytes.resize(utf8.size());
  std::size_t count = 0;
  const bool ok = ConvertHost(utf8, bytes.data(), count, reason);
  bytes.resize(count);
  return ok;
}

bool FieldFromHost(std::string_view utf8, ShortString& field, std::string& reason) {
  // A field's text converts on the stack; only a text far too long for one needs more.
  char local[256];
  std::string large;
  char* out = local;
  if (utf8.size() > sizeof local) {
    large.resize(utf8.size());
    out = large.data();
  }
  std::size_t count = 0;
  if (!ConvertHost(utf8, out, count, reason)) return false;
  // The limit counts converted characters, not UTF-8 bytes: 60 times "é" is 120 bytes coming in
  // but 60 here, and fits.
  if (count > static_cast<std::size_t>(kFieldCapacity)) {
    reason = "longer than 60 characters (" + std::to_string(count) + ")";
    return false;
  }
  field = std::string_view(out, count);
  return true;
}

bool KeywordsFromHost(std::string_view utf8, ShortString& keywords, std::string& reason) {
  // Works on a scratch list because normalising rewrites it in place. The text as typed must
  // already pass the 60-character limit of FieldFromHost.
  ShortString list(kKeywordListCapacity);
  if (!FieldFromHost(utf8, list, reason)) return false;
  switch (NormalizeKeywordList(list)) {
    case KeywordTooLong:
      reason = "a keyword is longer than 20 characters";
      return false;
    case KeywordListTooLong:
      reason = "the keyword list is longer than 60 characters";
      return false;
    default:
      keywords = list.View();
      return true;
  }
}

// The views point into list, whose characters must outlive them. An empty list gives no keywords,
// but a separator at the very end gives a last, empty one.
std::vector<std::string_view> SplitKeywordList(std::string_view list) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  while (!list.empty()) {
    std::size_t end = list.find(kKeywordSeparator, start);
    if (end == std::string_view::npos) end = list.size();
    out.push_back(list.substr(start, end - start));
    if (end == list.size()) break;
    start = end + kKeywordSeparator.size();
  }
  return out;
}

std::string KeywordsToHost(std::string_view list) {
  std::string out;
  for (const std::string_view keyword : SplitKeywordList(list)) {
    if (!out.empty()) out += ", ";
    out += Cp437ToUtf8(keyword);
  }
  return out;
}

// Blank label and numbers together mean no category, 0. One number without the other is refused.
bool CategoryFromText(std::string_view label, std::string_view group, std::string_view subcategory,
                      std::uint16_t& category, std::string& reason) {
  label = Trimmed(label);
  group = Trimmed(group);
  subcategory = Trimmed(subcategory);
  std::uint16_t by_label = 0;
  bool have_label = false;
  if (!label.empty()) {
    const std::size_t colon = label.find(':');
    if (colon == std::string_view::npos) {
      reason = "category label without a colon: " + std::string(label);
      return false;
    }
    const std::string_view g = Trimmed(label.substr(0, colon));
    const std::string_view s = Trimmed(label.substr(colon + 1));
    for (int gi = 0; gi < kCategoryGroupCount && !have_label; ++gi) {
      if (!SameNoCase(CategoryTable[gi].Name, g)) continue;
      for (int si = 0; si < CategoryTable[gi].Count; ++si) {
        if (SameNoCase(CategoryTable[gi].Subcategories[si], s)) {
          by_label = MakeCategory(gi + 1, si + 1);
          have_label = true;
          break;
        }
      }
    }
    if (!have_label) {
      reason = "no such category: " + std::string(label);
      return false;
    }
  }
  std::uint16_t by_number = 0;
  bool have_number = false;
  if (!group.empty() || !subcategory.empty()) {
    int g = 0;
    int s = 0;
    // The 0..255 range keeps the subcategory inside its byte: group 3 with subcategory 300 would
    // make 1068, which reads as group 4, subcategory 44.
    if (!SmallNumber(group, g) || !SmallNumber(subcategory, s)) {
      reason = "category group and subcategory must be numbers";
      return false;
    }
    by_number = MakeCategory(g, s);
    if (by_number != 0 && !IsListedCategory(by_number)) {
      reason =
          "no such category: group " + std::to_string(g) + ", subcategory " + std::to_string(s);
      return false;
    }
    have_number = true;
  }
  // Numbers 0 and 0 count as given, so they contradict any label that was found.
  if (have_label && have_number && by_label != by_number) {
    reason = "the category label and numbers disagree";
    return false;
  }
  category = have_label ? by_label : by_number;
  return true;
}

}  // namespace qlz

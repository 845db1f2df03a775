#include "text/text_ops.h"

#include <algorithm>
#include <cstring>

namespace qlz {
namespace {

constexpr std::size_t kMaxText = 255;

// Every text of the system is a ShortString; longer views are treated as their first 255
// characters so that positions always fit the 1..255 range.
std::string_view Cut(std::string_view text) {
  return text.substr(0, kMaxText);
}

std::uint8_t Byte(std::string_view text, std::size_t index0) {
  return static_cast<std::uint8_t>(text[index0]);
}

std::size_t StartIndex(std::uint8_t start) {
  return start == 0 ? 0 : std::size_t{start} - 1;
}

// 256 flags, one per byte value, built on the stack.
struct CharSet {
  explicit CharSet(std::string_view set) {
    for (char c : set) member[static_cast<std::uint8_t>(c)] = true;
  }
  bool Has(std::uint8_t c) const { return member[c]; }
  bool member[256] = {};
};

// Blanks up to width, then the text; a longer text is kept whole.
ShortString PadLeftTo(std::string_view text, int width) {
  ShortString result;
  const int len = static_cast<int>(text.size());
  for (int i = len; i < width; ++i) result.Append(' ');
  result.Append(text);
  return result;
}

// Knuth-Morris-Pratt over folded bytes, from text index from0. Linear in the lengths; used
// when the quick scan below has done too much work on a repetitive pattern.
int FindFoldedKmp(std::string_view text, std::string_view pattern, std::size_t from0) {
  const std::size_t m = pattern.size();
  std::uint8_t fail[kMaxText + 1];  // fail[i]: longest proper border of pattern[0..i)
  fail[0] = 0;
  if (m > 0) fail[1] = 0;
  std::size_t k = 0;
  for (std::size_t i = 1; i < m; ++i) {
    while (k > 0 && FoldCase(Byte(pattern, i)) != FoldCase(Byte(pattern, k))) k = fail[k];
    if (FoldCase(Byte(pattern, i)) == FoldCase(Byte(pattern, k))) ++k;
    fail[i + 1] = static_cast<std::uint8_t>(k);
  }
  k = 0;
  for (std::size_t i = from0; i < text.size(); ++i) {
    const std::uint8_t c = FoldCase(Byte(text, i));
    while (k > 0 && c != FoldCase(Byte(pattern, k))) k = fail[k];
    if (c == FoldCase(Byte(pattern, k))) ++k;
    if (k == m) return static_cast<int>(i + 2 - m);
  }
  return 0;
}

}  // namespace

ShortString LongToText(std::int32_t value) {
  char digits[12];
  int n = 0;
  // Work on the magnitude as unsigned so that the most negative value has one too.
  std::uint32_t magnitude =
      value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
  do {
    digits[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  ShortString result;
  if (value < 0) result.Append('-');
  while (n > 0) result.Append(digits[--n]);
  return result;
}

ShortString LongToTextWidth(std::int32_t value, std::int16_t width) {
  return PadLeftTo(LongToText(value).View(), std::min<int>(width, static_cast<int>(kMaxText)));
}

void LowerCaseInPlace(ShortString& text) {
  for (int i = 1; i <= text.Length(); ++i) text.At(i) = FoldCase(text[i]);
}

void PadWithChar(ShortString& text, std::uint8_t fill, std::uint8_t width) {
  const int target = std::min<int>(width, text.Capacity());
  for (int i = text.Length() + 1; i <= target; ++i) text.At(i) = fill;
  if (text.Length() < target) text.SetLength(target);
}

void TrimLeadingChar(ShortString& text, std::uint8_t ch) {
  int skip = 0;
  while (skip < text.Length() && text[skip + 1] == ch) ++skip;
  if (skip > 0) DeleteChars(text, 1, static_cast<std::int16_t>(skip));
}

void TrimTrailingChar(ShortString& text, std::uint8_t ch) {
  int len = text.Length();
  while (len > 0 && text[len] == ch) --len;
  text.SetLength(len);
}

void AppendLimited(ShortString& dest, std::string_view source, std::uint8_t max) {
  const int limit = std::min<int>(max, dest.Capacity());
  if (dest.Length() >= limit || source.empty()) return;
  const auto room = static_cast<std::size_t>(limit - dest.Length());
  dest.Append(source.substr(0, room));
}

void CopyText(ShortString& dest, std::string_view source) {
  dest.Assign(source);
}

int FindText(std::string_view text, std::string_view pattern, std::uint8_t start) {
  text = Cut(text);
  pattern = Cut(pattern);
  const std::size_t from = StartIndex(start);
  if (pattern.empty() || from >= text.size() || pattern.size() > text.size() - from) return 0;
  const std::size_t last = text.size() - pattern.size();  // last candidate, 0-based
  const char first = pattern[0];
  for (std::size_t i = from; i <= last; ++i) {
    const void* hit = std::memchr(text.data() + i, first, last - i + 1);
    if (hit == nullptr) return 0;
    i = static_cast<std::size_t>(static_cast<const char*>(hit) - text.data());
    if (std::memcmp(text.data() + i + 1, pattern.data() + 1, pattern.size() - 1) == 0)
      return static_cast<int>(i + 1);
  }
  return 0;
}

int FindTextNoCase(std::string_view text, std::string_view pattern, std::uint8_t start) {
  text = Cut(text);
  pattern = Cut(pattern);
  const std::size_t from = StartIndex(start);
  const std::size_t m = pattern.size();
  if (m == 0 || from >= text.size() || m > text.size() - from) return 0;
  const std::size_t last = text.size() - m;  // last candidate, 0-based
  // The pattern is folded once, into scratch space on the stack.
  std::uint8_t folded[kMaxText];
  for (std::size_t j = 0; j < m; ++j) folded[j] = FoldCase(Byte(pattern, j));
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());

  // Candidates are where the first character stands in either case; each case is found
  // with memchr and only the one just used is looked for again.
  const std::uint8_t lower = folded[0];
  const std::uint8_t upper = UpCase(lower);
  constexpr std::size_t kNone = kMaxText + 1;
  auto next = [&](std::uint8_t c, std::size_t at) -> std::size_t {
    if (at > last) return kNone;
    const void* hit = std::memchr(bytes + at, c, last - at + 1);
    return hit == nullptr ? kNone
                          : static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) - bytes);
  };
  std::size_t next_lower = next(lower, from);
  std::size_t next_upper = upper != lower ? next(upper, from) : kNone;

  // The quick scan's work is bounded; a pattern that keeps almost matching hands over to
  // the linear search.
  std::size_t budget = 4 * text.size() + m;
  while (true) {
    const std::size_t i = std::min(next_lower, next_upper);
    if (i == kNone) return 0;
    std::size_t j = 1;
    while (j < m && FoldCase(bytes[i + j]) == folded[j]) ++j;
    if (j == m) return static_cast<int>(i + 1);
    if (j > budget) return FindFoldedKmp(text, pattern, i + 1);
    budget -= j;
    if (i == next_lower) {
      next_lower = next(lower, i + 1);
    } else {
      next_upper = next(upper, i + 1);
    }
  }
}

namespace {

// Compares la bytes at a with lb bytes at b, folding only where the bytes differ; -1, 0
// or +1.
inline int CompareFolded(const char* a, std::size_t la, const char* b, std::size_t lb) {
  const std::size_t n = std::min(la, lb);
  for (std::size_t i = 0;; ++i) {
    while (i < n && a[i] == b[i]) ++i;
    if (i == n) break;
    const std::uint8_t ca = FoldCase(static_cast<std::uint8_t>(a[i]));
    const std::uint8_t cb = FoldCase(static_cast<std::uint8_t>(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  if (la == lb) return 0;
  return la < lb ? -1 : 1;
}

}  // namespace

int CompareNoCase(std::string_view a, std::string_view b) {
  a = Cut(a);
  b = Cut(b);
  return CompareFolded(a.data(), a.size(), b.data(), b.size());
}

int CompareNoCase(std::string_view a, std::string_view b, std::uint8_t start_a,
                  std::uint8_t start_b, std::uint8_t max_len) {
  a = Cut(a);
  b = Cut(b);
  // From the first characters: no start positions to work out.
  if (start_a <= 1 && start_b <= 1) {
    return CompareFolded(a.data(), std::min<std::size_t>(a.size(), max_len), b.data(),
                         std::min<std::size_t>(b.size(), max_len));
  }
  const std::size_t from_a = StartIndex(start_a);
  const std::size_t from_b = StartIndex(start_b);
  const std::size_t la = std::min<std::size_t>(from_a < a.size() ? a.size() - from_a : 0, max_len);
  const std::size_t lb = std::min<std::size_t>(from_b < b.size() ? b.size() - from_b : 0, max_len);
  return CompareFolded(a.data() + std::min(from_a, a.size()), la,
                       b.data() + std::min(from_b, b.size()), lb);
}

void ReplaceChars(ShortString& text, std::uint8_t find, std::uint8_t repl, std::uint8_t start,
                  std::uint8_t count) {
  int left = count;
  for (int i = static_cast<int>(StartIndex(start)) + 1; i <= text.Length() && left > 0; ++i) {
    if (text[i] == find) {
      text.At(i) = repl;
      --left;
    }
  }
}

int FindFirstOfSet(std::string_view text, std::string_view set, std::uint8_t start) {
  text = Cut(text);
  if (set.empty()) return 0;
  const CharSet members(set);
  for (std::size_t i = StartIndex(start); i < text.size(); ++i) {
    if (members.Has(Byte(text, i))) return static_cast<int>(i + 1);
  }
  return 0;
}

int CountSpanOfSet(std::string_view text, std::string_view set, std::uint8_t start) {
  text = Cut(text);
  if (set.empty()) return 0;
  const CharSet members(set);
  int count = 0;
  for (std::size_t i = StartIndex(start); i < text.size() && members.Has(Byte(text, i)); ++i)
    ++count;
  return count;
}

namespace {

void TakeToken(ShortString& token, std::string_view source, std::string_view delimiters,
               std::uint8_t& pos, bool skip_leading) {
  source = Cut(source);
  std::size_t p = StartIndex(pos);
  if (p >= source.size()) {
    token.Assign({});
    pos = 0;
    return;
  }
  if (delimiters.empty()) {
    token.Assign(source.substr(p));
    pos = 0;
    return;
  }
  const CharSet delims(delimiters);
  if (skip_leading) {
    while (p < source.size() && delims.Has(Byte(source, p))) ++p;
    if (p >= source.size()) {
      token.Assign({});
      pos = 0;
      return;
    }
  }
  std::size_t d = p;
  while (d < source.size() && !delims.Has(Byte(source, d))) ++d;
  // Copy through a view of the source before writing: token may be the source itself.
  const std::string_view piece = source.substr(p, d - p);
  if (d < source.size()) {
    // 1-based position after the delimiter; after a delimiter in position 255 it wraps to
    // 0, which ends the caller's loop one (empty) token early, as a byte position does.
    pos = static_cast<std::uint8_t>(d + 2);
  } else {
    pos = 0;
  }
  token.Assign(piece);
}

}  // namespace

void NextToken(ShortString& token, std::string_view source, std::string_view delimiters,
               std::uint8_t& pos) {
  TakeToken(token, source, delimiters, pos, false);
}

void NextTokenSkipping(ShortString& token, std::string_view source, std::string_view delimiters,
                       std::uint8_t& pos) {
  TakeToken(token, source, delimiters, pos, true);
}

void DeleteChars(ShortString& text, std::int16_t index, std::int16_t count) {
  int from = index;
  int n = count;
  if (from < 1) {
    n -= 1 - from;
    from = 1;
  }
  const int len = text.Length();
  if (from > len || n <= 0) return;
  n = std::min(n, len - from + 1);
  char* chars = text.Data();
  std::memmove(chars + from - 1, chars + from - 1 + n,
               static_cast<std::size_t>(len - from + 1 - n));
  text.SetLength(len - n);
}

ShortString CopySubText(std::string_view text, std::int16_t index, std::int16_t count) {
  text = Cut(text);
  const int from = std::max<int>(index, 1);
  const int len = static_cast<int>(text.size());
  if (from > len || count <= 0) return ShortString();
  const int n = std::min<int>(count, len - from + 1);
  return ShortString(text.substr(static_cast<std::size_t>(from - 1), static_cast<std::size_t>(n)));
}

ShortString PadRight(std::string_view text, std::uint8_t width) {
  ShortString result(Cut(text));
  for (int i = result.Length(); i < width; ++i) result.Append(' ');
  return result;
}

ShortString PadLeft(std::string_view text, std::uint8_t width) {
  return PadLeftTo(Cut(text), width);
}

}  // namespace qlz

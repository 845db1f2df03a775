/*
 * Converts between code page 437 bytes, Unicode and UTF-8. One glyph table serves both directions:
 * it is indexed directly by byte, and a sorted copy is searched for the way back. Measuring,
 * cutting and converting host text all decode with NextUtf8, apart from a shortcut for printable
 * ASCII, so they agree on what counts as one character. On the way out AppendUtf8 encodes each
 * glyph, and TextToUtf8 alone keeps line ends and form feeds as controls.
 */
#include "text/cp437.h"

#include <array>
#include <utility>

namespace qlz {
namespace {

// Indexed by byte value; the comment on each row is its first byte. The reverse table is built
// from this one, so an edit here changes both directions.
constexpr char32_t kGlyphs[256] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  // 20
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  // 28
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 30
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  // 38
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  // 40
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  // 48
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  // 50
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,  // 58
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  // 60
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  // 68
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  // 70
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,  // 78
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

// Sorted (glyph, byte) pairs for the reverse lookup; byte 0 is left out so that a blank
// always maps to 0x20.
struct ReverseTable {
  std::array<std::pair<char32_t, std::uint8_t>, 255> pairs{};
  constexpr ReverseTable() {
    for (int b = 1; b < 256; ++b)
      pairs[static_cast<std::size_t>(b - 1)] = {kGlyphs[b], static_cast<std::uint8_t>(b)};
    // Insertion sort by glyph; the strict comparison keeps equal glyphs in byte order, so the
    // search would find the lowest byte.
    for (std::size_t i = 1; i < pairs.size(); ++i) {
      for (std::size_t j = i; j > 0 && pairs[j - 1].first > pairs[j].first; --j) {
        std::swap(pairs[j - 1], pairs[j]);
      }
    }
  }
};

// One table shared by all lookups; a local static is initialized only once, even with several
// threads.
const ReverseTable& Reverse() {
  static const ReverseTable table;
  return table;
}

}  // namespace

char32_t Cp437ToUnicode(std::uint8_t b) {
  return kGlyphs[b];
}

// b is left untouched when the answer is false. U+007F and the control codes go on to the search
// and fail there, since no byte has them as its glyph.
bool UnicodeToCp437(char32_t u, std::uint8_t& b) {
  // Printable ASCII is its own code; the control range maps to glyphs.
  if (u >= 0x20 && u < 0x7F) {
    b = static_cast<std::uint8_t>(u);
    return true;
  }
  const auto& pairs = Reverse().pairs;
  // Pairs before lo have a smaller glyph than u, pairs from hi on do not. If u is above every
  // glyph, lo ends at the size, hence the bound check after the loop.
  std::size_t lo = 0;
  std::size_t hi = pairs.size();
  while (lo < hi) {
    const std::size_t mid = (lo + hi) / 2;
    if (pairs[mid].first < u) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  if (lo < pairs.size() && pairs[lo].first == u) {
    b = pairs[lo].second;
    return true;
  }
  return false;
}

char AsciiStandIn(std::uint8_t b) {
  if (b >= 0x20 && b < 0x7F) return static_cast<char>(b);
  if (b == 0x00 || b == 0xFF) return ' ';
  // 0x80-0xAF: accented letters, currency and punctuation.
  static constexpr char kLatin[] = "CueaaaaceeeiiiAAEaAooouuyOUcLYPfaiounNao?--24!<>";
  // The extra 1 is the terminating NUL. One character for each of the 48 bytes keeps b - 0x80
  // inside the string; 0x81 takes index 1, 'u'.
  static_assert(sizeof kLatin == 0x30 + 1);
  if (b >= 0x80 && b <= 0xAF) return kLatin[b - 0x80];
  if (b >= 0xB0 && b <= 0xB2) return '#';
  if (b >= 0xDB && b <= 0xDF) return '#';
  if (b >= 0xB3 && b <= 0xDA) {
    // Straight lines, single or double, are picked out by glyph; the corners and junctions left in
    // the range become '+'.
    const char32_t u = kGlyphs[b];
    if (u == 0x2502 || u == 0x2551) return '|';
    if (u == 0x2500 || u == 0x2550) return '-';
    return '+';
  }
  // 0xE0-0xFE: Greek letters and mathematical signs.
  static constexpr char kGreek[] = "aBGpSsutFTOd8oeN=+><()/~o..Vn2#";
  // 31 characters for 0xE0 to 0xFE; 0xFF has already returned as a blank and never gets to this
  // lookup.
  static_assert(sizeof kGreek == 0x1F + 1);
  if (b >= 0xE0) return kGreek[b - 0xE0];
  // 0x01-0x1F and 0x7F: symbols.
  switch (b) {
    case 0x10:
    case 0x1A:
      return '>';
    case 0x11:
    case 0x1B:
      return '<';
    case 0x18:
    case 0x1E:
      return '^';
    case 0x19:
    case 0x1F:
      return 'v';
    case 0x07:
    case 0x09:
      return 'o';
    default:
      return '*';
  }
}

// The caller passes a valid code point, as nothing is checked here. U+2502 takes the three-byte
// branch and gives E2 94 82.
void AppendUtf8(std::string& out, char32_t u) {
  auto put = [&](unsigned v) { out.push_back(static_cast<char>(v)); };
  const auto v = static_cast<unsigned>(u);
  if (v < 0x80) {
    put(v);
  } else if (v < 0x800) {
    put(0xC0 | (v >> 6));
    put(0x80 | (v & 0x3F));
  } else if (v < 0x10000) {
    put(0xE0 | (v >> 12));
    put(0x80 | ((v >> 6) & 0x3F));
    put(0x80 | (v & 0x3F));
  } else {
    put(0xF0 | (v >> 18));
    put(0x80 | ((v >> 12) & 0x3F));
    put(0x80 | ((v >> 6) & 0x3F));
    put(0x80 | (v & 0x3F));
  }
}

// pos must be below text.size() on entry. The lead byte tells how many continuation bytes follow,
// and each adds six bits to u.
char32_t NextUtf8(std::string_view text, std::size_t& pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned lead = byte(pos);
  int extra = 0;
  char32_t u = 0;
  if (lead < 0x80) {
    ++pos;
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    extra = 1;
    u = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2;
    u = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3;
    u = lead & 0x07;
  } else {
    ++pos;
    return 0xFFFD;
  }
  // The sequence would run past the end. E2 94 closing a text gives U+FFFD twice, once for each
  // byte.
  if (pos + static_cast<std::size_t>(extra) >= text.size()) {
    ++pos;
    return 0xFFFD;
  }
  for (int i = 1; i <= extra; ++i) {
    const unsigned c = byte(pos + static_cast<std::size_t>(i));
    // Stepping over the lead byte alone leaves c to be read next, as it may start a character of
    // its own.
    if ((c & 0xC0) != 0x80) {
      ++pos;
      return 0xFFFD;
    }
    u = (u << 6) | (c & 0x3F);
  }
  // Overlong forms (C0 80 for U+0000), surrogates and code points past U+10FFFF are
  // malformed too: taken as they are, an overlong NUL or letter would pass for the real one.
  constexpr char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
  if (u < kLeast[extra] || (u >= 0xD800 && u <= 0xDFFF) || u > 0x10FFFF) {
    ++pos;
    return 0xFFFD;
  }
  pos += static_cast<std::size_t>(extra) + 1;
  return u;
}

std::size_t HostTextLength(std::string_view host) {
  std::size_t chars = 0;
  // A malformed byte counts as one character, matching the single '?' that Utf8ToCp437 writes for
  // it.
  for (std::size_t pos = 0; pos < host.size(); ++chars) NextUtf8(host, pos);
  return chars;
}

std::string_view CutHostText(std::string_view host, std::size_t max_chars, std::size_t max_bytes) {
  std::size_t end = 0;
  for (std::size_t chars = 0; chars < max_chars && end < host.size(); ++chars) {
    // end moves only past whole characters that fit: an 'a' followed by a two-byte character, with
    // max_bytes 2, gives just the 'a'.
    std::size_t next = end;
    NextUtf8(host, next);
    if (next > max_bytes) break;
    end = next;
  }
  return host.substr(0, end);
}

std::string Utf8ToCp437(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    const auto c = static_cast<unsigned char>(utf8[pos]);
    if (c >= 0x20 && c < 0x7F) {
      out.push_back(static_cast<char>(c));
      ++pos;
      continue;
    }
    std::uint8_t b = 0;
    // Control codes have no glyph entry, so a line feed in host text comes out as '?'.
    out.push_back(UnicodeToCp437(NextUtf8(utf8, pos), b) ? static_cast<char>(b) : '?');
  }
  return out;
}

// Even CR and LF become glyphs here; TextToUtf8 is the one that keeps lines apart.
std::string Cp437ToUtf8(std::string_view cp437) {
  std::string out;
  for (const char c : cp437) AppendUtf8(out, Cp437ToUnicode(static_cast<std::uint8_t>(c)));
  return out;
}

std::string TextToUtf8(std::string_view cp437, bool lf_only) {
  std::string out;
  out.reserve(cp437.size() + cp437.size() / 8);
  for (std::size_t i = 0; i < cp437.size(); ++i) {
    const auto b = static_cast<std::uint8_t>(cp437[i]);
    // The length test comes first so that a CR in last place does not read past the end.
    if (b == '\r' && lf_only && i + 1 < cp437.size() && cp437[i + 1] == '\n') continue;
    if (b == '\r' || b == '\n' || b == '\f') {
      out.push_back(static_cast<char>(b));
    } else {
      AppendUtf8(out, Cp437ToUnicode(b));
    }
  }
  return out;
}

std::string EncodeOutput(std::string_view cp437, OutputEncoding encoding) {
  // The other encoding gets its bytes unchanged, CR LF included.
  if (encoding == OutputEncoding::Utf8Lf) return TextToUtf8(cp437, true);
  return std::string(cp437);
}

}  // namespace qlz

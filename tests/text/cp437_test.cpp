/*
 * Checks the conversions between code page 437 bytes, Unicode code points and UTF-8, from single
 * characters up to whole host strings. The byte conversions are run there and back over the code
 * page and then compared with tables of known glyphs. NextUtf8 both returns a code point and moves
 * a position through the text, so the tests look at the two results together. The later tests
 * cover cutting and measuring text by characters, and the plain ASCII replacements for code page
 * bytes.
 */
#include "text/cp437.h"

#include <gtest/gtest.h>

#include <string>

namespace qlz {
namespace {

TEST(Cp437Test, EveryByteRoundTripsThroughUnicodeAndUtf8) {
  for (int b = 1; b < 256; ++b) {
    const auto byte = static_cast<std::uint8_t>(b);
    const char32_t u = Cp437ToUnicode(byte);
    std::uint8_t back = 0;
    ASSERT_TRUE(UnicodeToCp437(u, back)) << std::hex << b;
    EXPECT_EQ(back, byte) << std::hex << b;
    std::string utf8;
    AppendUtf8(utf8, u);
    std::size_t pos = 0;
    EXPECT_EQ(NextUtf8(utf8, pos), u) << std::hex << b;
    // The position has to end exactly behind the bytes AppendUtf8 wrote, so writer and reader
    // agree on the length and not just on the value.
    EXPECT_EQ(pos, utf8.size());
  }
  // Byte 0 shows as a blank; the blank always reads back as 0x20.
  EXPECT_EQ(Cp437ToUnicode(0), U' ');
}

TEST(Cp437Test, ClassicGlyphs) {
  struct Case {
    std::uint8_t b;
    char32_t u;
  };
  const Case cases[] = {
      {0x01, U'\u263A'}, {0x0F, U'\u263C'}, {0x18, U'\u2191'}, {0x7F, U'\u2302'}, {0x80, U'\u00C7'},
      {0x81, U'\u00FC'}, {0x82, U'\u00E9'}, {0x9C, U'\u00A3'}, {0x9E, U'\u20A7'}, {0xB0, U'\u2591'},
      {0xB3, U'\u2502'}, {0xB7, U'\u2556'}, {0xBA, U'\u2551'}, {0xC4, U'\u2500'}, {0xC9, U'\u2554'},
      {0xCD, U'\u2550'}, {0xD4, U'\u2558'}, {0xDA, U'\u250C'}, {0xDB, U'\u2588'}, {0xDD, U'\u258C'},
      {0xE0, U'\u03B1'}, {0xE1, U'\u00DF'}, {0xFA, U'\u00B7'}, {0xFE, U'\u25A0'}, {0xFF, U'\u00A0'},
  };
  for (const Case& c : cases) EXPECT_EQ(Cp437ToUnicode(c.b), c.u) << std::hex << int{c.b};
}

TEST(Cp437Test, CharactersOutsideTheCodePage) {
  // A marker value: the output starts with known content so that the check after the loop can tell
  // whether a refused character wrote to it.
  std::uint8_t b = 0x42;
  for (char32_t u : {U'\u20AC', U'\u00C0', U'\u4E2D', U'\U0001F600', U'\uFFFD'}) {
    EXPECT_FALSE(UnicodeToCp437(u, b)) << std::hex << static_cast<unsigned>(u);
  }
  EXPECT_EQ(b, 0x42);  // left as it was
}

TEST(Cp437Test, MalformedUtf8) {
  struct Case {
    const char* text;
    std::size_t advance;
  };
  // Each malformed start costs one byte, however long a sequence its lead byte announces. For C3
  // followed by z the position stops at 1, so the z is still there to be read as itself, and a
  // loop over bad text keeps moving forward.
  const Case cases[] = {
      {"\x80z", 1},
      {"\xC3", 1},
      {"\xE2\x94", 1},
      {"\xC3z", 1},
      {"\xFF", 1},
      // Overlong forms of NUL, 'A' and '/', a surrogate, and a code point past U+10FFFF.
      {"\xC0\x80", 1},
      {"\xC1\x81", 1},
      {"\xE0\x80\xAF", 1},
      {"\xF0\x80\x80\xAF", 1},
      {"\xED\xA0\x80", 1},
      {"\xF4\x90\x80\x80", 1},
  };
  for (const Case& c : cases) {
    std::size_t pos = 0;
    EXPECT_EQ(NextUtf8(c.text, pos), U'\uFFFD') << c.text;
    EXPECT_EQ(pos, c.advance);
  }
  // The shortest form of each length, and the last code point, still decode.
  const struct {
    const char* text;
    char32_t u;
  } valid[] = {{"\xC2\x80", U'\u0080'},
               {"\xE0\xA0\x80", U'\u0800'},
               {"\xEF\xBF\xBD", U'\uFFFD'},
               {"\xF0\x90\x80\x80", U'\U00010000'},
               {"\xF4\x8F\xBF\xBF", U'\U0010FFFF'}};
  for (const auto& v : valid) {
    std::size_t pos = 0;
    EXPECT_EQ(NextUtf8(v.text, pos), v.u) << v.text;
    // U+FFFD written out properly gives the same value as a malformed sequence, so for that row
    // the position is what tells them apart: 3 bytes against 1.
    EXPECT_EQ(pos, std::string_view(v.text).size());
  }
}

// Host text is cut by the characters the screen shows for it, never inside one.
TEST(Cp437Test, CutHostTextCountsCharacters) {
  struct Case {
    const char* text;
    std::size_t chars;
    // Both limits hold at once, and npos means no byte limit. Of the five characters, 8 bytes
    // admit 2 + 2 + 3 = 7, and 1 byte admits nothing because the first needs 2.
    std::size_t bytes;
    const char* cut;
  };
  // é ½ ░ ▒ ▓: 2, 2, 3, 3 and 3 bytes; € is not in the code page, 😀 takes 4 bytes.
  const char* five = "\xC3\xA9\xC2\xBD\xE2\x96\x91\xE2\x96\x92\xE2\x96\x93";
  const Case cases[] = {
      {five, 8, std::string_view::npos, five},
      {five, 3, std::string_view::npos, "\xC3\xA9\xC2\xBD\xE2\x96\x91"},
      {five, 8, 8, "\xC3\xA9\xC2\xBD\xE2\x96\x91"},  // 8 bytes would split the 4th
      {five, 8, 1, ""},
      {"ABCDEFG\xC3\x89XYZ", 8, std::string_view::npos, "ABCDEFG\xC3\x89"},
      {"\xE2\x82\xAC\xF0\x9F\x98\x80x", 2, std::string_view::npos, "\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {"a\xC3", 2, std::string_view::npos, "a\xC3"},  // a malformed byte is one character
      {"abc", 0, std::string_view::npos, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.text << " " << c.chars << " " << c.bytes);
    EXPECT_EQ(CutHostText(c.text, c.chars, c.bytes), c.cut);
  }
  EXPECT_EQ(HostTextLength(five), 5u);
  EXPECT_EQ(HostTextLength(five), Utf8ToCp437(five).size());
  EXPECT_EQ(HostTextLength("\xE2\x82\xAC\xC3"), 2u);
  EXPECT_EQ(HostTextLength(""), 0u);
}

TEST(Cp437Test, AsciiStandIns) {
  struct Case {
    std::uint8_t b;
    char ascii;
  };
  const Case cases[] = {{'A', 'A'},  {' ', ' '},  {0x00, ' '}, {0xFF, ' '}, {0xB3, '|'},
                        {0xBA, '|'}, {0xC4, '-'}, {0xCD, '-'}, {0xC9, '+'}, {0xDA, '+'},
                        {0xB7, '+'}, {0xDB, '#'}, {0xB0, '#'}, {0x82, 'e'}, {0x9A, 'U'},
                        {0x9C, 'L'}, {0xAF, '>'}, {0xE0, 'a'}, {0xFE, '#'}, {0x10, '>'}};
  for (const Case& c : cases) EXPECT_EQ(AsciiStandIn(c.b), c.ascii) << std::hex << int{c.b};
  // The table samples 20 bytes; this sweep holds the rest to printable ASCII too, 0x20 to 0x7E.
  for (int b = 0; b < 256; ++b) {
    const char ascii = AsciiStandIn(static_cast<std::uint8_t>(b));
    EXPECT_TRUE(ascii >= 0x20 && ascii < 0x7F) << std::hex << b;
  }
}

}  // namespace
}  // namespace qlz

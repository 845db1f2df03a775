// Code page 437 <-> Unicode: the classic glyph of every byte, and the reverse lookup that
// answers "not representable" instead of guessing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qlz {

// The glyph shown for byte b (0x00 shows as a blank, 0xFF as a no-break space).
char32_t Cp437ToUnicode(std::uint8_t b);
// The byte whose glyph is u; false when no byte has it. Byte 0 is never produced.
bool UnicodeToCp437(char32_t u, std::uint8_t& b);

// An ASCII character that stands in for byte b's glyph on a terminal that cannot show it:
// lines become - | +, shades and blocks #, accented letters their base letter, and
// anything else without a likeness '?'. Printable ASCII stands for itself.
char AsciiStandIn(std::uint8_t b);

// Host text (UTF-8: paths, mount points) as the screen shows it: code page 437 bytes, '?'
// for a character without a glyph there.
std::string Utf8ToCp437(std::string_view utf8);
// Screen text back to host text.
std::string Cp437ToUtf8(std::string_view cp437);

// UTF-8 helpers for the sources and the terminal.
void AppendUtf8(std::string& out, char32_t u);
// Decodes one code point at pos and advances pos; malformed input gives U+FFFD and
// advances by one byte.
char32_t NextUtf8(std::string_view text, std::size_t& pos);

}  // namespace qlz

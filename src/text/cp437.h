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

// Limits on host text count the characters the screen shows for it, one per character as
// Utf8ToCp437 converts, not its bytes. A character takes at most this many bytes.
constexpr std::size_t kMaxBytesPerChar = 4;
// The bytes a ShortString needs to hold host text of `chars` characters (at most 255).
constexpr int HostCapacity(int chars) {
  return chars * static_cast<int>(kMaxBytesPerChar) < 255
             ? chars * static_cast<int>(kMaxBytesPerChar)
             : 255;
}
// The number of screen characters of host text.
std::size_t HostTextLength(std::string_view host);
// The longest start of host text of at most max_chars characters and max_bytes bytes; it
// never ends inside a character. Cutting the host text keeps characters that the code page
// lacks, which a round trip through code page 437 would turn into '?'.
std::string_view CutHostText(std::string_view host, std::size_t max_chars,
                             std::size_t max_bytes = std::string_view::npos);

// UTF-8 helpers for the sources and the terminal.
void AppendUtf8(std::string& out, char32_t u);
// Decodes one code point at pos and advances pos; malformed input gives U+FFFD and
// advances by one byte.
char32_t NextUtf8(std::string_view text, std::size_t& pos);

// How report text and printouts leave the program: the code page 437 bytes with CR LF line
// ends as they are, or each character as its UTF-8 glyph with LF line ends. Form feeds
// stay in both.
enum class OutputEncoding : std::uint8_t { Cp437CrLf, Utf8Lf };

// Code page 437 text with CR LF line ends in UTF-8: every byte as its glyph, except CR, LF
// and form feed, which stay control characters; with lf_only a CR right before an LF is
// dropped. Text cut between a CR and its LF keeps that CR.
std::string TextToUtf8(std::string_view cp437, bool lf_only);

// The text as encoding writes it.
std::string EncodeOutput(std::string_view cp437, OutputEncoding encoding);

}  // namespace qlz

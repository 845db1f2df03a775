// The text primitives of the whole system. Positions count from 1; a start of 0 counts as
// 1; case folding concerns only A-Z. None reports an error: arguments out of range are
// clamped. The searches and comparisons allocate nothing.
#pragma once

#include <cstdint>
#include <string_view>

#include "text/short_string.h"

namespace qlz {

ShortString LongToText(std::int32_t value);
ShortString LongToTextWidth(std::int32_t value, std::int16_t width);
void LowerCaseInPlace(ShortString& text);
void PadWithChar(ShortString& text, std::uint8_t fill, std::uint8_t width);
void TrimLeadingChar(ShortString& text, std::uint8_t ch);
void TrimTrailingChar(ShortString& text, std::uint8_t ch);
void AppendLimited(ShortString& dest, std::string_view source, std::uint8_t max);
void CopyText(ShortString& dest, std::string_view source);
int FindText(std::string_view text, std::string_view pattern, std::uint8_t start);
int FindTextNoCase(std::string_view text, std::string_view pattern, std::uint8_t start);
// -1, 0 or +1.
int CompareNoCase(std::string_view a, std::string_view b);  // whole texts
int CompareNoCase(std::string_view a, std::string_view b, std::uint8_t start_a,
                  std::uint8_t start_b, std::uint8_t max_len);
void ReplaceChars(ShortString& text, std::uint8_t find, std::uint8_t repl, std::uint8_t start,
                  std::uint8_t count);
int FindFirstOfSet(std::string_view text, std::string_view set, std::uint8_t start);
int CountSpanOfSet(std::string_view text, std::string_view set, std::uint8_t start);
void NextToken(ShortString& token, std::string_view source, std::string_view delimiters,
               std::uint8_t& pos);
void NextTokenSkipping(ShortString& token, std::string_view source, std::string_view delimiters,
                       std::uint8_t& pos);
void DeleteChars(ShortString& text, std::int16_t index, std::int16_t count);
ShortString CopySubText(std::string_view text, std::int16_t index, std::int16_t count);
ShortString PadRight(std::string_view text, std::uint8_t width);
ShortString PadLeft(std::string_view text, std::uint8_t width);

// Folds one byte as the system does: only A-Z become a-z.
constexpr std::uint8_t FoldCase(std::uint8_t c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<std::uint8_t>(c + ('a' - 'A')) : c;
}
constexpr std::uint8_t UpCase(std::uint8_t c) {
  return (c >= 'a' && c <= 'z') ? static_cast<std::uint8_t>(c - ('a' - 'A')) : c;
}

}  // namespace qlz

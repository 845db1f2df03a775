#include "entries/issue_number.h"

#include "text/text_ops.h"

namespace qlz {

std::uint8_t IssueNumber(std::string_view text) {
  // The compact stored form: code 1, then the number's byte.
  if (text.size() == 2 && text[0] == '\x01') return static_cast<std::uint8_t>(text[1]);
  // Exact prefixes, case included; leading blanks make a text fail them.
  if (!text.starts_with("Quarterlyzine #") && !text.starts_with("QLZ #")) return 0;
  constexpr std::string_view kDigits = "0123456789";
  const int first = FindFirstOfSet(text, kDigits, 1);
  if (first == 0) return 0;
  const int run = CountSpanOfSet(text, kDigits, static_cast<std::uint8_t>(first));
  int value = 0;
  for (int i = 0; i < run; ++i) {
    value = value * 10 + (text[static_cast<std::size_t>(first - 1 + i)] - '0');
    if (value > 255) return 0;  // stops the run from overflowing, too
  }
  return static_cast<std::uint8_t>(value);
}

}  // namespace qlz

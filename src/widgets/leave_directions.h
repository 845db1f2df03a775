// Which arrow keys end a widget when its highlight or cursor is at that edge. Dialogs with
// several fields store their neighbour numbers here; the widgets only test for zero.
#pragma once

#include <cstdint>
#include <string_view>

#include "text/text_ops.h"

namespace qlz {

struct LeaveDirections {
  std::uint8_t Up = 0;
  std::uint8_t Right = 0;
  std::uint8_t Down = 0;
  std::uint8_t Left = 0;
};

inline constexpr LeaveDirections kNoLeave{0, 0, 0, 0};
inline constexpr LeaveDirections kLeaveUpDown{1, 0, 1, 0};

// Characters that count as hot letters: "!" to "z".
constexpr bool IsHotLetterChar(std::uint8_t c) {
  return c >= 33 && c <= 122;
}

// The next item after choice, wrapping from the last to the first, whose hot letter is the
// upper-cased character of key; choice itself when no other item has it.
constexpr int NextHotLetterItem(std::string_view hot_letters, int choice, std::uint8_t key_char) {
  const int n = static_cast<int>(hot_letters.size());
  const std::uint8_t letter = UpCase(key_char);
  for (int step = 1; step < n; ++step) {
    const int c = (choice - 1 + step) % n + 1;
    if (static_cast<std::uint8_t>(hot_letters[static_cast<std::size_t>(c - 1)]) == letter) return c;
  }
  return choice;
}

}  // namespace qlz

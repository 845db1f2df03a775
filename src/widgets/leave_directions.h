// Which arrow keys end a widget when its highlight or cursor is at that edge. Dialogs with
// several fields store their neighbour numbers here; the widgets only test for zero.
#pragma once

#include <cstdint>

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

}  // namespace qlz

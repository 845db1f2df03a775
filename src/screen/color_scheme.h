// The interface colours, filled at start-up from the screen library's data records 1-5.
#pragma once

#include <cstdint>

namespace qlz {

struct ColorScheme {
  std::uint8_t Colors[14] = {7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7};
  std::uint8_t ListColors[4] = {7, 7, 7, 7};
  std::uint8_t MenuColors[4] = {7, 7, 7, 7};
  std::uint8_t HelpColors[4] = {7, 7, 7, 7};
  std::uint8_t ChooserColors[7] = {7, 7, 7, 7, 7, 7, 7};
};

}  // namespace qlz

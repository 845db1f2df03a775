// The issue number derived from an entry's Issue text: 1 to 255 for a numbered issue of the
// magazine, 0 for anything else.
#pragma once

#include <cstdint>
#include <string_view>

namespace qlz {

std::uint8_t IssueNumber(std::string_view text);

}  // namespace qlz

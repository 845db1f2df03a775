// Decimal text with a comma between groups of three digits: 1234567 -> "1,234,567".
#pragma once

#include <cstdint>

#include "text/short_string.h"

namespace qlz {

// 64-bit, because today's disks hold more than 2^31 bytes. A negative value is written
// with "-" in front of its grouped magnitude.
ShortString FormatThousands(std::int64_t n);

}  // namespace qlz

#include "entries/format_thousands.h"

namespace qlz {

ShortString FormatThousands(std::int64_t n) {
  // Magnitude as unsigned, so that the most negative value has one as well.
  std::uint64_t magnitude =
      n < 0 ? 0u - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
  char digits[20];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  ShortString text;
  if (n < 0) text.Append('-');
  // Digits come out lowest first; a comma goes before every group of three from the right.
  for (int i = count - 1; i >= 0; --i) {
    text.Append(digits[i]);
    if (i > 0 && i % 3 == 0) text.Append(',');
  }
  return text;
}

}  // namespace qlz

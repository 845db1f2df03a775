// PC text attribute colours on curses terminals.
#pragma once

namespace qlz {

// PC colour order is blue-green-red from bit 0; curses has red at bit 0 and blue at bit 2.
// Bit 3 (bright) stays: curses colours 8-15 are the bright ones.
constexpr short CursesColor(int pc) {
  const int rgb = ((pc & 1) << 2) | (pc & 2) | ((pc & 4) >> 2);
  return static_cast<short>(rgb | (pc & 8));
}

// Colour pair of a foreground/background pair: 16 x 8 pairs where the terminal has 16
// colours, 8 x 8 otherwise. Pair 0 is fixed to light grey on black, so the index is
// arranged with an exclusive-or so that that combination falls on it.
constexpr short PairOf(int fg, int bg, bool sixteen) {
  const int index = sixteen ? (bg * 16 + fg) : (bg * 8 + fg);
  return static_cast<short>(index ^ 7);
}

}  // namespace qlz

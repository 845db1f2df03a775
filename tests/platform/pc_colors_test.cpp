/*
 * Checks the translation of PC colour numbers to curses numbers and the numbering of colour pairs,
 * calling both functions without opening a terminal.
 */
#include "platform/pc_colors.h"

#include <gtest/gtest.h>

#include <set>

namespace qlz {
namespace {

// PC colours keep blue in bit 0 and red in bit 2, curses the reverse; the brightness bit stays, so
// 9 (8+1) becomes 12 (8+4).
TEST(PcColorsTest, RedAndBlueSwap) {
  struct Case {
    int pc;
    short curses;
  };
  // curses: 0 black 1 red 2 green 3 yellow 4 blue 5 magenta 6 cyan 7 white.
  const Case cases[] = {{0, 0}, {1, 4}, {2, 2},  {3, 6},   {4, 1},  {5, 5},   {6, 3},
                        {7, 7}, {8, 8}, {9, 12}, {10, 10}, {12, 9}, {14, 11}, {15, 15}};
  for (const Case& c : cases) EXPECT_EQ(CursesColor(c.pc), c.curses) << c.pc;
}

// Curses reserves pair 0 for the terminal's default colours.
TEST(PcColorsTest, PairsAreDistinctAndLightGreyOnBlackIsPairZero) {
  for (bool sixteen : {false, true}) {
    const int fgs = sixteen ? 16 : 8;
    std::set<short> seen;
    for (int bg = 0; bg < 8; ++bg)
      for (int fg = 0; fg < fgs; ++fg) {
        const short pair = PairOf(fg, bg, sixteen);
        EXPECT_GE(pair, 0);
        EXPECT_LT(pair, fgs * 8);  // fits 64 pairs on 8-colour terminals
        seen.insert(pair);
      }
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(fgs * 8));
    EXPECT_EQ(PairOf(7, 0, sixteen), 0);
  }
}

}  // namespace
}  // namespace qlz

/*
 * Checks the scripted terminal that other tests rely on: the order and codes of keys, the error
 * when the script runs out, the polls that hide a later key, and the count of beeps with the
 * virtual clock. Each test builds its own terminal, scripts it and then plays the program's part
 * by polling and reading.
 */
#include "support/memory_terminal.h"

#include <gtest/gtest.h>

#include <string>

namespace qlz {
namespace {

TEST(MemoryTerminalTest, ScriptedKeysAndTypedText) {
  MemoryTerminal terminal;
  terminal.PressKeys({keys::F1, keys::Esc});
  terminal.TypeText("aZ 9\r");
  EXPECT_EQ(terminal.PendingKeys(), 7u);
  // The low byte of a typed key is its character: 0x61 is 'a', 0x5A is 'Z', 0x39 is '9'. Two
  // pressed keys and five typed ones make the 7 pending.
  const KeyCode expected[] = {keys::F1,    keys::Esc, 0x1E61,     0x2C5A,
                              keys::Space, 0x0A39,    keys::Enter};
  for (KeyCode key : expected) {
    EXPECT_TRUE(terminal.KeyPressed());
    EXPECT_EQ(terminal.ReadKey(), key);
  }
  // Polling an empty script just answers false; only a read throws.
  EXPECT_FALSE(terminal.KeyPressed());
  EXPECT_EQ(terminal.KeysRead(), 7u);
}

TEST(MemoryTerminalTest, RunningOutOfKeysFailsWithTheScreen) {
  MemoryTerminal terminal;
  Cell cells[kScreenCells];
  const std::string title = "Main menu";
  // Cell i of the grid is column i + 1 of row 1, so the title starts at the top left.
  for (std::size_t i = 0; i < title.size(); ++i) cells[i].ch = static_cast<std::uint8_t>(title[i]);
  terminal.Present(cells, 1, 1, 0x0607);
  terminal.PressKey(keys::Enter);
  terminal.ReadKey();
  try {
    terminal.ReadKey();
    FAIL() << "ReadKey returned without a scripted key";
  } catch (const ScriptExhausted& e) {
    const std::string message = e.what();
    // One key was read before, so the message must name the second as the missing one.
    EXPECT_NE(message.find("key 2"), std::string::npos) << message;
    EXPECT_NE(message.find(" 1|Main menu"), std::string::npos) << message;
  }
}

TEST(MemoryTerminalTest, KeyTypedLaterIsSeenAtTheRightPoll) {
  MemoryTerminal terminal;
  terminal.PressKeyLater(keys::Esc, 9);
  terminal.PressKey(0x1579);
  // A loop polling once per record sees the Esc at record 10.
  int seen_at = 0;
  // Polls 1 to 9 answer false and the 10th true. The limit of 20 ends the loop if the key never
  // shows, leaving seen_at at 0.
  for (int record = 1; record <= 20 && seen_at == 0; ++record) {
    if (terminal.KeyPressed()) seen_at = record;
  }
  EXPECT_EQ(seen_at, 10);
  EXPECT_TRUE(terminal.KeyPressed());  // stays visible until read
  EXPECT_EQ(terminal.ReadKey(), keys::Esc);
  EXPECT_TRUE(terminal.KeyPressed());  // the next key was typed at once
  EXPECT_EQ(terminal.ReadKey(), 0x1579);

  // Polls made while earlier keys wait do not count for the later one; ReadKey does not
  // wait for it to become visible.
  terminal.PressKey(keys::Enter);
  terminal.PressKeyLater(keys::Esc, 2);
  // These two polls see Enter, which is in front, and do not use up the two hidden polls of Esc.
  // Those start after Enter is read: false, false, then true.
  EXPECT_TRUE(terminal.KeyPressed());
  EXPECT_TRUE(terminal.KeyPressed());
  EXPECT_EQ(terminal.ReadKey(), keys::Enter);
  EXPECT_FALSE(terminal.KeyPressed());
  EXPECT_FALSE(terminal.KeyPressed());
  EXPECT_TRUE(terminal.KeyPressed());
  terminal.PressKeyLater(keys::F1, 5);
  EXPECT_EQ(terminal.ReadKey(), keys::Esc);
  // F1 still has all 5 hidden polls left, yet the read returns it at once.
  EXPECT_EQ(terminal.ReadKey(), keys::F1);
}

TEST(MemoryTerminalTest, BeepCountAndClock) {
  MemoryTerminal terminal;
  terminal.Sound(880);
  terminal.Delay(60);
  terminal.Sound(440);
  terminal.Delay(60);
  terminal.NoSound();
  terminal.Sound(1000);
  // Counts as a new start although 1000 Hz was still sounding. The starts are 880, 440, 1000 and
  // 880: four tones, two of them beeps.
  terminal.Sound(880);
  terminal.NoSound();
  EXPECT_EQ(terminal.BeepCount(), 2);
  EXPECT_EQ(terminal.NowMs(), 120);
  EXPECT_EQ(terminal.Tones().size(), 4u);
  EXPECT_EQ(terminal.SoundingHz(), 0);
}

}  // namespace
}  // namespace qlz

// The host display and keyboard behind the cell screen. Two realisations: the real
// terminal on ncursesw and an in-memory one for tests.
#pragma once

#include <cstdint>

#include "platform/cell.h"

namespace qlz {

// Beeps closer together than this sound as one: a beep never holds up the keys after it.
constexpr int kBeepIntervalMs = 120;

class Terminal {
 public:
  virtual ~Terminal() = default;

  // Brings the terminal up to date with the 80 x 25 grid and the cursor, sending only
  // what changed since the last call. Called before every key read, key test and delay.
  virtual void Present(const Cell (&cells)[kScreenCells], int cursor_row, int cursor_col,
                       CursorShape shape) = 0;

  // Blocks until a key arrives and returns it as a PC KeyCode. A lost terminal or a
  // termination signal never returns here: the realisation ends the program cleanly.
  virtual KeyCode ReadKey() = 0;
  // True when a key is waiting; the key is not consumed.
  virtual bool KeyPressed() = 0;

  // Tone on (hz > 18) and off; a terminal without a speaker rings its bell on tone start.
  virtual void Sound(int hz) = 0;
  virtual void NoSound() = 0;
  // Waits ms milliseconds.
  virtual void Delay(int ms) = 0;
  // Milliseconds on a clock that only runs forward (the beep's rate is measured on it).
  virtual std::int64_t NowMs() const = 0;

  // Display facts read at start-up.
  virtual bool IsMonochrome() const = 0;
  virtual CursorShape InitialCursorShape() const = 0;
};

}  // namespace qlz

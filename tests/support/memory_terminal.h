// A terminal held in memory for tests: keys come from a script, the presented grid, cursor
// and sound can be read back, and Delay only advances a virtual clock.
#pragma once

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cell.h"
#include "platform/terminal.h"

namespace qlz {

// Thrown by MemoryTerminal::ReadKey when the program waits for a key the test did not
// script. The message shows how many keys were read and the screen at that moment.
class ScriptExhausted : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class MemoryTerminal : public Terminal {
 public:
  // One tone start: the frequency and the virtual time it began at.
  struct Tone {
    int hz;
    std::int64_t at_ms;
  };

  MemoryTerminal();

  // A hand-typed key comes kTypingPauseMs after the program starts waiting for it: ReadKey
  // advances the clock by that much.
  static constexpr int kTypingPauseMs = 200;

  // Key script. Keys are read in the order they were added. PressKey and TypeText script
  // keys typed by hand.
  void PressKey(KeyCode key);
  void PressKeys(std::initializer_list<KeyCode> keys);
  // Each byte of text (code page 437) as the key that types it: 'a' is 0x1E61, ' ' is
  // 0x3920, '\r' is Enter.
  void TypeText(std::string_view text);
  // As TypeText, but the keys arrive all at once, as a paste does: reading them takes no
  // time.
  void PasteText(std::string_view text);
  // A key typed while the program works: KeyPressed answers false to the first
  // `hidden_polls` polls made while this key is the next one in the script, and true from
  // then on. PressKeyLater(Esc, 9) lets a loop that polls once per record see Esc at its
  // 10th record. ReadKey returns it at once (the program waited for it).
  void PressKeyLater(KeyCode key, int hidden_polls);
  // Keys scripted and not read yet.
  std::size_t PendingKeys() const { return script_.size(); }
  // Keys read so far.
  std::size_t KeysRead() const { return keys_read_; }

  // What the terminal shows: the grid as of the last Present. 1-based.
  const Cell& CellAt(int row, int col) const;
  // Row `row` as its 80 code page 437 bytes; or `length` bytes from column `col`.
  std::string RowText(int row) const;
  std::string RowText(int row, int col, int length) const;
  // The whole screen as 25 lines of text, for failure messages.
  std::string ScreenText() const;
  int CursorRow() const { return cursor_row_; }
  int CursorCol() const { return cursor_col_; }
  CursorShape Shape() const { return shape_; }
  // Number of Present calls so far.
  int PresentCount() const { return present_count_; }

  // Sound. BeepCount is the number of tone starts at 880 Hz: each Beep starts exactly one
  // (its second tone is 440 Hz), so it counts beeps as long as nothing else plays 880 Hz.
  int BeepCount() const;
  const std::vector<Tone>& Tones() const { return tones_; }
  // Frequency now sounding, 0 for silence.
  int SoundingHz() const { return sounding_hz_; }

  // Virtual clock: the sum of every Delay and of the pauses before typed keys.
  std::int64_t NowMs() const override { return now_ms_; }

  // Display kind reported at start-up.
  void SetMonochrome(bool mono) { monochrome_ = mono; }

  // Terminal.
  void Present(const Cell (&cells)[kScreenCells], int cursor_row, int cursor_col,
               CursorShape shape) override;
  KeyCode ReadKey() override;
  bool KeyPressed() override;
  void Sound(int hz) override;
  void NoSound() override;
  void Delay(int ms) override;
  bool IsMonochrome() const override { return monochrome_; }
  CursorShape InitialCursorShape() const override;

 private:
  struct ScriptedKey {
    KeyCode key;
    int hidden_polls;
    int pause_ms;  // the clock's advance when ReadKey returns the key
  };

  std::deque<ScriptedKey> script_;
  int front_polls_ = 0;  // polls made while script_.front() was the next key
  std::size_t keys_read_ = 0;
  Cell cells_[kScreenCells];
  int cursor_row_ = 1;
  int cursor_col_ = 1;
  CursorShape shape_ = 0x0607;
  int present_count_ = 0;
  std::vector<Tone> tones_;
  int sounding_hz_ = 0;
  std::int64_t now_ms_ = 0;
  bool monochrome_ = false;
};

}  // namespace qlz

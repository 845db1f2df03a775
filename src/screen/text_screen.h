// The 80 x 25 cell screen every picture of the program is drawn on. Drawing changes the
// grid held here; the grid reaches the terminal before every key read, key test and delay.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/terminal.h"
#include "screen/cell.h"

namespace qlz {

class TextScreen {
 public:
  explicit TextScreen(Terminal& terminal);

  // Drawing. Coordinates are 1-based (row, col); none of these moves the cursor.
  void WriteText(int row, int col, std::uint8_t attr, std::string_view text);
  void WriteChars(int row, int col, std::string_view text);
  void WriteCentered(int row, int first_col, int last_col, std::uint8_t attr,
                     std::string_view text);
  void FillRect(int row, int col, int height, int width, std::uint8_t attr, std::uint8_t ch);
  void PaintRect(int row, int col, int height, int width, std::uint8_t attr);
  void DrawFrame(int row, int col, int height, int width, std::uint8_t inner_attr,
                 std::uint8_t frame_attr, const FrameChars& frame);
  CellBlock SaveRect(int row, int col, int height, int width) const;
  void PutImage(int row, int col, const CellBlock& block);
  void RestoreRect(int row, int col, int height, int width, const CellBlock& full);
  // direction 0 moves rows up, 1 down; freed rows become blanks in attr. lines of 0 or
  // more than the height blanks the whole rectangle.
  void ScrollRect(int row, int col, int height, int width, int lines, int direction,
                  std::uint8_t attr);

  // Cursor. GetCursor packs row in the high byte and column in the low byte.
  void SetCursor(int row, int col);
  std::uint16_t GetCursor() const;
  CursorShape GetCursorShape() const { return shape_; }
  void SetCursorShape(CursorShape shape) { shape_ = shape; }

  // Keyboard, sound and clock.
  KeyCode ReadKey();
  bool KeyPressed();
  // The same without sending the grid first, for loops that send it on their own schedule.
  bool KeyWaiting() { return terminal_.KeyPressed(); }
  // A short tone that never waits; beeps less than kBeepIntervalMs apart sound once.
  void Beep();
  void Sound(int hz);
  void NoSound();
  void Delay(int ms);

  // Start-up.
  void DetectVideo();
  void CalibrateDelay();

  // Video state set by DetectVideo (SnowCheck may be changed by the display options).
  AdapterKind adapter_kind() const { return adapter_kind_; }
  bool snow_check() const { return snow_check_; }
  void set_snow_check(bool on) { snow_check_ = on; }
  int rows() const { return kScreenRows; }
  int cols() const { return kScreenCols; }

  // Reading cells back (what SaveRect sees); 1-based.
  const Cell& CellAt(int row, int col) const { return cells_[(row - 1) * kScreenCols + col - 1]; }
  // Sends the grid to the terminal now, unless nothing changed since the last time.
  void Flush();
  Terminal& terminal() { return terminal_; }

 private:
  Cell& At(int row, int col) { return cells_[(row - 1) * kScreenCols + col - 1]; }
  // The cell at (row, col), or nullptr off the screen: writes past the edges are dropped
  // (no caller makes them; the guard keeps a wrong one from overwriting memory).
  Cell* Find(int row, int col) {
    if (row < 1 || row > kScreenRows || col < 1 || col > kScreenCols) return nullptr;
    return &At(row, col);
  }
  // Every drawing call writes through these, which note whether the grid changed.
  void Put(Cell& cell, Cell value) {
    if (cell == value) return;
    cell = value;
    dirty_ = true;
  }
  void Put(Cell& cell, std::uint8_t ch, std::uint8_t attr) {
    Put(cell, Cell{ch, attr == KeepAttr ? cell.attr : attr});
  }

  Terminal& terminal_;
  Cell cells_[kScreenCells];
  int cursor_row_ = 1;
  int cursor_col_ = 1;
  CursorShape shape_ = 0x0607;
  // What the terminal was last given.
  bool presented_ = false;
  bool dirty_ = false;  // a cell changed since the last Present
  int presented_row_ = 0;
  int presented_col_ = 0;
  CursorShape presented_shape_ = 0;
  // When the last beep sounded.
  bool beeped_ = false;
  std::int64_t last_beep_ms_ = 0;
  AdapterKind adapter_kind_ = AdapterKind::VGA;
  bool snow_check_ = false;
};

// The 1-based position of the first entry of keys equal to key, 0 if none.
int FindKey(KeyCode key, const KeyList& keys);

}  // namespace qlz

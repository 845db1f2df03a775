/*
 * Queues scripted keys that ReadKey takes from the front, while KeyPressed only looks at the front
 * key and can hide it for some polls. Present copies the caller's grid, so CellAt, RowText and
 * ScreenText read that copy until the next Present. One virtual clock, moved on by ReadKey and
 * Delay, stamps the tones, so results do not depend on real time.
 */
#include "support/memory_terminal.h"

#include <algorithm>
#include <cstdio>

#include "platform/char_keys.h"

namespace qlz {

MemoryTerminal::MemoryTerminal() = default;

void MemoryTerminal::PressKey(KeyCode key) {
  script_.push_back({key, 0, kTypingPauseMs});
}

void MemoryTerminal::PressKeys(std::initializer_list<KeyCode> keys) {
  for (KeyCode key : keys) PressKey(key);
}

void MemoryTerminal::TypeText(std::string_view text) {
  for (char ch : text) PressKey(KeyOfChar(static_cast<std::uint8_t>(ch)));
}

void MemoryTerminal::PasteText(std::string_view text) {
  for (char ch : text) script_.push_back({KeyOfChar(static_cast<std::uint8_t>(ch)), 0, 0});
}

void MemoryTerminal::PressKeyLater(KeyCode key, int hidden_polls) {
  script_.push_back({key, std::max(0, hidden_polls), 0});
}

const Cell& MemoryTerminal::CellAt(int row, int col) const {
  // Row and column are not range-checked here, so callers must stay on the grid. With 80 columns,
  // row 2, column 1 is cell 80.
  return cells_[(row - 1) * kScreenCols + (col - 1)];
}

std::string MemoryTerminal::RowText(int row) const {
  return RowText(row, 1, kScreenCols);
}

std::string MemoryTerminal::RowText(int row, int col, int length) const {
  std::string text;
  for (int c = col; c < col + length && c <= kScreenCols; ++c) {
    text.push_back(static_cast<char>(CellAt(row, c).ch));
  }
  return text;
}

std::string MemoryTerminal::ScreenText() const {
  std::string text;
  for (int r = 1; r <= kScreenRows; ++r) {
    char label[8];
    std::snprintf(label, sizeof label, "%2d|", r);
    text += label;
    text += RowText(r);
    text += "|\n";
  }
  return text;
}

int MemoryTerminal::BeepCount() const {
  return static_cast<int>(
      std::count_if(tones_.begin(), tones_.end(), [](const Tone& t) { return t.hz == 880; }));
}

void MemoryTerminal::Present(const Cell (&cells)[kScreenCells], int cursor_row, int cursor_col,
                             CursorShape shape) {
  std::copy(std::begin(cells), std::end(cells), std::begin(cells_));
  cursor_row_ = cursor_row;
  cursor_col_ = cursor_col;
  shape_ = shape;
  ++present_count_;
}

KeyCode MemoryTerminal::ReadKey() {
  // The check comes before any change, so a throw leaves the clock and key count as they were.
  if (script_.empty()) {
    throw ScriptExhausted("MemoryTerminal: the program waits for key " +
                          std::to_string(keys_read_ + 1) +
                          " but the script has no more keys. Screen:\n" + ScreenText());
  }
  const KeyCode key = script_.front().key;
  now_ms_ += script_.front().pause_ms;
  script_.pop_front();
  // The poll count belongs to the key just removed; without the reset the next key would show up
  // too early.
  front_polls_ = 0;
  ++keys_read_;
  return key;
}

bool MemoryTerminal::KeyPressed() {
  if (script_.empty()) return false;
  // With hidden_polls 2, polls one and two answer false and count up to 2; the third answers true.
  if (front_polls_ < script_.front().hidden_polls) {
    ++front_polls_;
    return false;
  }
  return true;
}

void MemoryTerminal::Sound(int hz) {
  tones_.push_back({hz, now_ms_});
  sounding_hz_ = hz;
}

void MemoryTerminal::NoSound() {
  sounding_hz_ = 0;
}

void MemoryTerminal::Delay(int ms) {
  now_ms_ += std::max(0, ms);
}

CursorShape MemoryTerminal::InitialCursorShape() const {
  return monochrome_ ? 0x0B0C : 0x0607;
}

}  // namespace qlz

// An in-memory terminal that keeps what the screen showed at every key read, so that a
// message that closed itself can still be read, and can act on each key before the
// program gets it.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "platform/cell.h"
#include "support/memory_terminal.h"
#include "text/cp437.h"

namespace qlz::testing {

// The screen and cursor as the program showed them while it waited for a key.
struct Snapshot {
  std::array<Cell, kScreenCells> cells;
  int cursor_row = 0;
  int cursor_col = 0;
  CursorShape shape = 0;
  int beeps = 0;

  const Cell& At(int row, int col) const {
    return cells[static_cast<std::size_t>((row - 1) * kScreenCols + col - 1)];
  }
  // The row's code page 437 bytes.
  std::string RowText(int row) const {
    std::string text;
    for (int col = 1; col <= kScreenCols; ++col) text.push_back(static_cast<char>(At(row, col).ch));
    return text;
  }
  // Columns first..last of row as UTF-8.
  std::string Text(int row, int first = 1, int last = kScreenCols) const {
    std::string text;
    for (int col = first; col <= last; ++col) AppendUtf8(text, Cp437ToUnicode(At(row, col).ch));
    return text;
  }
  // True when some row holds the UTF-8 text.
  bool Shows(const std::string& utf8) const {
    for (int row = 1; row <= kScreenRows; ++row) {
      if (Text(row).find(utf8) != std::string::npos) return true;
    }
    return false;
  }
};

class RecordingTerminal : public MemoryTerminal {
 public:
  KeyCode ReadKey() override {
    Snapshot shot;
    for (int row = 1; row <= kScreenRows; ++row)
      for (int col = 1; col <= kScreenCols; ++col)
        shot.cells[static_cast<std::size_t>((row - 1) * kScreenCols + col - 1)] = CellAt(row, col);
    shot.cursor_row = CursorRow();
    shot.cursor_col = CursorCol();
    shot.shape = Shape();
    shot.beeps = BeepCount();
    snapshots.push_back(shot);
    seen_.push_back(ScreenText());
    const KeyCode key = MemoryTerminal::ReadKey();
    if (before_key) before_key(key);
    return key;
  }

  // The screens shown when keys were read, oldest first, as text.
  const std::vector<std::string>& Seen() const { return seen_; }
  // True when some screen shown at a key read contained text.
  bool Showed(const std::string& text) const {
    for (const std::string& s : seen_) {
      if (s.find(text) != std::string::npos) return true;
    }
    return false;
  }
  // Index of the first screen containing text after screen `from`; -1 when none.
  int FirstShowing(const std::string& text, int from = -1) const {
    for (int i = from + 1; i < static_cast<int>(seen_.size()); ++i) {
      if (seen_[static_cast<std::size_t>(i)].find(text) != std::string::npos) return i;
    }
    return -1;
  }

  std::vector<Snapshot> snapshots;
  // Runs with each key just before the program gets it.
  std::function<void(KeyCode)> before_key;

 private:
  std::vector<std::string> seen_;
};

}  // namespace qlz::testing

// Helpers of the main-line tests: a terminal that keeps a picture of the screen at every
// key read, and a file system whose current and program directories are chosen by the test.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "platform/memory_terminal.h"
#include "platform/posix_file_system.h"
#include "screen/cell.h"

namespace qlz::testing {

// The screen and cursor as the program showed them while it waited for a key.
struct Snapshot {
  std::array<Cell, kScreenCells> cells;
  int cursor_row = 0;
  int cursor_col = 0;
  int beeps = 0;

  const Cell& At(int row, int col) const {
    return cells[static_cast<std::size_t>((row - 1) * kScreenCols + col - 1)];
  }
  std::string RowText(int row) const {
    std::string text;
    for (int col = 1; col <= kScreenCols; ++col) text.push_back(static_cast<char>(At(row, col).ch));
    return text;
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
    shot.beeps = BeepCount();
    snapshots.push_back(shot);
    const KeyCode key = MemoryTerminal::ReadKey();
    if (before_key) before_key(key);
    return key;
  }

  std::vector<Snapshot> snapshots;
  // Runs with each key just before the program gets it.
  std::function<void(KeyCode)> before_key;
};

// The real files, with the current and the program's directory set by the test.
class PlacedFileSystem : public PosixFileSystem {
 public:
  PlacedFileSystem(std::string current, std::string program)
      : current_(std::move(current)), program_(std::move(program)) {}
  std::string CurrentDirectory() override { return current_; }
  std::string ProgramDirectory() override { return program_; }

 private:
  std::string current_;
  std::string program_;
};

// The directory holding the built screen library, ending with '/'.
inline std::string BuildDirectory() {
  std::string dir = QLZ_BUILD_DIR;
  if (dir.empty() || dir.back() != '/') dir.push_back('/');
  return dir;
}

}  // namespace qlz::testing

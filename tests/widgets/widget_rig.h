// A screen, keyboard and screen library held in memory for the widget tests: keys are
// scripted, the grid and cursor read back, and pictures come from a small library
// compiled from source text.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "screen/screen_library.h"
#include "screen/text_screen.h"
#include "support/memory_terminal.h"
#include "widgets/screen_stack.h"
#include "widgets/ui.h"

namespace qlz::testing {

// Files held in memory, read only: enough for the screen library to open its file.
class MemoryFiles : public FileSystem {
 public:
  void Add(std::string path, std::vector<std::uint8_t> bytes) {
    files_[std::move(path)] = std::move(bytes);
  }

  std::unique_ptr<File> Open(std::string_view path, OpenMode mode, IoResult& result) override;
  std::unique_ptr<File> Create(std::string_view, CreateMode, IoResult& result) override {
    result = io::AccessDenied;
    return nullptr;
  }
  IoResult Remove(std::string_view) override { return io::AccessDenied; }
  IoResult Link(std::string_view, std::string_view) override { return io::AccessDenied; }
  IoResult Rename(std::string_view, std::string_view) override { return io::AccessDenied; }
  IoResult SyncDirectory(std::string_view) override { return io::Ok; }
  IoResult WriteAccess(std::string_view) override { return io::AccessDenied; }
  IoResult Status(std::string_view path, bool, FileStatus& status) override;
  IoResult RealPath(std::string_view path, std::string& real) override {
    real = std::string(path);
    return io::Ok;
  }
  IoResult ListFiles(std::string_view, std::vector<std::string>&) override {
    return io::PathNotFound;
  }
  DriveSpace SpaceOf(std::string_view) override { return {}; }
  std::string MountPointOf(std::string_view) override { return "/"; }
  std::string CurrentDirectory() override { return "/mem/"; }
  std::string HomeDirectory() override { return "/mem/"; }
  std::string ProgramDirectory() override { return ""; }

 private:
  std::map<std::string, std::vector<std::uint8_t>, std::less<>> files_;
};

// Palette 44 of the test library: index i gives attribute kPaletteColor[i] (colour) or
// kPaletteMono[i] (monochrome).
inline constexpr std::uint8_t kPanelAttr = 0x1F;  // index 1 in colour
inline constexpr std::uint8_t kTrackAttr = 0x3E;  // index 2 in colour
inline constexpr std::uint8_t kHelpAttr = 0x4A;   // index 3 in colour
inline constexpr std::uint8_t kPageAttr = 0x5B;   // index 4 in colour
inline constexpr std::uint8_t kBarAttr = 0x2C;    // index 5 in colour

// Cell (row, col) of a snapshot.
inline const Cell& CellOf(const std::vector<Cell>& snapshot, int row, int col) {
  return snapshot[static_cast<std::size_t>((row - 1) * kScreenCols + col - 1)];
}

class WidgetRig {
 public:
  // with_library false: no pictures (the widgets that need none).
  explicit WidgetRig(bool with_library = true);

  // Every cell of the screen set to a pattern no widget draws, so what a widget leaves
  // untouched can be told from what it writes.
  void FillBackground();
  std::vector<Cell> Snapshot() const;
  // The cell as of the last key read (the grid the terminal was given).
  const Cell& Shown(int row, int col) const { return terminal.CellAt(row, col); }
  // The cell of the screen's own grid, current after the widget returned.
  const Cell& Now(int row, int col) const { return screen.CellAt(row, col); }
  std::string RowText(int row, int col, int length) const;

  MemoryTerminal terminal;
  MemoryFiles files;
  ScreenStack stack{terminal, files};
  TextScreen& screen = stack.screen;
  ScreenLibrary& library = stack.library;
  Ui& ui = stack.ui;
};

}  // namespace qlz::testing

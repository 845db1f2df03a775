// The entry form on an in-memory terminal with the built screen library, a catalog session
// on a scratch directory with a fault-injecting file layer, and a terminal that keeps the
// whole grid and the cursor as they were at every key read.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "catalog/catalog_session.h"
#include "editor/form_layout.h"
#include "platform/char_keys.h"
#include "support/fault_file_system.h"
#include "support/memory_terminal.h"
#include "platform/posix_file_system.h"
#include "platform/scratch_dir.h"
#include "screen/screen_library.h"
#include "screen/text_screen.h"
#include "widgets/ui.h"

namespace qlz::testing {

// What the terminal showed when a key was read.
struct Shown {
  std::vector<Cell> cells;
  int row = 0;
  int col = 0;
  std::string text;

  const Cell& At(int r, int c) const {
    return cells[static_cast<std::size_t>((r - 1) * kScreenCols + c - 1)];
  }
  std::string Row(int r, int c, int length) const {
    std::string s;
    for (int i = c; i < c + length; ++i) s += static_cast<char>(At(r, i).ch);
    return s;
  }
};

class SnapshotTerminal : public MemoryTerminal {
 public:
  KeyCode ReadKey() override {
    Shown s;
    for (int r = 1; r <= kScreenRows; ++r) {
      for (int c = 1; c <= kScreenCols; ++c) s.cells.push_back(CellAt(r, c));
    }
    s.row = CursorRow();
    s.col = CursorCol();
    s.text = ScreenText();
    seen_.push_back(std::move(s));
    return MemoryTerminal::ReadKey();
  }
  const std::vector<Shown>& Seen() const { return seen_; }
  const Shown& Last() const { return seen_.back(); }
  bool Showed(const std::string& text) const {
    for (const Shown& s : seen_) {
      if (s.text.find(text) != std::string::npos) return true;
    }
    return false;
  }

 private:
  std::vector<Shown> seen_;
};

// The form position whose field holds the cursor at (row, col), 0 if none: text fields
// from their first cell to just after their last, toggles and the category field at their
// first cell, the option bar anywhere on its row.
inline int PositionAt(int row, int col) {
  for (int pos = 1; pos <= kFormFieldCount; ++pos) {
    const FormField& f = FormFieldAt(pos);
    if (f.Row != row) continue;
    if (f.Kind == FieldKind::OptionBar) return pos;
    if (col == f.Column) return pos;
    if (f.Kind == FieldKind::Text && col > f.Column && col <= f.Column + f.Width) return pos;
  }
  return 0;
}

// The shipped colours give the current field's brackets the attribute of the others
// (Colors[6] and Colors[9] share their background); this editing colour sets them apart:
// MarkerAttr becomes 0x20. The pictures agree with every other slot as shipped.
inline constexpr std::uint8_t kTestEditAttr = 0x2F;
inline constexpr std::uint8_t kTestMarkerAttr = 0x20;

class EditorRig {
 public:
  explicit EditorRig(bool distinct_marker = true)
      : session(std::make_unique<CatalogSession>(files)) {
    screen.DetectVideo();
    library.SetDataDirectory(QLZ_TEST_LIBRARY_DIR);
    EXPECT_EQ(library.OpenScreenLibrary("VUZODUZA.TSL", [] {}), 0);
    library.LoadColorScheme(ui.colors);
    if (distinct_marker) ui.colors.Colors[6] = kTestEditAttr;
    session->path.Dir = dir.Dir();
    session->path.Name = "TEST";
    session->path.Ext = ".QLX";
  }

  void Keys(std::initializer_list<KeyCode> keys) { terminal.PressKeys(keys); }
  void Type(const std::string& text) { terminal.TypeText(text); }
  void Tabs(int n) {
    for (int i = 0; i < n; ++i) terminal.PressKey(keys::Tab);
  }
  // The form background, as the commands show it before the form.
  void ShowForm() { library.ShowScreen(1, 1, 11); }
  // The form position the cursor was in at key read i (from the end when negative).
  int PosAtRead(int i) const {
    const auto& seen = terminal.Seen();
    const Shown& s = seen[static_cast<std::size_t>(i < 0 ? static_cast<int>(seen.size()) + i : i)];
    return PositionAt(s.row, s.col);
  }
  std::string FileBytes() const { return dir.Read("TEST.QLX"); }

  ScratchDir dir;
  PosixFileSystem posix;
  FaultFileSystem files{posix};
  SnapshotTerminal terminal;
  TextScreen screen{terminal};
  ScreenLibrary library{files, screen};
  Ui ui{screen, library};
  std::unique_ptr<CatalogSession> session;
};

}  // namespace qlz::testing

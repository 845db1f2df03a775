/*
 * Generates source text for a small screen library, compiles it and serves the result from a map
 * of paths to bytes, so widgets draw known pictures without a disk. The WidgetRig constructor runs
 * these steps in order, and the library then reads its bytes back through MemoryFiles. The other
 * rig methods paint and read the screen grid, with rows and columns counted from 1.
 */
#include "widget_rig.h"

#include <algorithm>
#include <stdexcept>

#include "catalog/restored_file.h"
#include "tools/tsl_build.h"

namespace qlz::testing {
namespace {

// A help or list file the rig holds, read as the program reads one from disk; its
// identity cannot be asked for.
class MemoryFile : public ReadOnlyCatalogFile {
 public:
  MemoryFile(std::string path, const std::vector<std::uint8_t>& bytes)
      : ReadOnlyCatalogFile(std::span<const std::uint8_t>(bytes), std::move(path)) {}

  IoResult Identity(FileIdentity& identity) override {
    identity = FileIdentity{};
    return io::OtherError;
  }
};

// The 3 extra characters are the two '|' borders and the newline, so Row('=', 42) is 45 long with
// the closing border at index 43.
std::string Row(char c, int width) {
  std::string row(static_cast<std::size_t>(width) + 3, c);
  row.front() = '|';
  row[row.size() - 2] = '|';
  row.back() = '\n';
  return row;
}

// The pictures the widgets show: progress panel 17 (42 x 5, its track on row 4 from
// column 5), help background 18, the two help bars 19 and 20, and help pages 26 to 28
// (each 3 rows of its own digit).
std::string TestLibrarySource() {
  std::string s;
  for (int n = 1; n <= 5; ++n) {
    s += "record " + std::to_string(n) + "\ncolor 07 07\nmono  07 07\n";
  }
  // Color entries 1 to 5 must stay equal to kPanelAttr through kBarAttr in the header.
  s += "record 44\n"
       "color 07 1F 3E 4A 5B 2C 07 07 07 07 07 07 07 07 07 07\n"
       "mono  07 70 0F 07 70 0F 07 07 07 07 07 07 07 07 07 07\n";
  s += "image 17 palette 44\npicture\n";
  s += Row('=', 42);
  s += Row(' ', 42);
  s += Row('=', 42);
  s += "|    " + std::string(32, '.') + "      |\n";
  s += Row('=', 42);
  s += "attrs\n";
  for (int r = 0; r < 5; ++r) {
    s += '|';
    // The 2s must lie under the 32 dots of the picture's fourth row: 4 + 32 + 6 = 42 columns.
    s += r == 3 ? std::string("1111") + std::string(32, '2') + std::string(6, '1')
                : std::string(42, '1');
    s += "|\n";
  }
  s += "end\n";
  s += "image 18 palette 44\npicture\n";
  for (int r = 0; r < 25; ++r) s += Row('h', 80);
  s += "attrs fill 3\nend\n";
  for (int n : {19, 20}) {
    s += "image " + std::to_string(n) + " palette 44\npicture\n";
    s += Row(n == 19 ? 'v' : 's', 80);
    s += "attrs fill 5\nend\n";
  }
  for (int n : {26, 27, 28}) {
    s += "image " + std::to_string(n) + " palette 44\npicture\n";
    for (int r = 0; r < 3; ++r) s += Row(static_cast<char>('0' + n - 25), 20);
    s += "attrs fill 4\nend\n";
  }
  return s;
}

}  // namespace

std::unique_ptr<File> MemoryFiles::Open(std::string_view path, OpenMode mode, IoResult& result) {
  const auto it = files_.find(path);
  // A known path opened in any mode but Read is also reported as not found.
  if (it == files_.end() || mode != OpenMode::Read) {
    result = io::FileNotFound;
    return nullptr;
  }
  result = io::Ok;
  return std::make_unique<MemoryFile>(it->first, it->second);
}

IoResult MemoryFiles::Status(std::string_view path, bool, FileStatus& status) {
  status = FileStatus{};
  const auto it = files_.find(path);
  if (it == files_.end()) return io::FileNotFound;
  status.type = FileType::Regular;
  status.size = it->second.size();
  status.links = 1;
  return io::Ok;
}

WidgetRig::WidgetRig(bool with_library) {
  screen.DetectVideo();
  if (!with_library) return;
  std::vector<std::uint8_t> bytes;
  std::string error;
  CompileOptions options;
  // The source defines only a few items, which the compiler's default options would reject as
  // incomplete.
  options.require_program_items = false;
  if (!CompileSources({{"widgets.txt", TestLibrarySource()}}, bytes, error, options)) {
    throw std::runtime_error("test library: " + error);
  }
  files.Add("/mem/VUZODUZA.TSL", std::move(bytes));
  if (library.OpenScreenLibrary("VUZODUZA.TSL", [] {}) != 0) {
    throw std::runtime_error("test library does not open");
  }
}

void WidgetRig::FillBackground() {
  for (int r = 1; r <= kScreenRows; ++r) {
    for (int c = 1; c <= kScreenCols; ++c) {
      // Letters overlap those in the test pictures, but attributes stay within 0x01 to 0x06, which
      // palette 44 never uses. Cell (1, 1) gets 'i' with attribute 0x03.
      const auto ch = static_cast<std::uint8_t>('a' + (r * 7 + c) % 26);
      const auto attr = static_cast<std::uint8_t>(0x01 + (r + c) % 6);
      screen.FillRect(r, c, 1, 1, attr, ch);
    }
  }
}

// Cells go row by row, the order CellOf relies on when it computes its index.
std::vector<Cell> WidgetRig::Snapshot() const {
  std::vector<Cell> cells;
  for (int r = 1; r <= kScreenRows; ++r) {
    for (int c = 1; c <= kScreenCols; ++c) cells.push_back(screen.CellAt(r, c));
  }
  return cells;
}

std::string WidgetRig::RowText(int row, int col, int length) const {
  std::string text;
  for (int c = col; c < col + length; ++c)
    text.push_back(static_cast<char>(screen.CellAt(row, c).ch));
  return text;
}

}  // namespace qlz::testing

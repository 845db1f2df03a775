// The screen library file: pictures, palettes and interface colours, read from one data
// file that stays open for the whole run.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"
#include "screen/cell.h"
#include "screen/color_scheme.h"
#include "screen/text_screen.h"

namespace qlz {

// The marked-text attribute switch.
constexpr char AttrSwitch = '\x02';

// Fixed facts of the library format.
namespace tsl {
constexpr int kHeaderSize = 5;  // ResidentSize, ScratchSize, one spare byte
constexpr int kEntrySize = 4;   // offset word, spare byte, length or palette
constexpr int kMaxItem = 255;   // palette references are one byte
constexpr int kFirstImage = 6;  // items 1-5 are the interface colour records
constexpr int kLastImage = 43;  // the program's pictures are items 6-43
constexpr int kMaxRecordLength = 16;
constexpr int kMaxRunCount = 4095;  // 12-bit attribute run counts
constexpr int kMaxCharRun = 255;
constexpr int kMinImageSize = 5;  // W, H, one attribute word, one character
// Where item n's directory entry starts.
constexpr int EntryOffset(int n) {
  return kHeaderSize + (n - 1) * kEntrySize;
}
}  // namespace tsl

// One image's runs decoded: per cell the palette index (0-15) and the character, row by
// row. Pictures and the compiler's round trip both start from this.
struct ImageRuns {
  std::uint8_t width = 0;
  std::uint8_t height = 0;
  std::uint8_t index[kScreenCells] = {};
  std::uint8_t ch[kScreenCells] = {};
};

// Decodes an encoded image from the size bytes at data. False when the bytes are not a
// well-formed image (W or H out of range, a zero count, counts that do not add up to
// W x H, runs past the end); used receives the number of bytes the image took.
bool DecodeImageRuns(const std::uint8_t* data, std::size_t size, ImageRuns& out, std::size_t& used);

class ScreenLibrary {
 public:
  ScreenLibrary(FileSystem& files, TextScreen& screen);
  ~ScreenLibrary();

  // 0 opened, 1 the file cannot be opened in any place searched, 2 it cannot be read
  // (or is damaged). Searches the current directory, then the program's directory, then
  // the installed data folder. on_read_failure runs whenever an image beyond the resident
  // part cannot be read; the read is then tried again.
  int OpenScreenLibrary(std::string_view file_name, std::function<void()> on_read_failure);
  // The installed data folder searched last. Unless set here it is found from the
  // program's own directory (bin/../share/qlzindex), so an installed tree works under
  // any prefix; tests point it elsewhere, or (with an empty text) nowhere.
  void SetDataDirectory(std::string dir) { data_dir_ = std::move(dir); }

  // Decodes image n with its palette in the current variant. An item that is not a
  // picture of the open library gives an empty block (width and height 0), which draws
  // nothing.
  CellBlock LoadImage(int n);
  // The current variant of data record n in the first L bytes, 7 in the rest.
  std::array<std::uint8_t, 16> ReadDataRecord(int n) const;
  void LoadColorScheme(ColorScheme& scheme) const;
  // row 0 centres vertically, col 0 horizontally.
  void ShowScreen(int row, int col, int n);

  // Applies the single-letter display options C, M, E, F. args are the command-line
  // arguments after the program name. Runs after DetectVideo.
  void ParseDisplayOptions(const std::vector<std::string>& args);

  bool UseColor() const { return use_color_; }
  void SetUseColor(bool on) { use_color_ = on; }
  const std::string& LibraryName() const { return library_name_; }
  const std::string& LibraryDrive() const { return library_drive_; }
  // The path the library was opened from (empty while none is open).
  const std::string& LibraryPath() const { return library_path_; }
  std::uint16_t ResidentSize() const { return resident_size_; }
  std::uint16_t ScratchSize() const { return scratch_size_; }
  TextScreen& screen() { return screen_; }

 private:
  enum class ItemKind : std::uint8_t { Absent, Record, Image, Other };
  struct Item {
    ItemKind kind = ItemKind::Absent;
    std::uint16_t offset = 0;
    std::uint8_t byte4 = 0;  // length of a record, palette item of an image
  };

  // Reads the directory and checks every item the program can reach; false when the
  // resident part is damaged.
  bool ValidateResident(std::uint64_t file_size);
  void Reset();

  FileSystem& files_;
  TextScreen& screen_;
  std::unique_ptr<File> file_;
  std::vector<std::uint8_t> resident_;  // ResidentSize bytes, then the scratch area
  std::uint16_t resident_size_ = 0;
  std::uint16_t scratch_size_ = 0;
  std::vector<Item> items_;  // index n for item n; index 0 unused
  std::function<void()> on_read_failure_;
  std::string library_name_;
  std::string library_drive_;
  std::string library_path_;
  std::optional<std::string> data_dir_;
  bool use_color_ = true;
};

// Shows a one-row text in two attributes; AttrSwitch swaps them and takes no cell.
void ShowMarkedText(TextScreen& screen, int row, int col, std::uint8_t attr1, std::uint8_t attr2,
                    std::string_view text);

// The first line of the missing-library prompt, with the drive (a mount point here) cut
// so that the line fits inside the prompt's frame.
std::string MissingLibraryText(std::string_view library_name, std::string_view drive);

// The prompt shown when an image cannot be read: returns on Enter (retry), ends the
// program with exit code 0 on Esc.
void PromptMissingLibrary(ScreenLibrary& library);

}  // namespace qlz

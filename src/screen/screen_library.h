// The screen library file: pictures, palettes and interface colours, read from one data
// file that stays open for the whole run.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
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

class ScreenLibrary {
 public:
  ScreenLibrary(FileSystem& files, TextScreen& screen);
  ~ScreenLibrary();

  // 0 opened, 1 the file cannot be opened in any place searched, 2 it cannot be read
  // (or is damaged). Searches the current directory, then the program's directory, then
  // the installed data folder.
  int OpenScreenLibrary(std::string_view file_name, std::function<void()> on_read_failure);

  // Decodes image n with its palette in the current variant.
  CellBlock LoadImage(int n);
  // The current variant of data record n in the first L bytes, 7 in the rest.
  std::array<std::uint8_t, 16> ReadDataRecord(int n) const;
  void LoadColorScheme(ColorScheme& scheme) const;
  // row 0 centres vertically, col 0 horizontally.
  void ShowScreen(int row, int col, int n);

  // Applies the single-letter display options C, M, E, F.
  void ParseDisplayOptions(const std::vector<std::string>& args);

  bool UseColor() const { return use_color_; }
  void SetUseColor(bool on) { use_color_ = on; }
  const std::string& LibraryName() const { return library_name_; }
  const std::string& LibraryDrive() const { return library_drive_; }
  TextScreen& screen() { return screen_; }

 private:
  FileSystem& files_;
  TextScreen& screen_;
  std::unique_ptr<File> file_;
  std::vector<std::uint8_t> resident_;  // ResidentSize bytes, then the scratch area
  std::uint16_t resident_size_ = 0;
  std::uint16_t scratch_size_ = 0;
  std::function<void()> on_read_failure_;
  std::string library_name_;
  std::string library_drive_;
  bool use_color_ = true;
};

// Shows a one-row text in two attributes; AttrSwitch swaps them and takes no cell.
void ShowMarkedText(TextScreen& screen, int row, int col, std::uint8_t attr1, std::uint8_t attr2,
                    std::string_view text);

// The prompt shown when an image cannot be read: returns on Enter (retry), ends the
// program with exit code 0 on Esc.
void PromptMissingLibrary(ScreenLibrary& library);

}  // namespace qlz

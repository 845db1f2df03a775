// Helpers of the main-line tests: the recording terminal, and a file system whose current and
// program directories are chosen by the test.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "platform/posix_file_system.h"
#include "screen/cell.h"
#include "support/recording_terminal.h"

namespace qlz::testing {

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

// A fake `lp` for the printer tests, placed first on PATH while it lives.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/scratch_dir.h"

namespace qlz::testing {

// A fake `lp` first on PATH: it records its arguments, one a line, and its standard input,
// and exits with the status in the file "status" (0 when there is none).
class FakeLp {
 public:
  FakeLp() : old_path_(std::getenv("PATH") != nullptr ? std::getenv("PATH") : "") {
    dir_.Write("lp",
               "#!/bin/sh\n"
               "d='" +
                   dir_.Dir() +
                   "'\n"
                   "printf '%s\\n' \"$@\" > \"$d/args\"\n"
                   "cat > \"$d/stdin\"\n"
                   "exit $(cat \"$d/status\" 2>/dev/null || echo 0)\n");
    std::filesystem::permissions(dir_.File("lp"), std::filesystem::perms::owner_all);
    setenv("PATH", (dir_.Dir() + ":" + old_path_).c_str(), 1);
  }
  ~FakeLp() { setenv("PATH", old_path_.c_str(), 1); }

  void ExitWith(int status) const { dir_.Write("status", std::to_string(status) + "\n"); }
  bool Ran() const { return std::filesystem::exists(dir_.File("args")); }
  std::string Args() const { return dir_.Read("args"); }
  std::string Input() const { return dir_.Read("stdin"); }

 private:
  ScratchDir dir_;
  std::string old_path_;
};

}  // namespace qlz::testing

// A fresh directory for one test, removed with everything in it afterwards.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace qlz::testing {

// Makes a uniquely named directory under TMPDIR or /tmp when constructed and removes it with its
// contents when destroyed. Copying is deleted, since two owners would both remove the same
// directory.
class ScratchDir {
 public:
  ScratchDir() {
    const char* base = std::getenv("TMPDIR");
    // Only an absolute TMPDIR is used. mkdtemp replaces the six X characters in place, so the
    // pattern is a writable string.
    std::string pattern =
        std::string(base != nullptr && base[0] == '/' ? base : "/tmp") + "/qlz-test-XXXXXX";
    if (char* made = ::mkdtemp(pattern.data())) path_ = made;
  }
  ~ScratchDir() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  // The directory, ending with '/'.
  std::string Dir() const { return path_ + "/"; }
  std::string File(const std::string& name) const { return Dir() + name; }

  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream out(File(name), std::ios::binary | std::ios::trunc);
    out << bytes;
  }
  std::string Read(const std::string& name) const {
    std::string bytes;
    // A file that cannot be opened reads as an empty string, as does an empty one.
    if (std::FILE* f = std::fopen(File(name).c_str(), "rb")) {
      char buf[4096];
      std::size_t n = 0;
      while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
      std::fclose(f);
    }
    return bytes;
  }

 private:
  std::string path_;
};

}  // namespace qlz::testing

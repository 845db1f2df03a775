// Small screen library sources for the tests, built in memory with the compiler.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tools/tsl_build.h"

namespace qlz::testing {

// "record n" with the given colour and monochrome bytes.
inline std::string RecordSource(int n, const std::vector<int>& color,
                                const std::vector<int>& mono) {
  auto hex = [](const std::vector<int>& bytes) {
    std::string s;
    for (const int b : bytes) {
      char buffer[4];
      std::snprintf(buffer, sizeof buffer, " %02X", b & 0xFF);
      s += buffer;
    }
    return s;
  };
  return "record " + std::to_string(n) + "\ncolor" + hex(color) + "\nmono " + hex(mono) + "\n";
}

// An image from its rows (UTF-8) and either attribute rows or one fill digit.
inline std::string ImageSource(int n, int palette, const std::vector<std::string>& rows,
                               const std::vector<std::string>& attrs, char fill = '0') {
  std::string s =
      "image " + std::to_string(n) + " palette " + std::to_string(palette) + "\npicture\n";
  for (const std::string& row : rows) s += "|" + row + "|\n";
  if (attrs.empty()) {
    s += std::string("attrs fill ") + fill + "\n";
  } else {
    s += "attrs\n";
    for (const std::string& row : attrs) s += "|" + row + "|\n";
  }
  return s + "end\n";
}

// A w x h image: 'X' top left, 'Z' bottom right, '.' elsewhere, palette index 1.
inline std::string SizedImage(int n, int palette, int w, int h) {
  std::vector<std::string> rows(static_cast<std::size_t>(h),
                                std::string(static_cast<std::size_t>(w), '.'));
  rows.front().front() = 'X';
  rows.back().back() = 'Z';
  return ImageSource(n, palette, rows, {}, '1');
}

inline std::vector<std::uint8_t> CompileText(const std::string& text,
                                             const CompileOptions& options = {false, 26}) {
  std::vector<std::uint8_t> out;
  std::string error;
  EXPECT_TRUE(CompileSources({{"test.txt", text}}, out, error, options)) << error;
  return out;
}

inline int Word(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return bytes[at] | (bytes[at + 1] << 8);
}
// Offset and fourth byte of item n's directory entry.
inline int ItemOffset(const std::vector<std::uint8_t>& bytes, int n) {
  return Word(bytes, static_cast<std::size_t>(tsl::EntryOffset(n)));
}
inline std::uint8_t& ItemByte4(std::vector<std::uint8_t>& bytes, int n) {
  return bytes[static_cast<std::size_t>(tsl::EntryOffset(n) + 3)];
}
inline void SetWord(std::vector<std::uint8_t>& bytes, std::size_t at, int value) {
  bytes[at] = static_cast<std::uint8_t>(value & 0xFF);
  bytes[at + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

}  // namespace qlz::testing

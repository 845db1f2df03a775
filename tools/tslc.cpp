// tslc: compiles the screen library sources into the library file, or turns a library
// file back into one source.
//
//   tslc [--partial] -o LIBRARY SOURCE...
//   tslc --decompile LIBRARY -o SOURCE
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "tools/tsl_build.h"

namespace {

// Opened in binary mode, so that line ends and library bytes arrive unchanged.
bool ReadWhole(const std::string& path, std::string& out) {
  std::FILE* in = std::fopen(path.c_str(), "rb");
  if (in == nullptr) return false;
  out.clear();
  char buffer[8192];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0) out.append(buffer, got);
  // fread returns 0 both at the end of the file and on an error; ferror tells them apart.
  const bool ok = std::ferror(in) == 0;
  std::fclose(in);
  return ok;
}

// Writes beside the target and renames, so a failed run never leaves half a file.
bool WriteWhole(const std::string& path, const char* data, std::size_t size) {
  // The temporary file sits in the target's directory, so the rename does not have to cross file
  // systems.
  const std::string temp = path + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(data, static_cast<std::streamsize>(size));
    // Closed explicitly so that an error while flushing the last bytes shows in the test below,
    // before the old file is replaced.
    out.close();
    if (!out) return false;
  }
  std::error_code ec;
  std::filesystem::rename(temp, path, ec);
  return !ec;
}

int Usage() {
  std::fprintf(stderr,
               "usage: tslc [--partial] -o LIBRARY SOURCE...\n"
               "       tslc --decompile LIBRARY -o SOURCE\n");
  return 2;
}

}  // namespace

// Options and inputs may come in any order, and the last -o wins. The result is 0 on success, 1
// when reading, compiling or writing fails, and 2 for wrong usage.
int main(int argc, char** argv) {
  std::vector<std::string> inputs;
  std::string output;
  bool decompile = false;
  qlz::CompileOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // A final -o without a path falls through to the test for unknown options and ends in the
    // usage text.
    if (arg == "-o" && i + 1 < argc) {
      output = argv[++i];
    } else if (arg == "--partial") {
      options.require_program_items = false;
    } else if (arg == "--decompile") {
      decompile = true;
    } else if (!arg.empty() && arg[0] == '-') {
      return Usage();
    } else {
      inputs.push_back(arg);
    }
  }
  if (output.empty() || inputs.empty() || (decompile && inputs.size() != 1)) return Usage();

  if (decompile) {
    std::string raw;
    if (!ReadWhole(inputs[0], raw)) {
      std::fprintf(stderr, "tslc: cannot read %s\n", inputs[0].c_str());
      return 1;
    }
    const std::vector<std::uint8_t> bytes(raw.begin(), raw.end());
    std::string text;
    std::string error;
    if (!qlz::DecompileLibrary(bytes, text, error)) {
      std::fprintf(stderr, "tslc: %s: %s\n", inputs[0].c_str(), error.c_str());
      return 1;
    }
    if (!WriteWhole(output, text.data(), text.size())) {
      std::fprintf(stderr, "tslc: cannot write %s\n", output.c_str());
      return 1;
    }
    return 0;
  }

  std::vector<qlz::SourceFile> sources;
  for (const std::string& path : inputs) {
    // The path as typed becomes the name in front of compile errors.
    qlz::SourceFile source{path, {}};
    if (!ReadWhole(path, source.text)) {
      std::fprintf(stderr, "tslc: cannot read %s\n", path.c_str());
      return 1;
    }
    sources.push_back(std::move(source));
  }
  std::vector<std::uint8_t> library;
  std::string error;
  // The message already carries the file and line, or its own prefix, so it is printed as it is.
  if (!qlz::CompileSources(sources, library, error, options)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    // A stale library must not survive a failed build.
    std::error_code ec;
    // The error code is ignored: a library that does not exist yet is no problem here.
    std::filesystem::remove(output, ec);
    return 1;
  }
  if (!WriteWhole(output, reinterpret_cast<const char*>(library.data()), library.size())) {
    std::fprintf(stderr, "tslc: cannot write %s\n", output.c_str());
    return 1;
  }
  return 0;
}

// Feeds arbitrary bytes to the reader of the screen library file, opening it from disk and
// loading, showing and reading every item the program can ask for, and to the image
// decoder on its own (tsl_decompile_fuzzer.cpp takes the decompiler). The in-memory
// terminal holds the screen; a read of an on-demand image that fails gives up instead of
// prompting, so a run never waits for a key.
//
// Beyond the sanitizers it checks what must hold whatever the bytes are: only an opened
// library yields pictures, every picture fits the screen, and a decoded image encodes back
// to the same runs.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/posix_file_system.h"
#include "screen/color_scheme.h"
#include "screen/screen_library.h"
#include "screen/text_screen.h"
#include "support/memory_terminal.h"
#include "tools/tsl_build.h"

namespace {

using namespace qlz;

// Items 1-60 cover the interface records, the pictures and the palettes after them.
constexpr int kLastItemTried = 60;

struct GiveUp {};

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "screen library fuzzer: %s\n", what);
  std::abort();
}

struct Rig {
  Rig() : screen(terminal), library(files, screen) {
    char pattern[] = "/tmp/qlz-fuzz-XXXXXX";
    if (!mkdtemp(pattern)) Fail("cannot make a scratch directory");
    path = std::string(pattern) + "/VUZODUZA.TSL";
    // The library is opened by its full path; keep the installed folder out of reach.
    library.SetDataDirectory(pattern);
  }

  PosixFileSystem files;
  MemoryTerminal terminal;
  TextScreen screen;
  ScreenLibrary library;
  std::string path;
};

Rig& TheRig() {
  static Rig* rig = new Rig();
  return *rig;
}

void CheckBlock(const CellBlock& block) {
  if (block.width > kScreenCols || block.height > kScreenRows) Fail("picture larger than screen");
  if ((block.width == 0) != (block.height == 0)) Fail("picture with one side empty");
}

// Drawing is tried once, in colour; mono differs only in the records read.
void ReadEveryItem(ScreenLibrary& library, bool draw) {
  for (int n = 1; n <= kLastItemTried; ++n) {
    try {
      CheckBlock(library.LoadImage(n));
      if (draw) library.ShowScreen(0, 0, n);
    } catch (const GiveUp&) {
      // An on-demand image that cannot be read: the program would prompt and retry.
    }
    library.ReadDataRecord(n);
  }
  ColorScheme scheme;
  library.LoadColorScheme(scheme);
}

void CheckDecoder(const std::uint8_t* data, std::size_t size) {
  auto runs = std::make_unique<ImageRuns>();
  std::size_t used = 0;
  if (!DecodeImageRuns(data, size, *runs, used)) return;
  if (used > size || used < static_cast<std::size_t>(tsl::kMinImageSize)) Fail("bad used count");
  if (runs->width < 1 || runs->width > kScreenCols || runs->height < 1 ||
      runs->height > kScreenRows) {
    Fail("decoded image outside the screen");
  }
  const int cells = runs->width * runs->height;
  for (int i = 0; i < cells; ++i) {
    if (runs->index[i] > 15) Fail("palette index past 15");
  }
  const std::vector<std::uint8_t> encoded = EncodeImageRuns(*runs);
  auto again = std::make_unique<ImageRuns>();
  std::size_t again_used = 0;
  if (!DecodeImageRuns(encoded.data(), encoded.size(), *again, again_used)) {
    Fail("an encoded image does not decode");
  }
  if (again_used != encoded.size()) Fail("an encoded image decodes short");
  if (again->width != runs->width || again->height != runs->height ||
      std::memcmp(again->index, runs->index, static_cast<std::size_t>(cells)) != 0 ||
      std::memcmp(again->ch, runs->ch, static_cast<std::size_t>(cells)) != 0) {
    Fail("an image does not survive encoding");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Rig& rig = TheRig();
  {
    std::ofstream out(rig.path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) Fail("cannot write the scratch file");
  }

  const int opened = rig.library.OpenScreenLibrary(rig.path, [] { throw GiveUp{}; });
  if (opened != 0 && opened != 2) Fail("an existing file was not found");
  if (opened == 0) {
    for (const bool color : {true, false}) {
      rig.library.SetUseColor(color);
      ReadEveryItem(rig.library, color);
    }
  } else {
    if (!rig.library.LibraryPath().empty()) Fail("a failed open left a library open");
    for (int n = 1; n <= kLastItemTried; ++n) {
      if (rig.library.LoadImage(n).width != 0) Fail("a failed open still yields pictures");
    }
  }

  CheckDecoder(data, size);
  return 0;
}

// Building the screen library file from its readable sources, and turning a library back
// into one source. The build runs the compiler through tslc; tests call it directly to
// make small libraries in memory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "screen/screen_library.h"

namespace qlz {

// One source text and the name its messages carry ("screens/07.txt").
struct SourceFile {
  std::string name;
  std::string text;
};

struct CompileOptions {
  // The program's library needs every item 1-43; small test libraries do not.
  bool require_program_items = true;
  // Images numbered from here on lie beyond the resident part and are read on demand
  // (the help pages, 26-43).
  int first_on_demand = 26;
};

// Compiles the sources into a library file image. On failure out is left empty and error
// names the source file and line ("screens/07.txt:12: ...").
bool CompileSources(const std::vector<SourceFile>& sources, std::vector<std::uint8_t>& out,
                    std::string& error, const CompileOptions& options = {});

// One source text holding every item of the library. A library this compiler made comes
// back byte for byte when the text is compiled with the default options. False, with
// error, for a file that is not a well-formed library or holds what a source cannot say
// (character 0).
bool DecompileLibrary(const std::vector<std::uint8_t>& bytes, std::string& text,
                      std::string& error);

// The encoding of one image: W, H, the attribute runs, the character runs. Runs are as
// long as they can be; a character run is used from four equal characters on (and always
// for character 0).
std::vector<std::uint8_t> EncodeImageRuns(const ImageRuns& runs);

}  // namespace qlz

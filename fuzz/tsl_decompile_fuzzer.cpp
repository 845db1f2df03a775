// Feeds arbitrary bytes to the decompiler tslc uses to turn a library file back into one
// source text, and compiles what comes out. Kept apart from the reader's target because
// the text round trip costs ten times what the reader does.
//
// Beyond the sanitizers it checks the compiler's promise: a library the compiler made from
// a decompiled text comes back byte for byte through another decompile and compile.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/tsl_build.h"

namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "decompile fuzzer: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qlz;
  std::string text;
  std::string error;
  if (!DecompileLibrary(std::vector<std::uint8_t>(data, data + size), text, error)) return 0;
  // The recovered text need not compile (the program's items may be missing); when it
  // does, the result is a library this compiler made.
  std::vector<std::uint8_t> made;
  if (!CompileSources({{"recovered.txt", text}}, made, error)) return 0;
  std::string text2;
  if (!DecompileLibrary(made, text2, error)) Fail("a compiled library does not decompile");
  std::vector<std::uint8_t> again;
  if (!CompileSources({{"recovered.txt", text2}}, again, error)) {
    Fail("a decompiled library does not compile");
  }
  if (again != made) Fail("a compiled library does not come back byte for byte");
  return 0;
}

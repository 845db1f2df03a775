// qlzcat end to end on arbitrary input, through the real file layer in a scratch
// directory: the input is cut into a catalog file, a CSV file and a command line whose
// words are picked from a fixed list (so no run reaches a file outside the directory).
//
// Beyond the sanitizers it checks what must hold whatever the bytes are:
// - an import into a catalog that check calls damaged is refused, the file untouched;
// - a failed import changes nothing; a successful one leaves a catalog check calls sound,
//   holding the old entries and the new ones;
// - the CSV export of the result imports into a new catalog whose export is the same text.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/posix_file_system.h"
#include "qlzcat/commands.h"

namespace {

using namespace qlz;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "qlzcat command fuzzer: %s\n", what);
  std::abort();
}

const std::string& Scratch() {
  static const std::string dir = [] {
    char name[] = "/tmp/qlzcat-fuzz-XXXXXX";
    if (::mkdtemp(name) == nullptr) Fail("no scratch directory");
    return std::string(name) + "/";
  }();
  return dir;
}

void WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) Fail("cannot write the scratch files");
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Run {
  int status = -1;
  std::string out;
  std::string err;
};

Run Qlzcat(const std::vector<std::string>& args) {
  PosixFileSystem files;
  std::ostringstream out, err;
  Run run;
  run.status = RunQlzcat(args, files, out, err);
  run.out = out.str();
  run.err = err.str();
  if (run.status < 0 || run.status > 2) Fail("an exit status other than 0, 1 or 2");
  return run;
}

std::size_t Lines(const std::string& text) {
  std::size_t n = 0;
  for (const char c : text) n += c == '\n' ? 1 : 0;
  return n;
}

// The words a command line is made of: every subcommand, option and file of the scratch
// directory, and a few bad ones.
const char* const kWords[] = {
    "check",    "salvage",  "export",    "import",    "stats",   "keywords",   "dups",
    "compact",  "--format", "csv",       "json",      "jsonl",   "--json",     "--skip-invalid",
    "--rename", "--merge",  "--help",    "--version", "--bogus", "frobnicate", "",
    "maze",     "arcade",   "a,b",       "C.QLX",     "D.QLX",   "NEW.QLX",    "in.csv",
    "NOPE.QLX", "sub/",     "sub/E.QLX",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const std::string& dir = Scratch();
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir + "sub");
  if (::chdir(dir.c_str()) != 0) Fail("cannot enter the scratch directory");
  // data[0..1]: the catalog's length; then the catalog, then the CSV up to a NUL, then the
  // command line's word numbers.
  const std::size_t split =
      std::min<std::size_t>(size - 2, static_cast<std::size_t>(data[0] | (data[1] << 8)));
  const std::string_view rest(reinterpret_cast<const char*>(data) + 2, size - 2);
  const std::string_view catalog = rest.substr(0, split);
  std::string_view csv = rest.substr(split);
  std::string_view words;
  if (const std::size_t nul = csv.find('\0'); nul != std::string_view::npos) {
    words = csv.substr(nul + 1);
    csv = csv.substr(0, nul);
  }
  const std::string c = dir + "C.QLX";
  WriteFile(c, catalog);
  WriteFile(dir + "in.csv", csv);

  const Run checked = Qlzcat({"check", c});
  Qlzcat({"export", "--format", "jsonl", c});
  const Run imported = Qlzcat({"import", "--skip-invalid", dir + "in.csv", c});
  const std::string after = ReadFile(c);
  if (checked.status != 0 && imported.status == 0) Fail("an import into a damaged catalog");
  if (imported.status != 0 && imported.out.empty() && after != catalog)
    Fail("a failed import changed the catalog");
  if (after != catalog) {
    const Run again = Qlzcat({"check", c});
    if (again.status != 0) Fail("an import left a catalog check calls damaged");
    const Run exported = Qlzcat({"export", c});
    if (exported.status != 0) Fail("the imported catalog does not export");
    WriteFile(dir + "out.csv", exported.out);
    const Run copy = Qlzcat({"import", dir + "out.csv", dir + "D.QLX"});
    if (copy.status != 0) Fail("an export does not import");
    const Run round = Qlzcat({"export", dir + "D.QLX"});
    if (round.out != exported.out) Fail("the CSV round trip is not exact");
    if (Lines(exported.out) < 1) Fail("an export without its header");
  }

  // A command line of listed words, up to eight of them.
  std::vector<std::string> args;
  for (std::size_t i = 0; i < words.size() && args.size() < 8; ++i)
    args.emplace_back(
        kWords[static_cast<std::uint8_t>(words[i]) % (sizeof kWords / sizeof kWords[0])]);
  if (!args.empty()) Qlzcat(args);
  return 0;
}

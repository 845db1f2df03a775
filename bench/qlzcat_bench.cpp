// qlzcat find over a shelf of 40 realistic catalogs of 2500 entries, beside grep -ci over
// the CSV exports of the same catalogs: the search a user of a collection asks most,
// against the tool a user would otherwise reach for.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "platform/posix_file_system.h"
#include "qlzcat/commands.h"
#include "realistic_catalog.h"

namespace {

using namespace qlz;

constexpr int kCatalogs = 40;

// The shelf, made once: NAME.QLX and NAME.csv for each catalog.
struct Shelf {
  bench::CatalogFolder folder;
  std::vector<std::string> catalogs;
  std::string csv_list;

  Shelf() {
    PosixFileSystem files;
    for (int i = 0; i < kCatalogs; ++i) {
      const std::string name = std::string("DISK") + std::to_string(i);
      folder.Write(name, bench::KeywordKind::Realistic, 2500, static_cast<std::uint32_t>(100 + i));
      catalogs.push_back(folder.Path(name));
      const std::string csv = folder.Dir() + name + ".csv";
      std::ostringstream out, err;
      if (RunQlzcat({"export", "-o", csv, catalogs.back()}, files, out, err) != 0) std::abort();
      csv_list += " " + csv;
    }
  }
};

Shelf& TheShelf() {
  static Shelf shelf;
  return shelf;
}

void Find(benchmark::State& state, const char* mode) {
  Shelf& shelf = TheShelf();
  PosixFileSystem files;
  std::vector<std::string> args{"find", mode, "games"};
  args.insert(args.end(), shelf.catalogs.begin(), shelf.catalogs.end());
  std::size_t lines = 0;
  for (auto _ : state) {
    std::ostringstream out, err;
    if (RunQlzcat(args, files, out, err) != 0) state.SkipWithError("find failed");
    const std::string text = out.str();
    lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  }
  state.counters["matches"] = static_cast<double>(lines);
  state.counters["entries/s"] = benchmark::Counter(static_cast<double>(kCatalogs) * 2500,
                                                   benchmark::Counter::kIsIterationInvariantRate);
}

void BM_FindTextIn40Catalogs(benchmark::State& state) {
  Find(state, "--text");
}
void BM_FindTitleIn40Catalogs(benchmark::State& state) {
  Find(state, "--title");
}

// The baseline: grep counting the matching lines of the 40 CSV exports, started as a
// process as a user would run it.
void BM_GrepCountIn40CsvExports(benchmark::State& state) {
  const std::string command = "grep -ci games" + TheShelf().csv_list + " > /dev/null";
  for (auto _ : state) {
    if (std::system(command.c_str()) == -1) state.SkipWithError("grep did not run");
  }
  state.counters["entries/s"] = benchmark::Counter(static_cast<double>(kCatalogs) * 2500,
                                                   benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(BM_FindTextIn40Catalogs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindTitleIn40Catalogs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GrepCountIn40CsvExports)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

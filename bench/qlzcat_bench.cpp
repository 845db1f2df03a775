// qlzcat find over a shelf of 40 realistic catalogs of 2500 entries, beside grep -ci over
// the CSV exports of the same catalogs: the search a user of a collection asks most,
// against the tool a user would otherwise reach for.
// qlzcat stats as a whole process on a realistic catalog and on the worst case of the
// keyword dictionary (15,000 distinct keywords beginning with one letter, ascending),
// beside its floors in the same run: the bulk build of the same keyword lists, and that
// build after reading and checking the file, added to the start of the same program
// doing nothing (qlzcat --version).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "catalog/catalog_format.h"
#include "catalog/record_reader.h"
#include "entries/keyword_dictionary.h"
#include "platform/posix_file_system.h"
#include "qlzcat/commands.h"
#include "realistic_catalog.h"

#ifndef QLZ_QLZCAT
#error "QLZ_QLZCAT must name the qlzcat program"
#endif

extern char** environ;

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

// ---- stats ------------------------------------------------------------------------

// The program measured: QLZ_BENCH_QLZCAT names another build of it (to compare two).
std::string QlzcatProgram() {
  const char* other = std::getenv("QLZ_BENCH_QLZCAT");
  return other != nullptr && *other != '\0' ? other : QLZ_QLZCAT;
}

// Runs the program with its output to /dev/null and waits for it; false when it could not
// be started or did not end with status 0.
bool RunToEnd(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The two catalogs, written once, with their keyword lists as the generator made them.
struct StatsCatalogs {
  struct File {
    std::string path;
    std::vector<std::string> lists;
  };
  bench::CatalogFolder folder;
  File files[2];

  StatsCatalogs() {
    const bench::KeywordKind kinds[2] = {bench::KeywordKind::Realistic,
                                         bench::KeywordKind::DistinctSameLetter};
    for (int k = 0; k < 2; ++k) {
      const std::string name = bench::KindName(kinds[k]);
      folder.Write(name, kinds[k], 2500);
      files[k].path = folder.Path(name);
      bench::EntryGenerator generator(14);  // the seed Write uses
      for (int i = 0; i < 2500; ++i)
        files[k].lists.push_back(generator.Entry(i, kinds[k]).Field(KeywordsField).Str());
    }
  }
};

const StatsCatalogs::File& StatsFile(const benchmark::State& state) {
  static StatsCatalogs catalogs;
  return catalogs.files[state.range(0)];
}

void StatsKinds(benchmark::internal::Benchmark* b) {
  b->ArgName("kind")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
}

void StatsLabel(benchmark::State& state) {
  state.SetLabel(state.range(0) == 0 ? "realistic" : "same_letter_ascending");
}

// The distinct keywords of the lists, by the bulk build; freeing the dictionary is left
// out of the time, as in the catalog suite's build figure.
std::int64_t BulkBuild(benchmark::State& state, const std::vector<std::string_view>& lists) {
  KeywordDictionary dict;
  KeywordBuild build(dict);
  for (std::string_view list : lists) build.AddList(list);
  build.Finish();
  state.PauseTiming();
  std::int64_t distinct = 0;
  for (const KeywordNode* n = dict.Head; n != nullptr; n = n->Next) ++distinct;
  FreeKeywordDictionary(dict);
  state.ResumeTiming();
  return distinct;
}

// qlzcat stats FILE, started and waited for as a shell would.
void BM_StatsProcess(benchmark::State& state) {
  const std::vector<std::string> args{QlzcatProgram(), "stats", StatsFile(state).path};
  for (auto _ : state) {
    if (!RunToEnd(args)) state.SkipWithError("qlzcat stats failed");
  }
  StatsLabel(state);
}
BENCHMARK(BM_StatsProcess)->Apply(StatsKinds);

// The same run of qlzcat stats inside this process (no start, the file in the page cache).
void BM_StatsInProcess(benchmark::State& state) {
  PosixFileSystem files;
  const std::vector<std::string> args{"stats", StatsFile(state).path};
  for (auto _ : state) {
    std::ostringstream out, err;
    if (RunQlzcat(args, files, out, err) != 0) state.SkipWithError("stats failed");
    benchmark::DoNotOptimize(out.str().size());
  }
  StatsLabel(state);
}
BENCHMARK(BM_StatsInProcess)->Apply(StatsKinds);

// The floor of the work: the bulk build of the same keyword lists.
void BM_StatsBulkBuildFloor(benchmark::State& state) {
  const StatsCatalogs::File& f = StatsFile(state);
  const std::vector<std::string_view> lists(f.lists.begin(), f.lists.end());
  std::int64_t distinct = 0;
  for (auto _ : state) distinct = BulkBuild(state, lists);
  state.counters["distinct"] = static_cast<double>(distinct);
  StatsLabel(state);
}
BENCHMARK(BM_StatsBulkBuildFloor)->Apply(StatsKinds);

// The floor of a whole process: the same program started to do nothing, then in this
// process the file read in one transfer, every record's header and encoding checked and
// its keyword list taken, and the bulk build of the lists.
void BM_StatsProcessFloor(benchmark::State& state) {
  const StatsCatalogs::File& f = StatsFile(state);
  const std::vector<std::string> trivial{QlzcatProgram(), "--version"};
  std::vector<std::uint8_t> bytes;
  std::vector<std::string_view> lists;
  std::int64_t distinct = 0;
  for (auto _ : state) {
    if (!RunToEnd(trivial)) state.SkipWithError("qlzcat --version failed");
    const int fd = ::open(f.path.c_str(), O_RDONLY | O_CLOEXEC);
    const off_t size = fd < 0 ? -1 : ::lseek(fd, 0, SEEK_END);
    bytes.resize(static_cast<std::size_t>(std::max<off_t>(size, 0)));
    if (size < 0 || ::pread(fd, bytes.data(), bytes.size(), 0) != size) {
      state.SkipWithError("the catalog could not be read");
    }
    if (fd >= 0) ::close(fd);
    lists.clear();
    RecordReader reader(bytes.data(), bytes.size(), kCatalogFirstRecord);
    RecordInfo record;
    while (!reader.AtEnd() && reader.NextHeader(record) && reader.ReadBody(record)) {
      if (record.payload != nullptr) lists.push_back(StoredText(record.payload, KeywordsField));
    }
    distinct = BulkBuild(state, lists);
  }
  state.counters["distinct"] = static_cast<double>(distinct);
  StatsLabel(state);
}
BENCHMARK(BM_StatsProcessFloor)->Apply(StatsKinds);

BENCHMARK(BM_FindTextIn40Catalogs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindTitleIn40Catalogs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GrepCountIn40CsvExports)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// qlzcat import of a realistic CSV of 2500 rows into a fresh empty catalog, beside
// sqlite3's .import of the same CSV into a fresh database whose table was made
// beforehand: both whole processes as a user starts them, paired and alternating in one
// run (A B, then B A, ...), so that a drift of the machine's speed falls on both alike.
//
// Both imports are durable when they end. qlzcat syncs its rollback journal, the catalog
// and the directory; sqlite3 runs with its defaults, which the benchmark reads back and
// names in its label (journal_mode delete and synchronous 2, FULL: the rollback journal
// and the database synced at the commit).
//
// The CSV comes from the realistic generator through export's own row writer, each
// category moved onto one the table lists (the generator's words name any group from 1
// to 9, and import refuses a category the table does not know).
//
// The figures are the medians over the pairs: wall and CPU time of each side, their
// ratio (qlzcat / sqlite3), and the median of the ratios pair by pair. QLZ_BENCH_QLZCAT
// names another build of qlzcat to measure.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "entries/categories.h"
#include "qlzcat/csv.h"
#include "qlzcat/entry_export.h"
#include "realistic_catalog.h"

#ifndef QLZ_QLZCAT
#error "QLZ_QLZCAT must name the built qlzcat"
#endif

extern char** environ;

namespace qlz {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRows = 2500;

std::string Qlzcat() {
  const char* other = std::getenv("QLZ_BENCH_QLZCAT");
  return other != nullptr && *other != '\0' ? other : QLZ_QLZCAT;
}

// One finished process: its exit status, wall time and CPU time (user + system).
struct Run {
  int status = -1;
  double wall = 0;
  double cpu = 0;
};

// Starts argv (looked up on PATH) with standard input from /dev/null and its output to
// the files named, and waits for it.
Run Start(const std::vector<std::string>& argv, const std::string& out, const std::string& err) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  Run run;
  pid_t pid = -1;
  const Clock::time_point start = Clock::now();
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return run;
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return run;
  run.wall = std::chrono::duration<double>(Clock::now() - start).count();
  const auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  run.cpu = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out) std::abort();
}

// The folder of one run: the CSV, an empty catalog and a database holding only the
// table, each copied fresh before every import.
struct ImportFolder {
  bench::CatalogFolder folder;
  std::string csv;
  std::string empty_catalog;
  std::string empty_database;
  std::string sqlite_settings;  // what sqlite3 reported of its sync settings
  std::string problem;          // why the run cannot be made, empty when it can

  ImportFolder() {
    const std::string& dir = folder.Dir();
    csv = dir + "rows.csv";
    std::string text =
        CsvRecord(std::vector<std::string>(kExportColumns.begin(), kExportColumns.end()));
    bench::EntryGenerator generator(14);
    for (int i = 0; i < kRows; ++i) {
      EntryRecord e = generator.Entry(i, bench::KeywordKind::Realistic);
      int group = CategoryGroupOf(e.Category);
      int sub = SubcategoryOf(e.Category);
      group = (group - 1) % kCategoryGroupCount + 1;
      sub = (sub - 1) % CategoryTable[group - 1].Count + 1;
      e.Category = MakeCategory(group, sub);
      text += CsvRecord(ExportRow(e));
    }
    WriteText(csv, text);
    folder.WriteEmpty("EMPTY");
    empty_catalog = folder.Path("EMPTY");

    empty_database = dir + "empty.db";
    std::string columns;
    for (const std::string_view c : kExportColumns) {
      columns += (columns.empty() ? "" : ", ") + std::string(c);
    }
    const Run made = Start({"sqlite3", empty_database, "CREATE TABLE t(" + columns + ");"},
                           dir + "sqlite.out", dir + "sqlite.err");
    if (made.status != 0) {
      problem = "sqlite3 did not run (Debian's sqlite3 package)";
      return;
    }
    // Its defaults, as every import below runs with them.
    const Run asked = Start({"sqlite3", empty_database, "PRAGMA journal_mode; PRAGMA synchronous;"},
                            dir + "sqlite.out", dir + "sqlite.err");
    std::string settings = ReadText(dir + "sqlite.out");
    std::replace(settings.begin(), settings.end(), '\n', ' ');
    if (asked.status != 0) problem = "sqlite3 could not report its settings";
    sqlite_settings = "sqlite3 journal_mode, synchronous: " + settings;
  }
};

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  if (n == 0) return 0;
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// One pair per iteration; the time the benchmark reports is qlzcat's wall time.
void BM_QlzcatImportVsSqlite3Import(benchmark::State& state) {
  static ImportFolder shared;
  ImportFolder& f = shared;
  if (!f.problem.empty()) {
    state.SkipWithError(f.problem.c_str());
    return;
  }
  const std::string& dir = f.folder.Dir();
  const std::string catalog = dir + "IMPORT.QLX";
  const std::string database = dir + "import.db";
  const std::vector<std::string> qlzcat = {Qlzcat(), "import", f.csv, catalog};
  const std::vector<std::string> sqlite = {"sqlite3", database,
                                           ".import --csv --skip 1 " + f.csv + " t"};
  std::vector<double> q_wall, s_wall, q_cpu, s_cpu, ratio;
  namespace fs = std::filesystem;
  for (auto _ : state) {
    // Fresh files, untimed.
    fs::remove(catalog + "-journal");
    fs::remove(database + "-journal");
    fs::copy_file(f.empty_catalog, catalog, fs::copy_options::overwrite_existing);
    fs::copy_file(f.empty_database, database, fs::copy_options::overwrite_existing);
    Run q, s;
    // The order turns every pair, so neither side always runs on a warmer machine.
    if (q_wall.size() % 2 == 0) {
      q = Start(qlzcat, dir + "qlzcat.out", dir + "qlzcat.err");
      s = Start(sqlite, dir + "sqlite.out", dir + "sqlite.err");
    } else {
      s = Start(sqlite, dir + "sqlite.out", dir + "sqlite.err");
      q = Start(qlzcat, dir + "qlzcat.out", dir + "qlzcat.err");
    }
    if (q.status != 0 || ReadText(dir + "qlzcat.out") != catalog + ": 2500 entries imported\n") {
      state.SkipWithError(("qlzcat import failed: " + ReadText(dir + "qlzcat.err")).c_str());
      return;
    }
    if (s.status != 0) {
      state.SkipWithError(("sqlite3 .import failed: " + ReadText(dir + "sqlite.err")).c_str());
      return;
    }
    state.SetIterationTime(q.wall);
    q_wall.push_back(q.wall);
    s_wall.push_back(s.wall);
    q_cpu.push_back(q.cpu);
    s_cpu.push_back(s.cpu);
    ratio.push_back(q.wall / s.wall);
  }
  // Both imports hold every row.
  const Run counted = Start({"sqlite3", database, "SELECT count(*) FROM t;"}, dir + "sqlite.out",
                            dir + "sqlite.err");
  if (counted.status != 0 || ReadText(dir + "sqlite.out") != std::to_string(kRows) + "\n") {
    state.SkipWithError("sqlite3 did not import every row");
    return;
  }
  const double qw = Median(q_wall);
  const double sw = Median(s_wall);
  state.counters["qlzcat_ms"] = qw * 1e3;
  state.counters["sqlite3_ms"] = sw * 1e3;
  state.counters["wall_ratio"] = qw / sw;
  state.counters["pair_ratio"] = Median(ratio);
  state.counters["qlzcat_cpu_ms"] = Median(q_cpu) * 1e3;
  state.counters["sqlite3_cpu_ms"] = Median(s_cpu) * 1e3;
  state.counters["cpu_ratio"] = Median(q_cpu) / Median(s_cpu);
  state.SetLabel(f.sqlite_settings);
}

BENCHMARK(BM_QlzcatImportVsSqlite3Import)
    ->Iterations(31)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qlz

BENCHMARK_MAIN();

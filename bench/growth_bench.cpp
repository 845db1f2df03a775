// How the main operations grow with the size of the catalog: load, the contains search
// (every entry read and decoded), the sort by title, a complete report to a file and a
// merge into an empty catalog (with its disk flushes, and without them), each over
// realistic catalogs of N = 100, 500, 1000 and 2500 entries. bench/growth_table.py turns
// the JSON output into the table with the exponent of each operation between N = 1000 and
// 2500 (1 for linear growth).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "catalog/catalog_index.h"
#include "catalog/catalog_merge.h"
#include "catalog/catalog_session.h"
#include "catalog/entry_storage.h"
#include "catalog/store_events.h"
#include "no_sync_file_system.h"
#include "platform/posix_file_system.h"
#include "platform/posix_printer.h"
#include "realistic_catalog.h"
#include "report_timing.h"
#include "reports/report_command.h"
#include "screen/screen_library.h"
#include "screen/text_screen.h"
#include "search/entry_scan.h"
#include "search/match_sort.h"
#include "search/search_state.h"
#include "support/memory_terminal.h"
#include "widgets/ui.h"

namespace qlz {
namespace {

constexpr int kSizes[] = {100, 500, 1000, 2500};
// Found nowhere, so the scan runs over everything.
constexpr const char* kMissing = "qqxz";

std::string NameOf(int n) {
  return std::string(1, 'N').append(std::to_string(n));
}

// The catalogs, written once.
const bench::CatalogFolder& Folder() {
  static const bench::CatalogFolder folder;
  static const bool written = [] {
    for (const int n : kSizes) folder.Write(NameOf(n), bench::KeywordKind::Realistic, n);
    return true;
  }();
  (void)written;
  return folder;
}

// A headless session with the catalog of N entries loaded.
struct Loaded {
  explicit Loaded(int n) : session(std::make_unique<CatalogSession>(files)) {
    session->path.Dir = Folder().Dir();
    session->path.Name = NameOf(n);
    session->path.Ext = ".QLX";
    if (LoadCatalog(*session, events) != StoreOk) std::abort();
    CollectAllEntries(*session, *search);
  }
  ~Loaded() { ClearCatalog(*session, events); }
  PosixFileSystem files;
  PlainStoreEvents events;
  std::unique_ptr<CatalogSession> session;
  std::unique_ptr<SearchState> search = std::make_unique<SearchState>();
};

void Sizes(benchmark::internal::Benchmark* b) {
  for (const int n : kSizes) b->Arg(n);
  b->Unit(benchmark::kMicrosecond);
}

void BM_GrowthLoad(benchmark::State& state) {
  Loaded l(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    if (LoadCatalog(*l.session, l.events) != StoreOk) {
      state.SkipWithError("load failed");
      break;
    }
    state.PauseTiming();
    ClearCatalog(*l.session, l.events);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_GrowthLoad)->Apply(Sizes);

void BM_GrowthContainsSearch(benchmark::State& state) {
  Loaded l(static_cast<int>(state.range(0)));
  l.search->SearchTerms.Terms[1] = kMissing;
  l.search->SearchTerms.Count = 1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(CollectContainsMatches(*l.session, l.events, *l.search));
  }
}
BENCHMARK(BM_GrowthContainsSearch)->Apply(Sizes);

void BM_GrowthSortByTitle(benchmark::State& state) {
  Loaded l(static_cast<int>(state.range(0)));
  const int count = l.search->MatchCount;
  const std::vector<const EntrySummary*> unsorted(l.search->MatchList + 1,
                                                  l.search->MatchList + 1 + count);
  for (auto _ : state) {
    std::copy(unsorted.begin(), unsorted.end(), l.search->MatchList + 1);
    SortMatchList(*l.search, ByTitle);
    benchmark::DoNotOptimize(l.search->MatchList[1]);
  }
}
BENCHMARK(BM_GrowthSortByTitle)->Apply(Sizes);

// The report in title order, as a user prints one after sorting.
void BM_GrowthCompleteReport(benchmark::State& state) {
  Loaded l(static_cast<int>(state.range(0)));
  SortMatchList(*l.search, ByTitle);
  const std::vector<const EntrySummary*> matches(l.search->MatchList + 1,
                                                 l.search->MatchList + 1 + l.search->MatchCount);
  MemoryTerminal terminal;
  TextScreen screen{terminal};
  ScreenLibrary library{l.files, screen};
  Ui ui{screen, library};
  QueuePrinter unused_printer;
  RememberedChoices choices;
  const ReportContext context{{ui, *l.session, choices}, unused_printer, {AllEntries, "", matches}};
  const std::string name = Folder().Dir() + "REPORT.TXT";
  TimeCompleteReports(state, context, name);
}
BENCHMARK(BM_GrowthCompleteReport)->Apply(Sizes);

// The merge into an empty catalog (made afresh, untimed), with the disk flushes it asks
// for (three, whatever N), and without them: the merge's own work.
template <typename Files>
void GrowthMerge(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Files files;
  PlainStoreEvents events;
  auto session = std::make_unique<CatalogSession>(files);
  session->path.Dir = Folder().Dir();
  session->path.Name = "TARGET";
  session->path.Ext = ".QLX";
  CatalogPath chosen = session->path;
  chosen.Name = NameOf(n);
  for (auto _ : state) {
    state.PauseTiming();
    ClearCatalog(*session, events);
    Folder().WriteEmpty("TARGET");
    if (LoadCatalog(*session, events) != StoreOk) std::abort();
    state.ResumeTiming();
    const MergeOutcome m = MergeCatalogFile(*session, events, chosen);
    if (m.stop != MergeStop::Done || m.merged != n) {
      state.SkipWithError("merge failed");
      break;
    }
  }
  ClearCatalog(*session, events);
}
void BM_GrowthMerge(benchmark::State& state) {
  GrowthMerge<PosixFileSystem>(state);
}
BENCHMARK(BM_GrowthMerge)->Apply(Sizes);
void BM_GrowthMergeWithoutFlushes(benchmark::State& state) {
  GrowthMerge<bench::NoSyncFileSystem>(state);
}
BENCHMARK(BM_GrowthMergeWithoutFlushes)->Apply(Sizes);

}  // namespace
}  // namespace qlz

BENCHMARK_MAIN();

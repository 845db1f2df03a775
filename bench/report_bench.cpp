// A complete report of a full catalog (2500 entries, 834 pages) written to a new file in
// /tmp, against reading the same 2500 entries alone, in the same run.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "catalog/catalog_index.h"
#include "catalog/entry_storage.h"
#include "full_catalog.h"
#include "platform/posix_printer.h"
#include "report_timing.h"
#include "reports/report_command.h"
#include "screen/screen_library.h"
#include "screen/text_screen.h"
#include "support/memory_terminal.h"
#include "widgets/ui.h"

namespace qlz {
namespace {

struct LoadedCatalog {
  LoadedCatalog() : rig(catalog) {
    if (LoadCatalog(*rig.session, rig.events) != StoreOk) std::abort();
    for (int s = 1; s <= rig.session->index.RecordCount; ++s) {
      if (rig.session->index.Slots[s].Summary != nullptr) {
        matches.push_back(rig.session->index.Slots[s].Summary);
      }
    }
  }
  bench::FullCatalog catalog;
  bench::LoadRig rig;
  std::vector<const EntrySummary*> matches;
  // The report runs on a screen held in memory, without pictures.
  MemoryTerminal terminal;
  TextScreen screen{terminal};
  ScreenLibrary library{rig.files, screen};
  Ui ui{screen, library};
};

LoadedCatalog& Loaded() {
  static LoadedCatalog loaded;
  return loaded;
}

void BM_ReadEntriesAlone(benchmark::State& state) {
  LoadedCatalog& c = Loaded();
  EntryRecord entry;
  for (auto _ : state) {
    for (const EntrySummary* summary : c.matches) {
      const int slot = SlotOfSummary(c.rig.session->index, summary);
      if (ReadEntry(*c.rig.session, c.rig.events, slot, entry) != StoreOk) {
        state.SkipWithError("read failed");
        return;
      }
      benchmark::DoNotOptimize(entry);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(c.matches.size()));
}
BENCHMARK(BM_ReadEntriesAlone)->Unit(benchmark::kMillisecond);

// The whole run of the report as the dialog starts it: the progress panel, one poll per
// entry, the file created exclusively and closed with its result checked.
void BM_CompleteReportToFile(benchmark::State& state) {
  LoadedCatalog& c = Loaded();
  QueuePrinter unused_printer;
  RememberedChoices choices;
  const ReportContext context{
      {c.ui, *c.rig.session, choices}, unused_printer, {AllEntries, "", c.matches}};
  const std::string name = c.catalog.Dir() + "REPORT.TXT";
  if (!TimeCompleteReports(state, context, name)) return;
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(c.matches.size()));
}
BENCHMARK(BM_CompleteReportToFile)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qlz

BENCHMARK_MAIN();

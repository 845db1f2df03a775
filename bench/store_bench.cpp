// Loading a full catalog (2500 entries, about 1.8 MB) against reading the same file's
// bytes, in the same run.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "catalog/catalog_format.h"
#include "catalog/catalog_index.h"
#include "catalog/catalog_session.h"
#include "catalog/store_events.h"
#include "full_catalog.h"
#include "platform/posix_file_system.h"

namespace qlz {
namespace {

// Times three ways through one catalog file: a single read of all its bytes, a header-then-payload
// read of successive records, and LoadCatalog into a session. The benchmarks share one catalog,
// built on first use and kept until the process exits. Each reports throughput against the whole
// file size, so the rates compare directly.
const bench::FullCatalog& Catalog() {
  static const bench::FullCatalog catalog;
  return catalog;
}

void BM_ReadFileBytes(benchmark::State& state) {
  PosixFileSystem files;
  std::vector<std::uint8_t> buffer(Catalog().Size());
  for (auto _ : state) {
    IoResult r = io::Ok;
    // Opening inside the loop counts the cost of the open in each iteration.
    auto file = files.Open(Catalog().Dir() + "FULL.QLX", OpenMode::ReadWrite, r);
    if (!file || file->Read(buffer.data(), buffer.size()) != io::Ok) {
      state.SkipWithError("read failed");
      break;
    }
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(Catalog().Size()));
}
BENCHMARK(BM_ReadFileBytes)->Unit(benchmark::kMillisecond);

// The same bytes read as a loader without read-ahead would: header, then payload, record
// by record.
void BM_ReadRecordByRecord(benchmark::State& state) {
  PosixFileSystem files;
  std::uint8_t record[kMaxEntryRecord];
  for (auto _ : state) {
    IoResult r = io::Ok;
    auto file = files.Open(Catalog().Dir() + "FULL.QLX", OpenMode::ReadWrite, r);
    if (!file || file->Seek(kCatalogFirstRecord) != io::Ok) {
      state.SkipWithError("open failed");
      break;
    }
    for (int i = 0; i < kMaxRecords; ++i) {
      // The payload length is known only once the 3 header bytes are in, so a record costs two
      // reads: a payload of 40 bytes takes one of 3 and one of 40, and 2500 records take 5000.
      if (file->Read(record, 3) != io::Ok ||
          file->Read(record + 3, ReadRecordHeader(record).PayloadLength) != io::Ok) {
        state.SkipWithError("read failed");
        break;
      }
    }
    benchmark::DoNotOptimize(record);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(Catalog().Size()));
}
BENCHMARK(BM_ReadRecordByRecord)->Unit(benchmark::kMillisecond);

void BM_LoadCatalog(benchmark::State& state) {
  bench::LoadRig rig(Catalog());
  CatalogSession* session = rig.session.get();
  StoreEvents& events = rig.events;
  for (auto _ : state) {
    // The count check keeps a partial load from being timed as a full one.
    if (LoadCatalog(*session, events) != StoreOk || session->index.EntryCount != kMaxRecords) {
      state.SkipWithError("load failed");
      break;
    }
    // Forgetting the catalog again is not part of the load.
    state.PauseTiming();
    // Clearing here makes the next iteration load from an empty session again.
    ClearCatalog(*session, events);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(Catalog().Size()));
  state.counters["file_bytes"] = static_cast<double>(Catalog().Size());
}
BENCHMARK(BM_LoadCatalog)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qlz

BENCHMARK_MAIN();

// What atomic changes cost: one add through the rollback journal against the same add
// written as before (record and count, one sync), and a merge of a full catalog of 2500
// entries into an empty one, journalled as one change.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "catalog/catalog_format.h"
#include "catalog/catalog_index.h"
#include "catalog/catalog_merge.h"
#include "catalog/catalog_session.h"
#include "catalog/entry_storage.h"
#include "catalog/store_events.h"
#include "full_catalog.h"
#include "platform/posix_file_system.h"

namespace qlz {
namespace {

const bench::FullCatalog& Catalog() {
  static const bench::FullCatalog catalog;
  return catalog;
}

EntryRecord TypicalEntry(int i) {
  EntryRecord e;
  e.Field(TitleField) = "Added program " + std::to_string(i);
  e.Field(KeywordsField) = "bench,\xFFkeyword";
  for (int field = AuthorField; field <= Description4Field; ++field) {
    e.Field(field) = std::string(40, static_cast<char>('a' + field));
  }
  return e;
}

// An empty catalog NEW.QLX beside the full one, created afresh.
struct EmptyCatalog {
  EmptyCatalog() : session(std::make_unique<CatalogSession>(files)) {
    session->path.Dir = Catalog().Dir();
    session->path.Name = "NEW";
    session->path.Ext = ".QLX";
    Reset();
  }
  ~EmptyCatalog() {
    ClearCatalog(*session, events);
    std::filesystem::remove(Catalog().Dir() + "NEW.QLX");
  }
  void Reset() {
    ClearCatalog(*session, events);
    std::filesystem::remove(Catalog().Dir() + "NEW.QLX");
    if (CreateCatalog(*session, events) != StoreOk) std::abort();
  }

  PosixFileSystem files;
  PlainStoreEvents events;
  std::unique_ptr<CatalogSession> session;
};

void BM_AddThroughJournal(benchmark::State& state) {
  EmptyCatalog rig;
  int i = 0;
  for (auto _ : state) {
    if (rig.session->index.RecordCount >= kMaxRecords) {
      state.PauseTiming();
      rig.Reset();
      state.ResumeTiming();
    }
    if (AddEntry(*rig.session, rig.events, TypicalEntry(i++)) <= 0) {
      state.SkipWithError("add failed");
      break;
    }
  }
}
BENCHMARK(BM_AddThroughJournal)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same appends written as the store wrote them before journals: the record, the
// count, one sync.
void BM_AddWithoutJournal(benchmark::State& state) {
  PosixFileSystem files;
  const std::string name = Catalog().Dir() + "PLAIN.QLX";
  std::filesystem::remove(name);
  IoResult r = io::Ok;
  auto file = files.Create(name, CreateMode::Exclusive, r);
  const CatalogHeader h = BuildCatalogHeader(ProgramLine, "");
  std::uint8_t count[2] = {};
  if (!file || file->Write(h.data(), h.size()) != io::Ok || file->Write(count, 2) != io::Ok) {
    state.SkipWithError("create failed");
    return;
  }
  std::uint64_t end = kCatalogFirstRecord;
  std::uint16_t records = 0;
  int i = 0;
  for (auto _ : state) {
    std::uint8_t record[kEncodeBufferSize];
    const int n = EncodeEntry(TypicalEntry(i++), record + 3);
    WriteRecordHeader(RecordHeader{static_cast<std::uint16_t>(n), kEntryRecordKind}, record);
    ++records;
    count[0] = static_cast<std::uint8_t>(records & 0xFF);
    count[1] = static_cast<std::uint8_t>(records >> 8);
    if (file->Seek(end) != io::Ok ||
        file->Write(record, static_cast<std::size_t>(n) + 3) != io::Ok ||
        file->Seek(kCatalogCountOffset) != io::Ok || file->Write(count, 2) != io::Ok ||
        file->Sync() != io::Ok) {
      state.SkipWithError("write failed");
      break;
    }
    end += static_cast<std::uint64_t>(n) + 3;
  }
  file->Close();
  std::filesystem::remove(name);
}
BENCHMARK(BM_AddWithoutJournal)->Unit(benchmark::kMillisecond)->UseRealTime();

// The full catalog merged into an empty one.
void BM_Merge2500(benchmark::State& state) {
  EmptyCatalog rig;
  CatalogPath source = rig.session->path;
  source.Name = "FULL";
  for (auto _ : state) {
    state.PauseTiming();
    rig.Reset();
    state.ResumeTiming();
    const MergeOutcome m = MergeCatalogFile(*rig.session, rig.events, source);
    if (m.stop != MergeStop::Done || m.merged != kMaxRecords) {
      state.SkipWithError("merge failed");
      break;
    }
  }
}
BENCHMARK(BM_Merge2500)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
}  // namespace qlz

BENCHMARK_MAIN();

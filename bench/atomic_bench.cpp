// What atomic changes cost: one add through the rollback journal against the same add
// written as before (record and count, one sync), a merge of a full catalog of 2500
// entries into an empty one, journalled as one change, and one edit of an entry of a full
// catalog (a realistic one, and one of the largest entries) beside the part of it that
// reads the whole catalog for the checksum its journal records.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "catalog/catalog_format.h"
#include "catalog/catalog_index.h"
#include "catalog/catalog_merge.h"
#include "catalog/catalog_session.h"
#include "catalog/entry_storage.h"
#include "catalog/store_events.h"
#include "full_catalog.h"
#include "no_sync_file_system.h"
#include "platform/posix_file_system.h"
#include "realistic_catalog.h"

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

// The two full catalogs of the edits: realistic entries (about 0.55 MB) and the largest
// entries (about 1.8 MB).
struct FullCatalogs {
  FullCatalogs() { realistic.Write("REAL", bench::KeywordKind::Realistic); }
  std::string Path(std::int64_t kind) const {
    return kind == 0 ? realistic.Path("REAL") : Catalog().Dir() + "FULL.QLX";
  }
  bench::CatalogFolder realistic;
};
const FullCatalogs& Full() {
  static const FullCatalogs catalogs;
  return catalogs;
}
void Kinds(benchmark::internal::Benchmark* b) {
  b->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();
}
void KindLabel(benchmark::State& state) {
  state.SetLabel(state.range(0) == 0 ? "realistic" : "largest_entries");
}

// A copy of a full catalog, loaded; the edits change the title of the entry of slot 1250
// back and forth (the entry keeps its length, so it goes where it was).
template <typename Files>
void EditOneEntry(benchmark::State& state) {
  const bench::CatalogFolder folder;
  std::filesystem::copy_file(Full().Path(state.range(0)), folder.Path("EDIT"));
  Files files;
  PlainStoreEvents events;
  auto session = std::make_unique<CatalogSession>(files);
  session->path.Dir = folder.Dir();
  session->path.Name = "EDIT";
  session->path.Ext = ".QLX";
  if (LoadCatalog(*session, events) != StoreOk) {
    state.SkipWithError("load failed");
    return;
  }
  int slot = kMaxRecords / 2;
  EntryRecord entry;
  if (ReadEntry(*session, events, slot, entry) != StoreOk) {
    state.SkipWithError("read failed");
    return;
  }
  ShortString& title = entry.Field(TitleField);
  for (auto _ : state) {
    title.At(1) = title[1] == 'X' ? 'Y' : 'X';
    const StoreResult r = ReplaceEntry(*session, events, slot, entry);
    if (r <= 0) {
      state.SkipWithError("edit failed");
      break;
    }
    slot = r;
  }
  ClearCatalog(*session, events);
  KindLabel(state);
}
void BM_EditOneEntry(benchmark::State& state) {
  EditOneEntry<PosixFileSystem>(state);
}
BENCHMARK(BM_EditOneEntry)->Apply(Kinds);
void BM_EditOneEntryWithoutFlushes(benchmark::State& state) {
  EditOneEntry<bench::NoSyncFileSystem>(state);
}
BENCHMARK(BM_EditOneEntryWithoutFlushes)->Apply(Kinds);

// The whole catalog read as the journal reads it for its checksum: through the file
// layer from the start, 64 KB at a time, each piece added to the CRC-32.
void BM_WholeCatalogChecksum(benchmark::State& state) {
  PosixFileSystem files;
  IoResult r = io::Ok;
  auto file = files.Open(Full().Path(state.range(0)), OpenMode::ReadWrite, r);
  std::uint64_t size = 0;
  if (!file || file->Size(size) != io::Ok) {
    state.SkipWithError("open failed");
    return;
  }
  std::vector<std::uint8_t> part(64 * 1024);
  for (auto _ : state) {
    uLong crc = crc32(0L, Z_NULL, 0);
    if (file->Seek(0) != io::Ok) break;
    for (std::uint64_t done = 0; done < size;) {
      const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(size - done, part.size()));
      if (file->Read(part.data(), n) != io::Ok) {
        state.SkipWithError("read failed");
        return;
      }
      crc = crc32(crc, part.data(), static_cast<uInt>(n));
      done += n;
    }
    benchmark::DoNotOptimize(crc);
  }
  KindLabel(state);
}
BENCHMARK(BM_WholeCatalogChecksum)->Apply(Kinds);

}  // namespace
}  // namespace qlz

BENCHMARK_MAIN();

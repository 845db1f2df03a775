// Loading and merging full catalogs of generated entries, each figure beside its
// yardstick in the same run:
//   LoadCatalog                 vs  reading the file and decoding the same summaries
//                                   (and decoding them alone)
//   the dictionary's bulk build vs  the walk, and a std::unordered_map count of the same
//                                   keywords
//   a 2500-entry merge          vs  writing its records at once with one sync and one
//                                   journal commit (the merge also without the flushes)
// on a realistic catalog and on the two worst cases of the dictionary.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "catalog/catalog_format.h"
#include "catalog/catalog_index.h"
#include "catalog/catalog_merge.h"
#include "catalog/catalog_session.h"
#include "catalog/store_events.h"
#include "entries/keyword_dictionary.h"
#include "no_sync_file_system.h"
#include "platform/posix_file_system.h"
#include "realistic_catalog.h"
#include "text/text_ops.h"

namespace qlz {
namespace {

using bench::KeywordKind;

constexpr KeywordKind kKinds[] = {KeywordKind::Realistic, KeywordKind::None, KeywordKind::Distinct,
                                  KeywordKind::DistinctSameLetter};

// The four catalogs, written once, with their bytes and keyword lists at hand.
struct Catalogs {
  Catalogs() {
    for (KeywordKind kind : kKinds) {
      const std::string name = Name(kind);
      File& f = files[static_cast<int>(kind)];
      f.name = name;
      f.size = folder.Write(name, kind);
      std::FILE* in = std::fopen(folder.Path(name).c_str(), "rb");
      f.bytes.resize(f.size);
      if (in == nullptr || std::fread(f.bytes.data(), 1, f.size, in) != f.size) std::abort();
      std::fclose(in);
      for (std::size_t at = kCatalogFirstRecord; at < f.size;) {
        const RecordHeader h = ReadRecordHeader(f.bytes.data() + at);
        EntrySummary summary;
        if (!ReadSummaryFields(f.bytes.data() + at + 3, h.PayloadLength, summary)) std::abort();
        f.lists.push_back(summary.Keywords.Str());
        at += 3u + h.PayloadLength;
      }
    }
  }
  static std::string Name(KeywordKind kind) {
    std::string name = "K";
    name += std::to_string(static_cast<int>(kind));
    return name;
  }

  struct File {
    std::string name;
    std::size_t size = 0;
    std::vector<std::uint8_t> bytes;
    std::vector<std::string> lists;
  };
  bench::CatalogFolder folder;
  File files[4];
};

const Catalogs& All() {
  static const Catalogs catalogs;
  return catalogs;
}
const Catalogs::File& Of(const benchmark::State& state) {
  return All().files[state.range(0)];
}
void Label(benchmark::State& state) {
  state.SetLabel(bench::KindName(static_cast<KeywordKind>(state.range(0))));
}
void Kinds(benchmark::internal::Benchmark* b) {
  for (KeywordKind kind : kKinds) b->Arg(static_cast<int>(kind));
  b->Unit(benchmark::kMillisecond);
}

// A headless session on the folder of the catalogs.
template <typename Files = PosixFileSystem>
struct Rig {
  explicit Rig(const std::string& name) : session(std::make_unique<CatalogSession>(files)) {
    session->path.Dir = All().folder.Dir();
    session->path.Name = name;
    session->path.Ext = ".QLX";
  }
  Files files;
  PlainStoreEvents events;
  std::unique_ptr<CatalogSession> session;
};

// The yardstick of a load: the summaries of the file's bytes, already in memory, decoded
// into summaries allocated beforehand.
void BM_DecodeSummaries(benchmark::State& state) {
  const Catalogs::File& f = Of(state);
  std::vector<EntrySummary> summaries(f.lists.size());
  for (auto _ : state) {
    std::size_t i = 0;
    for (std::size_t at = kCatalogFirstRecord; at < f.size; ++i) {
      const RecordHeader h = ReadRecordHeader(f.bytes.data() + at);
      ReadSummaryFields(f.bytes.data() + at + 3, h.PayloadLength, summaries[i]);
      at += 3u + h.PayloadLength;
    }
    benchmark::DoNotOptimize(summaries.data());
  }
  Label(state);
}
BENCHMARK(BM_DecodeSummaries)->Apply(Kinds);

// The floor of a load: the file read from the page cache into an aligned buffer, then
// its summaries decoded as above.
void BM_ReadAndDecodeSummaries(benchmark::State& state) {
  const Catalogs::File& f = Of(state);
  const std::string path = All().folder.Path(f.name);
  std::vector<EntrySummary> summaries(f.lists.size());
  auto* buffer = static_cast<std::uint8_t*>(std::aligned_alloc(64, (f.size + 63) / 64 * 64));
  for (auto _ : state) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0 || ::pread(fd, buffer, f.size, 0) != static_cast<ssize_t>(f.size)) {
      state.SkipWithError("read failed");
      break;
    }
    ::close(fd);
    std::size_t i = 0;
    for (std::size_t at = kCatalogFirstRecord; at < f.size; ++i) {
      const RecordHeader h = ReadRecordHeader(buffer + at);
      ReadSummaryFields(buffer + at + 3, h.PayloadLength, summaries[i]);
      at += 3u + h.PayloadLength;
    }
    benchmark::DoNotOptimize(summaries.data());
  }
  std::free(buffer);
  Label(state);
}
BENCHMARK(BM_ReadAndDecodeSummaries)->Apply(Kinds);

void BM_LoadCatalog(benchmark::State& state) {
  const Catalogs::File& f = Of(state);
  Rig<> rig(f.name);
  for (auto _ : state) {
    if (LoadCatalog(*rig.session, rig.events) != StoreOk ||
        rig.session->index.EntryCount != f.lists.size()) {
      state.SkipWithError("load failed");
      break;
    }
    state.PauseTiming();
    ClearCatalog(*rig.session, rig.events);
    state.ResumeTiming();
  }
  state.counters["file_bytes"] = static_cast<double>(f.size);
  Label(state);
}
BENCHMARK(BM_LoadCatalog)->Apply(Kinds);

// The dictionary of the file's keyword lists: the bulk build of a load.
void BM_DictionaryBuild(benchmark::State& state) {
  const Catalogs::File& f = Of(state);
  std::int64_t distinct = 0;
  for (auto _ : state) {
    KeywordDictionary dict;
    KeywordBuild build(dict);
    for (const std::string& list : f.lists) build.AddList(list);
    build.Finish();
    state.PauseTiming();
    distinct = 0;
    for (const KeywordNode* n = dict.Head; n != nullptr; n = n->Next) ++distinct;
    FreeKeywordDictionary(dict);
    state.ResumeTiming();
  }
  state.counters["distinct"] = static_cast<double>(distinct);
  Label(state);
}
BENCHMARK(BM_DictionaryBuild)->Apply(Kinds);

// The same lists walked in one by one, as single changes are.
void BM_DictionaryWalk(benchmark::State& state) {
  const Catalogs::File& f = Of(state);
  for (auto _ : state) {
    KeywordDictionary dict;
    for (const std::string& list : f.lists) UpdateKeywords(dict, "", list);
    state.PauseTiming();
    FreeKeywordDictionary(dict);
    state.ResumeTiming();
  }
  Label(state);
}
BENCHMARK(BM_DictionaryWalk)->Apply(Kinds);

// The yardstick: the same keywords, split and folded, counted in a std::unordered_map.
void BM_UnorderedMapCount(benchmark::State& state) {
  const Catalogs::File& f = Of(state);
  std::int64_t uses = 0;
  for (auto _ : state) {
    std::unordered_map<std::string, int> counts;
    uses = 0;
    for (const std::string& list : f.lists) {
      std::size_t p = 0;
      while (p < list.size()) {
        std::size_t d = list.find_first_of(kKeywordSeparator, p);
        if (d == std::string::npos) d = list.size();
        if (d > p) {
          std::string k = list.substr(p, d - p);
          for (char& c : k) c = static_cast<char>(FoldCase(static_cast<std::uint8_t>(c)));
          ++counts[k];
          ++uses;
        }
        p = d + 1;
      }
    }
    benchmark::DoNotOptimize(counts.size());
  }
  state.counters["uses"] = static_cast<double>(uses);
  Label(state);
}
BENCHMARK(BM_UnorderedMapCount)->Apply(Kinds);

// Every entry of the catalog merged into an empty one that is open (the target file is
// made afresh before each merge, untimed); beside BM_LoadCatalog of the same file.
template <typename Files>
void MergeInto(benchmark::State& state) {
  const Catalogs::File& f = Of(state);
  const bench::CatalogFolder targets;
  Rig<Files> rig("TARGET");
  rig.session->path.Dir = targets.Dir();
  CatalogPath chosen;
  chosen.Dir = All().folder.Dir();
  chosen.Name = f.name;
  chosen.Ext = ".QLX";
  for (auto _ : state) {
    state.PauseTiming();
    ClearCatalog(*rig.session, rig.events);
    targets.WriteEmpty("TARGET");
    if (LoadCatalog(*rig.session, rig.events) != StoreOk) {
      state.SkipWithError("target not loaded");
      break;
    }
    state.ResumeTiming();
    const MergeOutcome outcome = MergeCatalogFile(*rig.session, rig.events, chosen);
    if (outcome.stop != MergeStop::Done || outcome.merged != static_cast<int>(f.lists.size())) {
      state.SkipWithError("merge failed");
      break;
    }
  }
  ClearCatalog(*rig.session, rig.events);
  Label(state);
}
// The floor of a durable merge into an empty catalog: a journal of the record count made
// durable, every record written with one write and synced, the journal invalidated.
void BM_MergeFloor(benchmark::State& state) {
  const Catalogs::File& f = Of(state);
  const bench::CatalogFolder targets;
  const std::string catalog = targets.Path("FLOOR");
  const std::string journal = catalog + "-journal";
  for (auto _ : state) {
    state.PauseTiming();
    targets.WriteEmpty("FLOOR");
    state.ResumeTiming();
    const int j = ::open(journal.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    const int c = ::open(catalog.c_str(), O_RDWR);
    const std::uint8_t head[48] = {};
    const std::size_t records = f.size - kCatalogFirstRecord;
    if (j < 0 || c < 0 || ::pwrite(j, head, sizeof head, 0) != sizeof head || ::fsync(j) != 0 ||
        ::pwrite(c, f.bytes.data() + kCatalogFirstRecord, records, kCatalogFirstRecord) !=
            static_cast<ssize_t>(records) ||
        ::pwrite(c, f.bytes.data() + kCatalogCountOffset, 2, kCatalogCountOffset) != 2 ||
        ::fsync(c) != 0 || ::ftruncate(j, 0) != 0 || ::fsync(j) != 0) {
      state.SkipWithError("write failed");
      break;
    }
    ::close(c);
    ::close(j);
  }
  Label(state);
}
BENCHMARK(BM_MergeFloor)->Apply(Kinds);

void BM_MergeCatalog(benchmark::State& state) {
  MergeInto<PosixFileSystem>(state);
}
BENCHMARK(BM_MergeCatalog)->Apply(Kinds);
void BM_MergeCatalogWithoutFlushes(benchmark::State& state) {
  MergeInto<bench::NoSyncFileSystem>(state);
}
BENCHMARK(BM_MergeCatalogWithoutFlushes)->Apply(Kinds);

}  // namespace
}  // namespace qlz

BENCHMARK_MAIN();

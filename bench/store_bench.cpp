// Loading a full catalog (2500 entries, about 1.8 MB) against reading the same file's
// bytes, in the same run.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "catalog/catalog_format.h"
#include "catalog/catalog_index.h"
#include "catalog/catalog_session.h"
#include "platform/memory_terminal.h"
#include "platform/posix_file_system.h"
#include "screen/screen_library.h"
#include "screen/text_screen.h"
#include "widgets/ui.h"

namespace qlz {
namespace {

// Writes the catalog once per run into a fresh directory and removes it at exit.
class FullCatalog {
 public:
  FullCatalog() {
    std::string pattern = "/tmp/qlz-bench-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    dir_ = pattern + "/";
    std::string bytes;
    const CatalogHeader h = BuildCatalogHeader(ProgramLine, "benchmark catalog");
    bytes.append(reinterpret_cast<const char*>(h.data()), h.size());
    bytes.push_back(static_cast<char>(kMaxRecords & 0xFF));
    bytes.push_back(static_cast<char>(kMaxRecords >> 8));
    for (int i = 0; i < kMaxRecords; ++i) {
      EntryRecord e;
      e.Category = static_cast<std::uint16_t>(((i % 9 + 1) << 8) | (i % 5 + 1));
      e.Field(TitleField) = "Program number " + std::to_string(i) + std::string(45, 'T');
      // Most issues are numbered (stored in two bytes); every other one is a text.
      e.Field(IssueField) = i % 2 == 0 ? "QLZ #" + std::to_string(i % 255 + 1)
                                       : "Bonus disk " + std::to_string(i) + std::string(45, 'b');
      // Three keywords in normal form from a pool of 400 spread over the alphabet.
      std::string keywords;
      for (int k : {i % 400, (i * 7 + 3) % 400, (i * 13 + 5) % 400}) {
        if (!keywords.empty()) keywords += ",\xFF";
        keywords += static_cast<char>('a' + k % 26);
        keywords += "keyword number " + std::to_string(k);
      }
      e.Field(KeywordsField) = keywords;
      for (int f = AuthorField; f <= Description4Field; ++f) {
        e.Field(f) = std::string(60, static_cast<char>('a' + f));
      }
      std::uint8_t payload[kMaxEncodedEntry];
      const int n = EncodeEntry(e, payload);
      bytes.push_back(static_cast<char>(n & 0xFF));
      bytes.push_back(static_cast<char>(n >> 8));
      bytes.push_back(static_cast<char>(kEntryRecordKind));
      bytes.append(reinterpret_cast<const char*>(payload), static_cast<std::size_t>(n));
    }
    size_ = bytes.size();
    std::FILE* f = std::fopen((dir_ + "FULL.QLX").c_str(), "wb");
    if (f == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
      std::abort();
    }
    std::fclose(f);
  }
  ~FullCatalog() { std::filesystem::remove_all(dir_); }

  const std::string& Dir() const { return dir_; }
  std::size_t Size() const { return size_; }

 private:
  std::string dir_;
  std::size_t size_ = 0;
};

const FullCatalog& Catalog() {
  static const FullCatalog catalog;
  return catalog;
}

void BM_ReadFileBytes(benchmark::State& state) {
  PosixFileSystem files;
  std::vector<std::uint8_t> buffer(Catalog().Size());
  for (auto _ : state) {
    IoResult r = io::Ok;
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
  PosixFileSystem files;
  MemoryTerminal terminal;
  TextScreen screen(terminal);
  ScreenLibrary library(files, screen);
  Ui ui(screen, library);
  auto session = std::make_unique<CatalogSession>(files);
  session->path.Dir = Catalog().Dir();
  session->path.Name = "FULL";
  session->path.Ext = ".QLX";
  for (auto _ : state) {
    if (LoadCatalog(*session, ui) != StoreOk || session->index.EntryCount != kMaxRecords) {
      state.SkipWithError("load failed");
      break;
    }
    // Forgetting the catalog again is not part of the load.
    state.PauseTiming();
    ClearCatalog(*session, ui);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(Catalog().Size()));
  state.counters["file_bytes"] = static_cast<double>(Catalog().Size());
}
BENCHMARK(BM_LoadCatalog)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qlz

BENCHMARK_MAIN();

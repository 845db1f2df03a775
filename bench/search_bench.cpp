// Searching and sorting a full catalog (2500 entries of everyday lengths, keywords from a
// vocabulary of 300 words), each beside a baseline in the same run:
//   title and keyword scans (summaries in memory);
//   the contains scan (read ahead and decode every entry) beside the same scan with one
//   positioned read per entry, reading the whole file once and scanning its bytes with
//   A-Z folded, and sqlite3 counting the rows of an in-memory table of the same texts
//   with LIKE over every column;
//   SortMatchList of 2500 in each order beside std::sort over the same references with
//   the same comparison.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "catalog/catalog_format.h"
#include "catalog/catalog_index.h"
#include "catalog/catalog_session.h"
#include "catalog/entry_storage.h"
#include "catalog/store_events.h"
#include "platform/posix_file_system.h"
#include "search/entry_scan.h"
#include "search/match_sort.h"
#include "search/search_state.h"
#include "text/text_ops.h"

namespace qlz {
namespace {

// Builds one synthetic catalog file on first use and runs the timed passes over it. Catalog()
// holds that file, its decoded rows and a keyword for the whole process, and the rows feed the SQL
// table. The scan and sort cases load the file through Loaded, which gives each its own session
// and search state, so one case cannot disturb another. Setup, including the first Catalog() call,
// comes before each timed loop. The scans for text use a word that is absent, so no early hit
// shortens a pass, while the keyword scan uses a word from the vocabulary.
constexpr int kEntries = kMaxRecords;
// Found nowhere, so every scan runs over everything.
constexpr const char* kMissing = "qqxz";

// Joins up to count randomly drawn words with spaces and stops at the first that would pass limit,
// so the result may hold fewer words but never a cut one. With limit 40 and 33 characters so far,
// an 8-letter word needs 33 + 8 + 1 = 42 and ends the text. The 1 for the space is counted for the
// first word too.
std::string Words(std::mt19937& random, const std::vector<std::string>& pool, int count,
                  std::size_t limit) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    const std::string& w = pool[random() % pool.size()];
    if (text.size() + w.size() + 1 > limit) break;
    if (!text.empty()) text += ' ';
    text += w;
  }
  return text;
}

// The catalog: written once into a fresh directory, its decoded texts kept for sqlite3.
class SearchCatalog {
 public:
  SearchCatalog() {
    std::string pattern = "/tmp/qlz-search-bench-XXXXXX";
    // mkdtemp overwrites the X characters in place, so it needs the writable buffer of a string,
    // and the finished name is then read back from pattern.
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    dir_ = pattern + "/";
    // The fixed seed makes each run build the same catalog, which keeps timings comparable.
    // Adding, removing or reordering a draw below changes all the texts that follow it.
    std::mt19937 random(2500);
    std::vector<std::string> vocabulary;
    const char* syllables[] = {"ka", "lo", "mi", "ne", "ru", "ta", "vo", "zi",
                               "pe", "sa", "do", "gu", "fi", "be", "ho"};
    // Words have 2 to 4 two-letter syllables, so 4 to 8 letters. Repeats are dropped and drawn
    // again, which leaves exactly 300 different words.
    while (vocabulary.size() < 300) {
      std::string w;
      const int n = 2 + static_cast<int>(random() % 3);
      for (int i = 0; i < n; ++i) w += syllables[random() % 15];
      if (std::find(vocabulary.begin(), vocabulary.end(), w) == vocabulary.end()) {
        vocabulary.push_back(w);
      }
    }
    const std::vector<std::string> prose = {
        "a",       "the",    "program", "for",    "with",  "disk",     "files",    "menu",
        "screen",  "colour", "fast",    "simple", "games", "printer",  "graphics", "memory",
        "utility", "editor", "music",   "sound",  "data",  "database", "letters",  "keyboard",
        "and",     "to",     "your",    "all",    "new",   "shows",    "makes",    "prints"};
    std::string records;
    for (int i = 0; i < kEntries; ++i) {
      EntryRecord e;
      // Every seventh entry gets category 0; the others pack 1 to 4 in the high byte and 1 to 9 in
      // the low byte. For i = 10 that is 10 % 4 + 1 = 3 and 10 % 9 + 1 = 2, giving 0x0302.
      e.Category = static_cast<std::uint16_t>(i % 7 == 0 ? 0 : ((i % 4 + 1) << 8) | (i % 9 + 1));
      e.Field(TitleField) = Words(random, prose, 2 + static_cast<int>(random() % 4), 40);
      // Issue texts repeat on purpose of the formula: each fifth entry shares one text, and the
      // numbers wrap after 60, so i = 1 and i = 61 both give number 2. Sorting by issue therefore
      // meets many equal texts.
      e.Field(IssueField) =
          i % 5 == 0 ? "Bonus disk" : std::string("QLZ #").append(std::to_string(i % 60 + 1));
      std::string keywords;
      // The count n is drawn once, in the loop's initializer, and gives 2 to 4 keywords. They are
      // drawn with replacement, so an entry may hold the same keyword twice.
      for (int k = 0, n = 2 + static_cast<int>(random() % 3); k < n; ++k) {
        if (!keywords.empty()) keywords += kKeywordSeparator;
        keywords += vocabulary[random() % vocabulary.size()];
      }
      e.Field(KeywordsField) = keywords;
      e.Field(AuthorField) = Words(random, vocabulary, 2, 30);
      e.Field(PublisherField) = i % 3 == 0 ? "Some Software House" : "Brindlex, Inc.";
      e.Field(DosField) = "DOS 2.1 or higher";
      e.Field(MemoryField) = i % 2 == 0 ? "256K" : "512K";
      e.Field(HardwareField) = i % 4 == 0 ? "color graphics adapter" : "hard disk recommended";
      const int lines = 2 + static_cast<int>(random() % 3);
      for (int d = 0; d < lines; ++d) {
        // Twelve words seldom fit in 58 characters, so the limit usually ends the line. Two to
        // four consecutive description fields are filled and the rest stay empty.
        e.Field(Description1Field + d) = Words(random, prose, 12, 58);
      }
      std::uint8_t record[kEncodeBufferSize];
      // The payload is encoded behind the space left for the header, because the header stores the
      // payload length, which is known only afterwards. The record appended below is then n + 3
      // bytes: header and payload.
      const int n = EncodeEntry(e, record + kCatalogRecordHeaderSize);
      WriteRecordHeader(RecordHeader{static_cast<std::uint16_t>(n), kEntryRecordKind}, record);
      records.append(reinterpret_cast<const char*>(record), static_cast<std::size_t>(n) + 3);
      // What ReadEntry gives back: the decoded texts.
      EntryRecord decoded;
      DecodeEntry(record + 3, static_cast<std::size_t>(n), decoded);
      rows_.push_back(decoded);
    }
    const CatalogHeader h = BuildCatalogHeader(ProgramLine, "search benchmark");
    std::string bytes(reinterpret_cast<const char*>(h.data()), h.size());
    // The record count follows the header as two bytes, low byte first: 2500 is 0x09C4, stored as
    // C4 09. It must equal the number of records appended.
    bytes += static_cast<char>(kEntries & 0xFF);
    bytes += static_cast<char>(kEntries >> 8);
    bytes += records;
    size_ = bytes.size();
    std::FILE* f = std::fopen((dir_ + "SEARCH.QLX").c_str(), "wb");
    if (f == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) std::abort();
    std::fclose(f);
    // About 7500 keyword draws over 300 words give each word some 25 uses on average, so the
    // keyword scan has matches to collect.
    keyword_ = vocabulary[7];
  }
  ~SearchCatalog() { std::filesystem::remove_all(dir_); }

  const std::string& Dir() const { return dir_; }
  std::size_t Size() const { return size_; }
  const std::vector<EntryRecord>& Rows() const { return rows_; }
  const std::string& Keyword() const { return keyword_; }

 private:
  std::string dir_;
  std::size_t size_ = 0;
  std::vector<EntryRecord> rows_;
  std::string keyword_;
};

// The static is built on the first call and destroyed at normal exit, which removes the directory.
// Callers reach it before their timed loop, so building the file is not measured.
const SearchCatalog& Catalog() {
  static const SearchCatalog catalog;
  return catalog;
}

// The catalog loaded, with the search state beside it.
struct Loaded {
  Loaded() : session(std::make_unique<CatalogSession>(files)), search(new SearchState) {
    session->path.Dir = Catalog().Dir();
    session->path.Name = "SEARCH";
    session->path.Ext = ".QLX";
    if (LoadCatalog(*session, events) != StoreOk) std::abort();
  }
  void Term(const std::string& text) {
    // Terms are counted from 1, so a single term goes in element 1.
    search->SearchTerms.Terms[1] = text;
    search->SearchTerms.Count = 1;
  }
  // Declared ahead of session because members are built in this order and destroyed in reverse:
  // the file system must exist before the session is made from it.
  PosixFileSystem files;
  PlainStoreEvents events;
  std::unique_ptr<CatalogSession> session;
  std::unique_ptr<SearchState> search;
};

void BM_TitleScan(benchmark::State& state) {
  Loaded l;
  l.Term(kMissing);
  for (auto _ : state)
    benchmark::DoNotOptimize(CollectTitleMatches(*l.session, l.events, *l.search));
  state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_TitleScan)->Unit(benchmark::kMicrosecond);

void BM_KeywordScan(benchmark::State& state) {
  Loaded l;
  l.Term(Catalog().Keyword());
  for (auto _ : state) {
    benchmark::DoNotOptimize(CollectKeywordMatches(*l.session, l.events, *l.search));
  }
  // Read after the loop, so this is the count left by the last pass, not a sum over the passes.
  state.counters["matches"] = l.search->MatchCount;
  state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_KeywordScan)->Unit(benchmark::kMicrosecond);

void BM_ContainsScan(benchmark::State& state) {
  Loaded l;
  l.Term(kMissing);
  for (auto _ : state) {
    benchmark::DoNotOptimize(CollectContainsMatches(*l.session, l.events, *l.search));
  }
  state.SetItemsProcessed(state.iterations() * kEntries);
  // The rate is based on the size of the whole file, as in the raw byte scan, so the two
  // throughput figures can be compared directly.
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(Catalog().Size()));
}
BENCHMARK(BM_ContainsScan)->Unit(benchmark::kMicrosecond);

// The contains scan as it would be with one positioned read (and decode) per entry.
void BM_ContainsScanReadingEachEntry(benchmark::State& state) {
  Loaded l;
  EntryRecord entry;
  for (auto _ : state) {
    int found = 0;
    for (int i = 1; i <= l.session->index.RecordCount; ++i) {
      // Slots run from 1 to RecordCount. The text test runs only after a successful read, so a
      // failed read is passed over and never tests the previous entry's texts left in the reused
      // record.
      if (ReadEntry(*l.session, l.events, i, entry) == StoreOk &&
          EntryContainsText(entry, kMissing)) {
        ++found;
      }
    }
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_ContainsScanReadingEachEntry)->Unit(benchmark::kMicrosecond);

// Baseline: the whole file read once and its bytes scanned with A-Z folded.
void BM_ReadFileAndFoldedScan(benchmark::State& state) {
  PosixFileSystem files;
  std::vector<std::uint8_t> buffer(Catalog().Size());
  const std::string pattern = kMissing;
  IoResult r = io::Ok;
  auto file = files.Open(Catalog().Dir() + "SEARCH.QLX", OpenMode::Read, r);
  if (!file) {
    state.SkipWithError("open failed");
    return;
  }
  for (auto _ : state) {
    // The file stays open between passes, and each read leaves the position at the end, hence the
    // seek back. The buffer has exactly the file's size, so one read fills it.
    if (file->Seek(0) != io::Ok || file->Read(buffer.data(), buffer.size()) != io::Ok) {
      state.SkipWithError("read failed");
      break;
    }
    // Both sides are folded, so the case of the pattern does not matter. The scan covers headers
    // and encoded payloads as they lie in the file, with no decoding.
    const auto hit = std::search(buffer.begin(), buffer.end(), pattern.begin(), pattern.end(),
                                 [](std::uint8_t a, char b) {
                                   return FoldCase(a) == FoldCase(static_cast<std::uint8_t>(b));
                                 });
    benchmark::DoNotOptimize(hit);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(Catalog().Size()));
}
BENCHMARK(BM_ReadFileAndFoldedScan)->Unit(benchmark::kMicrosecond);

// Baseline: sqlite3 with the same rows in an in-memory table, LIKE over all twelve texts.
void BM_Sqlite3LikeCount(benchmark::State& state) {
  sqlite3* db = nullptr;
  if (sqlite3_open(":memory:", &db) != SQLITE_OK) {
    state.SkipWithError("sqlite3_open failed");
    return;
  }
  const char* columns[] = {"title",  "issue",    "keywords", "author", "publisher", "dos",
                           "memory", "hardware", "d1",       "d2",     "d3",        "d4"};
  std::string create = "CREATE TABLE entries (";
  std::string insert = "INSERT INTO entries VALUES (";
  std::string query = "SELECT count(*) FROM entries WHERE ";
  for (int c = 0; c < 12; ++c) {
    create += std::string(c ? ", " : "") + columns[c] + " TEXT";
    insert += c ? ", ?" : "?";
    // The numbered parameter ?1 is the same in each term, so one bind serves all twelve columns.
    // The text grows as "title LIKE ?1 OR issue LIKE ?1" and so on.
    query += std::string(c ? " OR " : "") + columns[c] + " LIKE ?1";
  }
  create += ")";
  insert += ")";
  sqlite3_exec(db, create.c_str(), nullptr, nullptr, nullptr);
  // One transaction around all the inserts avoids a commit for each row.
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* ins = nullptr;
  sqlite3_prepare_v2(db, insert.c_str(), -1, &ins, nullptr);
  for (const EntryRecord& e : Catalog().Rows()) {
    for (int c = 0; c < 12; ++c) {
      const ShortString& f = e.Fields[c];
      sqlite3_bind_text(ins, c + 1, f.Data(), f.Length(), SQLITE_TRANSIENT);
    }
    sqlite3_step(ins);
    // A stepped statement must be reset before new values can be bound to it for the next row.
    sqlite3_reset(ins);
  }
  sqlite3_finalize(ins);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_stmt* select = nullptr;
  sqlite3_prepare_v2(db, query.c_str(), -1, &select, nullptr);
  // The percent signs make LIKE match the word anywhere in a text. By default LIKE ignores the
  // case of ASCII letters, which matches the A-Z folding of the other scans.
  const std::string like = std::string("%") + kMissing + "%";
  sqlite3_bind_text(select, 1, like.c_str(), -1, SQLITE_TRANSIENT);
  for (auto _ : state) {
    // Reset rewinds the query but keeps its bound pattern. A count query yields one row even when
    // nothing matches, so any result other than a row is an error.
    sqlite3_reset(select);
    if (sqlite3_step(select) != SQLITE_ROW) {
      state.SkipWithError("query failed");
      break;
    }
    benchmark::DoNotOptimize(sqlite3_column_int(select, 0));
  }
  // Statements are finalized before the close, since sqlite3_close refuses to close a connection
  // that still has some.
  sqlite3_finalize(select);
  sqlite3_close(db);
  state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_Sqlite3LikeCount)->Unit(benchmark::kMicrosecond);

// The match list of every entry in slot order, copied in before each sort.
void BM_SortMatchList(benchmark::State& state) {
  Loaded l;
  CollectAllEntries(*l.session, *l.search);
  const auto order = static_cast<ListOrder>(state.range(0));
  const std::vector<const EntrySummary*> unsorted(l.search->MatchList + 1,
                                                  l.search->MatchList + 1 + kEntries);
  for (auto _ : state) {
    // Without this copy every pass after the first would sort a list already in order. It is
    // inside the timing, as in the std::sort case, so both carry the same cost. Only pointers
    // move, and the list starts at element 1.
    std::copy(unsorted.begin(), unsorted.end(), l.search->MatchList + 1);
    SortMatchList(*l.search, order);
    benchmark::DoNotOptimize(l.search->MatchList[1]);
  }
}
BENCHMARK(BM_SortMatchList)
    ->Arg(static_cast<int>(ByTitle))
    ->Arg(static_cast<int>(ByIssue))
    ->Arg(static_cast<int>(ByCategory))
    ->Unit(benchmark::kMicrosecond);

void BM_StdSortSameComparison(benchmark::State& state) {
  Loaded l;
  CollectAllEntries(*l.session, *l.search);
  const auto order = static_cast<ListOrder>(state.range(0));
  const std::vector<const EntrySummary*> unsorted(l.search->MatchList + 1,
                                                  l.search->MatchList + 1 + kEntries);
  std::vector<const EntrySummary*> list(unsorted.size());
  for (auto _ : state) {
    std::copy(unsorted.begin(), unsorted.end(), list.begin());
    std::sort(list.begin(), list.end(), [order](const EntrySummary* a, const EntrySummary* b) {
      // a goes before b exactly when b comes after a, hence the swapped arguments. After must be
      // false for an entry compared with itself, because std::sort requires a strict ordering.
      return After(*b, *a, order);
    });
    benchmark::DoNotOptimize(list[0]);
  }
}
BENCHMARK(BM_StdSortSameComparison)
    ->Arg(static_cast<int>(ByTitle))
    ->Arg(static_cast<int>(ByIssue))
    ->Arg(static_cast<int>(ByCategory))
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace qlz

BENCHMARK_MAIN();

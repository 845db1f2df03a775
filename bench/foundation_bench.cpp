// Costs of the foundation pieces every search, sort and load leans on: the entry codec,
// the no-case text search, and building the keyword dictionary of a full catalog.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "catalog/catalog_format.h"
#include "entries/keyword_dictionary.h"
#include "text/text_ops.h"

namespace qlz {
namespace {

// Draws from the caller's generator by reference, so successive calls give different texts while a
// fixed seed repeats the whole sequence. The space stands five times among the 70 characters, so
// about one character in 14 is a space.
std::string RandomText(std::mt19937& rng, int length) {
  static const std::string kChars =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ     0123456789,.-";
  std::uniform_int_distribution<std::size_t> pick(0, kChars.size() - 1);
  std::string s;
  for (int i = 0; i < length; ++i) s += kChars[pick(rng)];
  return s;
}

// The fixed seed keeps the entries the same from run to run, so timings can be compared.
std::vector<EntryRecord> MakeEntries(int count) {
  std::mt19937 rng(1);
  std::vector<EntryRecord> entries(static_cast<std::size_t>(count));
  for (EntryRecord& e : entries) {
    e.Category = 0x0203;
    e.Mono = 1;
    e.VGA = 1;
    // Fields are numbered from 1 to kFieldCount inclusive. Each gets 10 to 60 random characters
    // first.
    for (int f = 1; f <= kFieldCount; ++f) {
      e.Field(f) = RandomText(rng, std::uniform_int_distribution<int>(10, 60)(rng));
    }
    // These three assignments replace the random text drawn above with text of a regular shape;
    // the issue number runs from 1 to 80.
    e.Field(IssueField) = "Quarterlyzine #" + std::to_string(rng() % 80 + 1);
    e.Field(PublisherField) = "Brindlex, Inc.";
    e.Field(MemoryField) = "256K";
  }
  return entries;
}

void BM_EncodeDecodeEntry(benchmark::State& state) {
  const std::vector<EntryRecord> entries = MakeEntries(256);
  std::uint8_t buffer[kMaxEncodedEntry];
  // One output record serves all iterations, so each decode writes over the entry decoded before
  // it.
  EntryRecord out;
  std::size_t i = 0;
  for (auto _ : state) {
    const int n = EncodeEntry(entries[i], buffer);
    const StoreResult r = DecodeEntry(buffer, static_cast<std::size_t>(n), out);
    benchmark::DoNotOptimize(r);
    benchmark::DoNotOptimize(out);
    i = (i + 1) % entries.size();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EncodeDecodeEntry);

// 60-character fields and patterns, found and not found, as a text search sees them.
struct SearchSet {
  // fields[i] is searched for patterns[i], so both vectors must keep the same length and order.
  std::vector<std::string> fields;
  std::vector<std::string> patterns;
};

SearchSet MakeSearchSet() {
  std::mt19937 rng(2);
  SearchSet set;
  for (int i = 0; i < 512; ++i) set.fields.push_back(RandomText(rng, 60));
  for (int i = 0; i < 512; ++i) {
    const std::string& f = set.fields[static_cast<std::size_t>(i)];
    const auto len = static_cast<std::size_t>(3 + i % 8);
    // Even indexes take their pattern out of the field itself, so a match is certain; odd ones get
    // random text, which seldom matches.
    if (i % 2 == 0) {
      // The cut never runs past the 60 characters: even indexes start at 48 at most and take at
      // most 9. For i = 14 it takes 9 characters from offset 14.
      std::string hit = f.substr(static_cast<std::size_t>(i % 50), len);
      // Raising the pattern to upper case means a search that minds case would miss most of these
      // hits.
      for (char& c : hit) c = static_cast<char>(UpCase(static_cast<std::uint8_t>(c)));
      set.patterns.push_back(hit);
    } else {
      set.patterns.push_back(RandomText(rng, static_cast<int>(len)));
    }
  }
  return set;
}

void BM_FindTextNoCase(benchmark::State& state) {
  const SearchSet set = MakeSearchSet();
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(FindTextNoCase(set.fields[i], set.patterns[i], 1));
    i = (i + 1) % set.fields.size();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FindTextNoCase);

// The yardstick: std::search over copies lowered beforehand (the folding is not timed).
void BM_StdSearchLowered(benchmark::State& state) {
  // The same seed gives the same pairs as BM_FindTextNoCase, so the two figures cover equal work.
  // The copy is not const because it is folded in place.
  SearchSet set = MakeSearchSet();
  for (auto* v : {&set.fields, &set.patterns}) {
    for (std::string& s : *v) {
      for (char& c : s) c = static_cast<char>(FoldCase(static_cast<std::uint8_t>(c)));
    }
  }
  std::size_t i = 0;
  for (auto _ : state) {
    const std::string& f = set.fields[i];
    const std::string& p = set.patterns[i];
    benchmark::DoNotOptimize(std::search(f.begin(), f.end(), p.begin(), p.end()));
    i = (i + 1) % set.fields.size();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StdSearchLowered);

// 2500 keyword lists in normal form over a vocabulary of about 800 keywords.
struct KeywordLists {
  std::vector<std::string> lists;
  std::vector<std::string> keywords;  // the same keywords, in list order
};

// Builds both forms of the data in one pass, so the list benchmark and the keyword benchmarks work
// on the same words in the same order.
KeywordLists MakeKeywordLists() {
  std::mt19937 rng(3);
  std::vector<std::string> vocabulary;
  for (int i = 0; i < 800; ++i) {
    std::string w;
    const int len = std::uniform_int_distribution<int>(3, 12)(rng);
    for (int j = 0; j < len; ++j) w += static_cast<char>('a' + rng() % 26);
    // About a third of the words begin with a capital, so the data holds mixed case.
    if (rng() % 3 == 0) w[0] = static_cast<char>(UpCase(static_cast<std::uint8_t>(w[0])));
    vocabulary.push_back(w);
  }
  KeywordLists out;
  for (int e = 0; e < 2500; ++e) {
    std::string list;
    const int n = std::uniform_int_distribution<int>(1, 4)(rng);
    for (int k = 0; k < n; ++k) {
      const std::string& w = vocabulary[rng() % vocabulary.size()];
      // The check comes before the word enters either vector, which keeps them in step. The first
      // word always passes (0 + 2 + 12 is at most 14), so no list is empty.
      if (list.size() + 2 + w.size() > 60) break;
      if (!list.empty()) list += kKeywordSeparator;
      list += w;
      out.keywords.push_back(w);
    }
    out.lists.push_back(list);
  }
  return out;
}

void BM_DictionaryFromLists(benchmark::State& state) {
  const KeywordLists data = MakeKeywordLists();
  for (auto _ : state) {
    KeywordDictionary dict;
    // The empty old list makes each call a pure addition, as for a new entry.
    for (const std::string& list : data.lists) UpdateKeywords(dict, "", list);
    benchmark::DoNotOptimize(dict.Head);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(data.lists.size()));
}
BENCHMARK(BM_DictionaryFromLists)->Unit(benchmark::kMicrosecond);

void BM_DictionaryFromKeywords(benchmark::State& state) {
  const KeywordLists data = MakeKeywordLists();
  for (auto _ : state) {
    KeywordDictionary dict;
    for (const std::string& k : data.keywords) AddKeyword(dict, k);
    benchmark::DoNotOptimize(dict.Head);
  }
  // Counts lists, not keywords, so the rate reads on the same scale as BM_DictionaryFromLists.
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(data.lists.size()));
}
BENCHMARK(BM_DictionaryFromKeywords)->Unit(benchmark::kMicrosecond);

// Words that differ only in case compare as equal here, so the map counts them under one key,
// spelled as first met.
struct NoCaseLess {
  bool operator()(const std::string& a, const std::string& b) const {
    return CompareNoCase(a, b, 1, 1, 255) < 0;
  }
};

// The yardstick: the same keywords, already split, counted in a std::map.
void BM_MapFromKeywords(benchmark::State& state) {
  const KeywordLists data = MakeKeywordLists();
  for (auto _ : state) {
    // The map lives inside the loop, so freeing its nodes is timed along with the counting.
    std::map<std::string, int, NoCaseLess> map;
    for (const std::string& k : data.keywords) ++map[k];
    benchmark::DoNotOptimize(map.size());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(data.lists.size()));
}
BENCHMARK(BM_MapFromKeywords)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace qlz

BENCHMARK_MAIN();

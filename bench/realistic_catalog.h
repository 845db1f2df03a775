// Catalogs of 2500 generated entries for the benchmarks, from a seeded generator: entries
// of plausible lengths (titles of a few words, an issue number most of the time, the
// default texts often, one to four description lines), keyword lists in normal form of 1
// to 6 keywords drawn with Zipf-like frequencies from a vocabulary of a few hundred, and
// the two worst cases of the keyword dictionary: 6 distinct keywords per entry, and the
// same 15,000 distinct keywords all beginning with one letter, in ascending order.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "catalog/catalog_format.h"
#include "entries/entry_record.h"
#include "entries/keyword_dictionary.h"

namespace qlz::bench {

// Fills catalog files with reproducible random entries inside a temporary directory that lives as
// long as its owner object. CatalogFolder::Write seeds a fresh EntryGenerator, asks it for entries
// 0 to count - 1 in order, checks the keyword list of each, then encodes the entry and appends it
// behind its record header. All random draws come from one engine, so the sequence of calls
// decides the content: adding, dropping or reordering a draw changes what follows it. KeywordKind
// selects how the keyword field is filled and also supplies part of the header text. Any failed
// file operation while writing aborts the process.
enum class KeywordKind {
  Realistic,           // Zipf-like over a vocabulary of about 450
  None,                // every list empty
  Distinct,            // 6 keywords per entry, none used twice, initials spread
  DistinctSameLetter,  // 6 per entry, none used twice, all beginning with K, ascending
};

// The name goes into the header text of the written catalog, so changing one of these strings
// changes the bytes of the file.
inline const char* KindName(KeywordKind kind) {
  switch (kind) {
    case KeywordKind::Realistic:
      return "realistic";
    case KeywordKind::None:
      return "no_keywords";
    case KeywordKind::Distinct:
      return "distinct";
    case KeywordKind::DistinctSameLetter:
      return "same_letter_ascending";
  }
  // Reached only by a value that is none of the enumerators; each of them returns above.
  return "?";
}

// The engine's state carries over from entry to entry, so a seed gives the same catalog only when
// entries are requested in the same sequence. The kinds other than Realistic draw nothing for
// keywords: with one seed those three share their titles, authors and other texts and differ only
// in the keyword field.
class EntryGenerator {
 public:
  explicit EntryGenerator(std::uint32_t seed) : rng_(seed) {
    static const char* const kWords[] = {"games",      "arcade",      "adventure",
                                         "strategy",   "puzzle",      "space",
                                         "war",        "sports",      "chess",
                                         "cards",      "casino",      "education",
                                         "math",       "spelling",    "reading",
                                         "geography",  "history",     "science",
                                         "music",      "sound",       "graphics",
                                         "paint",      "drawing",     "cad",
                                         "fonts",      "printing",    "labels",
                                         "editor",     "text",        "word",
                                         "outline",    "database",    "records",
                                         "mailing",    "inventory",   "finance",
                                         "budget",     "taxes",       "stocks",
                                         "accounting", "payroll",     "invoices",
                                         "business",   "home",        "recipes",
                                         "genealogy",  "calendar",    "diary",
                                         "utility",    "disk",        "files",
                                         "backup",     "archive",     "compress",
                                         "menu",       "shell",       "dos",
                                         "memory",     "keyboard",    "mouse",
                                         "screen",     "ega",         "vga",
                                         "cga",        "printer",     "modem",
                                         "bbs",        "terminal",    "communications",
                                         "network",    "security",    "virus",
                                         "language",   "basic",       "pascal",
                                         "assembler",  "compiler",    "debugger",
                                         "library",    "tutorial",    "reference",
                                         "hypertext",  "astronomy",   "weather",
                                         "ham radio",  "electronics", "engineering",
                                         "statistics", "spreadsheet", "charts",
                                         "bible",      "medical",     "health",
                                         "fitness",    "diet",        "travel",
                                         "maps",       "flight",      "simulation",
                                         "trains",     "cars",        "boats",
                                         "golf",       "baseball",    "football",
                                         "trivia",     "quiz",        "children",
                                         "animation",  "clip art",    "screensaver",
                                         "tsr",        "windows",     "macros",
                                         "batch",      "directory",   "sorting",
                                         "search",     "encryption",  "timer",
                                         "clock",      "alarm",       "phone",
                                         "address",    "lottery",     "horoscope",
                                         "poetry",     "humor",       "shareware",
                                         "demo",       "benchmark",   "diagnostics"};
    static const char* const kQualifiers[] = {"pc ",  "3-D ", "ascii ", "color ", "mono ",
                                              "Dos ", "C ",   "fast ",  "text ",  "tiny "};
    for (const char* w : kWords) words_.emplace_back(w);
    // The vocabulary: the words, and some of them with a qualifier in front.
    for (const char* w : kWords) vocabulary_.emplace_back(w);
    // The bounds of this distribution are inclusive, hence the - 1 to stay inside the array.
    std::uniform_int_distribution<std::size_t> qualifier(0, std::size(kQualifiers) - 1);
    // Candidates that are too long or already present are dropped and drawn again. The loop ends
    // because 132 words with 10 qualifiers offer 1320 combinations, far more than the 318 still
    // needed; a much larger target or a much smaller word list could make it run forever.
    while (vocabulary_.size() < 450) {
      std::string k = kQualifiers[qualifier(rng_)] + words_[rng_() % words_.size()];
      if (k.size() > static_cast<std::size_t>(kKeywordCapacity)) continue;
      bool seen = false;
      for (const std::string& v : vocabulary_) seen = seen || v == k;
      if (!seen) vocabulary_.push_back(k);
    }
    // The position in the vocabulary becomes the frequency rank below. Without the shuffle the
    // plain words would hold all the top ranks and the qualified ones the rare tail.
    std::shuffle(vocabulary_.begin(), vocabulary_.end(), rng_);
    std::vector<double> weights;
    // Rank r gets weight 1 / (r + 1): 1 for the first, 0.5 for the second, 0.1 for the tenth. Over
    // 450 ranks the weights add up to about 6.7, so the most frequent keyword takes roughly 15% of
    // the draws.
    for (std::size_t r = 0; r < vocabulary_.size(); ++r) weights.push_back(1.0 / double(r + 1));
    zipf_ = std::discrete_distribution<std::size_t>(weights.begin(), weights.end());
  }

  // Entry i of a catalog whose keywords are of the given kind.
  EntryRecord Entry(int i, KeywordKind kind) {
    EntryRecord e;
    // The high byte is 1 to 9 and the low byte 1 to 6; 3 and 2 give 0x0302. Neither byte is ever
    // zero here.
    e.Category = static_cast<std::uint16_t>((Pick(1, 9) << 8) | Pick(1, 6));
    e.Mono = static_cast<std::uint8_t>(Pick(0, 3) == 0);
    e.CGA = static_cast<std::uint8_t>(Pick(0, 1));
    e.EGA = static_cast<std::uint8_t>(Pick(0, 1));
    e.VGA = static_cast<std::uint8_t>(Pick(0, 2) != 0);
    e.Field(TitleField) = Title();
    // Of 20 equally likely values, 0 to 15 give a numbered issue (80%), 16 to 18 a bonus disk
    // (15%), and 19 leaves the field unset (5%).
    const int issue = Pick(0, 19);
    if (issue < 16) {
      e.Field(IssueField) = std::string(kIssuePrefix) + std::to_string(Pick(1, 80));
    } else if (issue < 19) {
      e.Field(IssueField) = "Bonus disk " + std::to_string(Pick(1, 40));
    }
    e.Field(KeywordsField) = Keywords(i, kind);
    e.Field(AuthorField) = Author();
    e.Field(PublisherField) =
        Pick(0, 9) < 6 ? std::string(kDefaultPublisher) : Capital(Word()) + " Software";
    e.Field(DosField) = Pick(0, 9) < 7 ? std::string(kDefaultDos) : "DOS 3.0 or higher";
    // Repeating a text raises its share: 256K comes up in 2 of 6 draws, the others in 1 of 6. The
    // bounds passed to Pick must follow the array's size.
    static const char* const kMemory[] = {"256K", "256K", "384K", "512K", "640K", "128K"};
    e.Field(MemoryField) = kMemory[Pick(0, 5)];
    static const char* const kHardware[] = {"hard disk recommended",
                                            "hard disk recommended",
                                            "",
                                            "CGA, EGA or VGA",
                                            "joystick optional",
                                            "mouse recommended",
                                            "two floppy drives",
                                            "printer"};
    e.Field(HardwareField) = kHardware[Pick(0, 7)];
    // Description lines beyond the drawn number are not assigned and keep what a new EntryRecord
    // holds.
    const int lines = Pick(1, 4);
    for (int l = 0; l < lines; ++l) e.Field(Description1Field + l) = Sentence(Pick(25, 60));
    return e;
  }

 private:
  // Both ends are included, so Pick(0, 3) == 0 is true one time in four.
  int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }
  const std::string& Word() { return words_[rng_() % words_.size()]; }
  static std::string Capital(std::string w) {
    // Only a first letter in a-z changes; an empty string or one starting with another character
    // comes back as it was.
    if (!w.empty() && w[0] >= 'a' && w[0] <= 'z') w[0] = static_cast<char>(w[0] - 'a' + 'A');
    return w;
  }
  std::string Title() {
    std::string t;
    const int n = Pick(1, 4);
    for (int k = 0; k < n; ++k) {
      if (!t.empty()) t += ' ';
      t += Capital(Word());
    }
    // One title in four ends in a version number from 1.0 to 4.9.
    if (Pick(0, 3) == 0) {
      t += ' ';
      t += std::to_string(Pick(1, 4));
      t += '.';
      t += std::to_string(Pick(0, 9));
    }
    return t.substr(0, kFieldCapacity);
  }
  std::string Author() {
    static const char* const kFirst[] = {"Ann",  "Bob", "Carl", "Dana", "Eve", "Frank", "Gail",
                                         "Hugh", "Ida", "Jack", "Kim",  "Lou", "Mary",  "Ned"};
    static const char* const kLast[] = {"Archer", "Baker",  "Carter", "Dalton", "Ellis",
                                        "Fisher", "Garner", "Holt",   "Irving", "Jensen",
                                        "Keller", "Lowell", "Mercer", "Norris", "Oakley"};
    return std::string(kFirst[Pick(0, 13)]) + " " + kLast[Pick(0, 14)];
  }
  std::string Sentence(int length) {
    std::string s = Capital(Word());
    while (static_cast<int>(s.size()) < length) s += " " + Word();
    // The cut makes the length exact, so the last word may be broken off in the middle.
    return s.substr(0, static_cast<std::size_t>(length));
  }
  std::string Keywords(int i, KeywordKind kind) {
    std::string list;
    // The separator goes in front of every keyword but the first, so the list neither begins nor
    // ends with one.
    auto add = [&list](const std::string& k) {
      if (!list.empty()) list += kKeywordSeparator;
      list += k;
    };
    switch (kind) {
      case KeywordKind::None:
        break;
      case KeywordKind::Realistic: {
        const int n = Pick(1, 6);
        std::vector<std::size_t> taken;
        // A repeated draw is skipped without a replacement, so an entry may get fewer than n
        // keywords. The first draw always succeeds, which leaves at least one. Comparing indexes
        // is enough to keep keywords distinct, since no text occurs twice in the vocabulary.
        for (int k = 0; k < n; ++k) {
          const std::size_t w = zipf_(rng_);
          if (std::find(taken.begin(), taken.end(), w) != taken.end()) continue;
          // The 2 allows for the separator. A keyword that does not fit ends the list; no shorter
          // one is tried in its place.
          if (!list.empty() && list.size() + 2 + vocabulary_[w].size() > kKeywordListCapacity)
            break;
          taken.push_back(w);
          add(vocabulary_[w]);
        }
        break;
      }
      case KeywordKind::Distinct:
        for (int k = 0; k < 6; ++k) {
          // Consecutive entries take consecutive blocks of six numbers, so no number is used
          // twice: entry 0 has 0 to 5, entry 2499 has 14994 to 14999.
          const int n = i * 6 + k;
          // Initials spread over the alphabet, the rest unique per keyword.
          add(Digits(n, 5, static_cast<char>('a' + (n * 7) % 26)));
        }
        break;
      case KeywordKind::DistinctSameLetter:
        // Zero padding to a fixed width makes text order equal to number order, which is what
        // keeps these keywords ascending across the whole catalog.
        for (int k = 0; k < 6; ++k) add(Digits(i * 6 + k, 5, 'k'));
        break;
    }
    return list;
  }
  // initial, then n in width digits.
  static std::string Digits(int n, int width, char initial) {
    std::string d(1, initial);
    const std::string digits = std::to_string(n);
    d.append(static_cast<std::size_t>(width) - digits.size(), '0');
    d += digits;
    return d;
  }

  std::mt19937 rng_;
  std::vector<std::string> words_;
  std::vector<std::string> vocabulary_;
  std::discrete_distribution<std::size_t> zipf_;
};

// A temporary directory of catalog files, removed at the end.
class CatalogFolder {
 public:
  CatalogFolder() {
    std::string pattern = "/tmp/qlz-suite-XXXXXX";
    // mkdtemp replaces the X's in place, so it needs the string's own writable buffer, and pattern
    // holds the real name afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    dir_ = pattern + "/";
  }
  ~CatalogFolder() { std::filesystem::remove_all(dir_); }
  // Not copyable, because the destructor of one copy would delete the directory the other still
  // uses.
  CatalogFolder(const CatalogFolder&) = delete;
  CatalogFolder& operator=(const CatalogFolder&) = delete;

  const std::string& Dir() const { return dir_; }
  std::string Path(const std::string& name) const { return dir_ + name + ".QLX"; }

  // Writes NAME.QLX with `count` entries of the kind from a generator seeded with seed;
  // returns the file's size. Every keyword list is checked to be in normal form.
  std::size_t Write(const std::string& name, KeywordKind kind, int count = 2500,
                    std::uint32_t seed = 14) const {
    std::FILE* f = std::fopen(Path(name).c_str(), "wb");
    if (f == nullptr) std::abort();
    std::size_t size = 0;
    // All output passes through here, so size is exactly the number of bytes written, and a short
    // write cannot go unnoticed.
    auto put = [&](const void* data, std::size_t n) {
      if (std::fwrite(data, 1, n, f) != n) std::abort();
      size += n;
    };
    const CatalogHeader h =
        BuildCatalogHeader(ProgramLine, std::string("benchmark ") + KindName(kind));
    put(h.data(), h.size());
    // The record count is stored low byte first: 2500 is 0x09C4 and becomes C4 09. Two bytes hold
    // at most 65535, so count must stay within that.
    const std::uint8_t records[2] = {static_cast<std::uint8_t>(count & 0xFF),
                                     static_cast<std::uint8_t>(count >> 8)};
    put(records, 2);
    EntryGenerator generator(seed);
    for (int i = 0; i < count; ++i) {
      const EntryRecord e = generator.Entry(i, kind);
      // The check runs on a copy. The list must be accepted and also come back unchanged, because
      // the entry is encoded below with its own list, not the normalized one.
      ShortString normal = e.Field(KeywordsField);
      if (NormalizeKeywordList(normal) != 0 || !(normal == e.Field(KeywordsField))) std::abort();
      std::uint8_t record[kEncodeBufferSize];
      // The body is encoded 3 bytes into the buffer, leaving room for the header, which can only
      // be written afterwards because it contains the body's length.
      const int n = EncodeEntry(e, record + 3);
      WriteRecordHeader(RecordHeader{static_cast<std::uint16_t>(n), kEntryRecordKind}, record);
      put(record, static_cast<std::size_t>(n) + 3);
    }
    // Buffered bytes may reach the disk only at the close, so a full disk can first show up here.
    if (std::fclose(f) != 0) std::abort();
    return size;
  }

  // An empty catalog, as the program creates one.
  void WriteEmpty(const std::string& name) const {
    std::FILE* f = std::fopen(Path(name).c_str(), "wb");
    if (f == nullptr) std::abort();
    const CatalogHeader h = BuildCatalogHeader(ProgramLine, "merge target");
    const std::uint8_t records[2] = {0, 0};
    if (std::fwrite(h.data(), 1, h.size(), f) != h.size() || std::fwrite(records, 1, 2, f) != 2)
      std::abort();
    if (std::fclose(f) != 0) std::abort();
  }

 private:
  // Ends in a slash, so Path can append a file name directly.
  std::string dir_;
};

}  // namespace qlz::bench

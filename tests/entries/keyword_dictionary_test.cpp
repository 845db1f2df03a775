#include "entries/keyword_dictionary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "text/text_ops.h"

namespace qlz {
namespace {

const std::string kSep = ",\xFF";

// Adds separators but does no other normalising; callers pass keywords that are already trimmed.
std::string Join(const std::vector<std::string>& keywords) {
  std::string list;
  for (const std::string& k : keywords) list += (list.empty() ? "" : kSep) + k;
  return list;
}

// The dictionary as (text, count) pairs from Head, checking the links on the way.
std::vector<std::pair<std::string, int>> Contents(const KeywordDictionary& dict) {
  std::vector<std::pair<std::string, int>> out;
  // Follows the node before n, so each back link can be checked. In an empty dictionary it stays
  // null, and Tail must then be null too.
  const KeywordNode* prev = nullptr;
  for (const KeywordNode* n = dict.Head; n != nullptr; n = n->Next) {
    EXPECT_EQ(n->Prev, prev);
    out.emplace_back(std::string(n->Text()), n->UseCount);
    prev = n;
  }
  EXPECT_EQ(dict.Tail, prev);
  return out;
}

// The letter must be a capital from A to Z, as it is used directly as an offset into the index.
std::string IndexText(const KeywordDictionary& dict, char letter) {
  const KeywordNode* n = dict.LetterIndex[letter - 'A'];
  return n == nullptr ? "<null>" : std::string(n->Text());
}

TEST(NormalizeKeywordList, NormalFormAndLimits) {
  struct Case {
    std::string input;
    int result;
    std::string output;  // the list afterwards (unchanged on an error)
  };
  const std::string six = "abcdef";
  // Seven keywords of 6 and six separators of 2 make 54 characters. Another six-letter keyword
  // would need 54 + 2 + 6 = 62, over the limit of 60, while a four-letter one ends at exactly 60.
  const std::string seven_sixes = Join({six, six, six, six, six, six, six});
  const Case cases[] = {
      {"  arcade,, games ,space  invaders,", 0,
       "arcade" + kSep + "games" + kSep + "space  invaders"},
      {"arcade" + kSep + "games", 0, "arcade" + kSep + "games"},  // already normal
      {"", 0, ""},
      {" , ,,  ", 0, ""},
      {"a\xFF"
       "b,c",
       0, "a b" + kSep + "c"},                                  // 0xFF inside becomes a blank
      {"dup,DUP,dup", 0, "dup" + kSep + "DUP" + kSep + "dup"},  // duplicates stay, in order
      {std::string(20, 'k'), 0, std::string(20, 'k')},
      {"ok," + std::string(21, 'k'), KeywordTooLong, "ok," + std::string(21, 'k')},
      {seven_sixes, 0, seven_sixes},
      {seven_sixes + ",abcdef", KeywordListTooLong, seven_sixes + ",abcdef"},
      {seven_sixes + ",abcd", 0, seven_sixes + kSep + "abcd"},
  };
  for (const Case& c : cases) {
    ShortString list(c.input, kKeywordListCapacity);
    // Read back from the list and not from the input, so the error cases compare with what the
    // list really held before the call.
    const std::string before = list.Str();
    EXPECT_EQ(NormalizeKeywordList(list), c.result) << "'" << c.input << "'";
    EXPECT_EQ(list.Str(), c.result == 0 ? c.output.substr(0, 60) : before) << "'" << c.input << "'";
  }
  EXPECT_EQ(seven_sixes.size(), 54u);
}

TEST(FindKeywordInList, WholeKeywordsOnlyIgnoringCase) {
  // Positions count from 1 and include the two-character separators: Games starts at 6 + 2 + 1 =
  // 9, and space games at 9 + 5 + 2 = 16. Zero means not found.
  const std::string list = "Arcade" + kSep + "Games" + kSep + "space games";
  EXPECT_EQ(FindKeywordInList(list, "games"), 9);
  EXPECT_EQ(FindKeywordInList(list, "ARCADE"), 1);
  EXPECT_EQ(FindKeywordInList(list, "Space Games"), 16);
  EXPECT_EQ(FindKeywordInList(list, "game"), 0);
  EXPECT_EQ(FindKeywordInList(list, "cade"), 0);
  EXPECT_EQ(FindKeywordInList(list, "space"), 0);
  EXPECT_EQ(FindKeywordInList(list, ""), 0);
  // A later whole occurrence is found after a partial one.
  EXPECT_EQ(FindKeywordInList("ab" + kSep + "a", "a"), 5);
}

TEST(KeywordDictionary, OrderLetterIndexAndRemoval) {
  KeywordDictionary dict;
  EXPECT_FALSE(HasKeywords(dict));
  ASSERT_TRUE(AddKeyword(dict, "banana"));
  ASSERT_TRUE(AddKeyword(dict, "Apple"));
  ASSERT_TRUE(AddKeyword(dict, "avocado"));
  EXPECT_TRUE(HasKeywords(dict));
  using V = std::vector<std::pair<std::string, int>>;
  EXPECT_EQ(Contents(dict), (V{{"Apple", 1}, {"avocado", 1}, {"banana", 1}}));
  EXPECT_EQ(IndexText(dict, 'A'), "Apple");
  EXPECT_EQ(IndexText(dict, 'B'), "banana");
  // Removing the first keyword under A must move the index on to the next one, avocado.
  RemoveKeyword(dict, "APPLE");
  EXPECT_EQ(IndexText(dict, 'A'), "avocado");
  // The node after avocado starts with B, so the index for A must become null and not move on to
  // it.
  RemoveKeyword(dict, "avocado");
  EXPECT_EQ(IndexText(dict, 'A'), "<null>");
  EXPECT_EQ(Contents(dict), (V{{"banana", 1}}));
  RemoveKeyword(dict, "cherry");  // unknown: nothing happens
  RemoveKeyword(dict, "banana");
  EXPECT_FALSE(HasKeywords(dict));
  EXPECT_EQ(dict.Tail, nullptr);
}

TEST(KeywordDictionary, CaseOfFirstAddAndNonLetters) {
  KeywordDictionary dict;
  // The second add differs only in case, so it raises the count and the first spelling stays.
  AddKeyword(dict, "Games");
  AddKeyword(dict, "games");
  for (const char* k : {"{misc}", "_tools", "3-D", "zebra", "\x82t\xE9"}) AddKeyword(dict, k);
  using V = std::vector<std::pair<std::string, int>>;
  // The order shows that letters compare as lower case: _ (0x5F) comes before g (0x67), though it
  // lies after the capital G (0x47). Bytes compare as unsigned, which puts 0x82 after the brace.
  EXPECT_EQ(
      Contents(dict),
      (V{{"3-D", 1}, {"_tools", 1}, {"Games", 2}, {"zebra", 1}, {"{misc}", 1}, {"\x82t\xE9", 1}}));
  for (char l = 'A'; l <= 'Z'; ++l) {
    const std::string expected = l == 'G' ? "Games" : l == 'Z' ? "zebra" : "<null>";
    EXPECT_EQ(IndexText(dict, l), expected) << l;
  }
  // Texts are cut to 20 characters on both ways in.
  AddKeyword(dict, std::string(20, 'x') + "tail");
  EXPECT_EQ(IndexText(dict, 'X'), std::string(20, 'x'));
  // Case and tail both differ, but after the cut to 20 characters this is the same keyword.
  RemoveKeyword(dict, std::string(20, 'X') + "other");
  EXPECT_EQ(IndexText(dict, 'X'), "<null>");
}

TEST(KeywordDictionary, UseCountSaturatesAt255AndThenStays) {
  KeywordDictionary dict;
  for (int i = 0; i < 300; ++i) AddKeyword(dict, "same");
  ASSERT_NE(dict.Head, nullptr);
  EXPECT_EQ(dict.Head->UseCount, 255);
  // At 255 the true number of uses is no longer known, so removals leave the count alone. Counting
  // down from there could delete a keyword that entries still use.
  for (int i = 0; i < 300; ++i) RemoveKeyword(dict, "same");
  ASSERT_NE(dict.Head, nullptr);
  EXPECT_EQ(dict.Head->UseCount, 255);
  // Freeing the whole dictionary does take away a saturated keyword, unlike removal.
  FreeKeywordDictionary(dict);
  EXPECT_FALSE(HasKeywords(dict));
  EXPECT_EQ(IndexText(dict, 'S'), "<null>");
}

TEST(UpdateKeywords, OnlyTheDifferenceChangesCounts) {
  KeywordDictionary dict;
  UpdateKeywords(dict, "", Join({"arcade", "games"}));
  UpdateKeywords(dict, "", "games");
  using V = std::vector<std::pair<std::string, int>>;
  ASSERT_EQ(Contents(dict), (V{{"arcade", 1}, {"games", 2}}));

  // The shared keyword games keeps its count, arcade drops from 1 to 0 and disappears, and sports
  // is new.
  UpdateKeywords(dict, Join({"arcade", "games"}), Join({"games", "sports"}));
  EXPECT_EQ(Contents(dict), (V{{"games", 2}, {"sports", 1}}));
  // A change of case alone is no difference: neither the count nor the stored spelling moves.
  UpdateKeywords(dict, "Games", "GAMES");
  EXPECT_EQ(Contents(dict), (V{{"games", 2}, {"sports", 1}}));
  UpdateKeywords(dict, Join({"games", "sports"}), "");
  EXPECT_EQ(Contents(dict), (V{{"games", 1}}));
  // A keyword twice in the new list, once in the old: one use more.
  UpdateKeywords(dict, "games", Join({"GAMES", "games"}));
  EXPECT_EQ(Contents(dict), (V{{"games", 2}}));
}

// Nodes from a budget; the count left lives here because the hook has no context.
int g_allocations_left = 0;
// Returns null once the budget is used up, which the dictionary must treat as out of memory.
void* BudgetAlloc(std::size_t size) {
  if (g_allocations_left <= 0) return nullptr;
  --g_allocations_left;
  return DefaultKeywordAlloc(size);
}

TEST(KeywordDictionary, FailedAllocationLeavesDictionaryAsItWas) {
  KeywordDictionary dict;
  dict.allocate = &BudgetAlloc;
  dict.block_bytes = 1;  // a block for every node
  g_allocations_left = 2;
  EXPECT_TRUE(AddKeyword(dict, "beta"));
  EXPECT_TRUE(AddKeyword(dict, "delta"));
  EXPECT_FALSE(AddKeyword(dict, "alpha"));  // would become Head and LetterIndex[A]
  EXPECT_FALSE(AddKeyword(dict, "charlie"));
  EXPECT_FALSE(AddKeyword(dict, "zulu"));  // would become Tail
  EXPECT_TRUE(AddKeyword(dict, "BETA"));   // an existing keyword needs no memory
  using V = std::vector<std::pair<std::string, int>>;
  EXPECT_EQ(Contents(dict), (V{{"beta", 2}, {"delta", 1}}));
  EXPECT_EQ(IndexText(dict, 'A'), "<null>");
  EXPECT_EQ(IndexText(dict, 'Z'), "<null>");
  EXPECT_FALSE(UpdateKeywords(dict, "", Join({"delta", "echo"})));
  EXPECT_EQ(Contents(dict), (V{{"beta", 2}, {"delta", 2}}));
}

// A plain model: a vector kept sorted under the same comparison.
class ModelDictionary {
 public:
  // Mirrors the dictionary's rules: cut to 20 characters, ignore an empty text, keep the first
  // spelling and stop counting at 255.
  void Add(std::string text) {
    text = text.substr(0, 20);
    if (text.empty()) return;
    auto it = Find(text);
    if (it != items_.end() && Same(it->first, text)) {
      if (it->second < 255) ++it->second;
      return;
    }
    // Find has given the first item that sorts after the text, so inserting there keeps the vector
    // sorted.
    items_.insert(it, {text, 1});
  }
  void Remove(std::string text) {
    text = text.substr(0, 20);
    if (text.empty()) return;
    auto it = Find(text);
    // A count of 255 is stuck, and an unknown keyword is ignored.
    if (it == items_.end() || !Same(it->first, text) || it->second == 255) return;
    if (--it->second == 0) items_.erase(it);
  }
  // Multiset difference ignoring case.
  void Update(const std::vector<std::string>& old_list, std::vector<std::string> new_list) {
    // Each old keyword cancels one equal keyword in the new list. What is left over on the old
    // side is removed, then what is left on the new side is added. From "games" to "GAMES",
    // "games", the first is cancelled and the second adds one use.
    for (const std::string& k : old_list) {
      auto in_new = std::find_if(new_list.begin(), new_list.end(),
                                 [&](const std::string& n) { return Same(n, k); });
      if (in_new != new_list.end()) {
        new_list.erase(in_new);
      } else {
        Remove(k);
      }
    }
    for (const std::string& k : new_list) Add(k);
  }
  const std::vector<std::pair<std::string, int>>& Items() const { return items_; }

 private:
  static bool Same(const std::string& a, const std::string& b) {
    return CompareNoCase(a, b, 1, 1, 255) == 0;
  }
  // Gives the first item that does not sort before the text, which is either the match or the
  // place to insert. Callers must therefore check for the end and for equality.
  std::vector<std::pair<std::string, int>>::iterator Find(const std::string& text) {
    return std::find_if(items_.begin(), items_.end(), [&](const auto& item) {
      return CompareNoCase(item.first, text, 1, 1, 255) >= 0;
    });
  }
  std::vector<std::pair<std::string, int>> items_;
};

TEST(KeywordDictionary, MatchesModelOverLongRandomSequences) {
  // The fixed seed makes a failure repeatable with the same standard library.
  std::mt19937 rng(2024);
  // Letters in both cases, the characters between Z and a, digits and bytes above z, so
  // that keywords fall before, inside and after the letter groups.
  const std::string alphabet = "aAbBcCmMzZ_[`09{~ \x80\xFE";
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::vector<std::string> pool;
  for (int i = 0; i < 120; ++i) {
    const int len = std::uniform_int_distribution<int>(1, i % 10 == 0 ? 24 : 4)(rng);
    std::string k;
    for (int j = 0; j < len; ++j) k += alphabet[pick(rng)];
    // Keywords of a normal-form list have no outer blanks.
    while (!k.empty() && k.back() == ' ') k.pop_back();
    while (!k.empty() && k.front() == ' ') k.erase(0, 1);
    // A text of blanks alone is trimmed to nothing and left out. The rest is cut to the 20
    // characters a keyword can have.
    if (!k.empty()) pool.push_back(k.substr(0, 20));
  }
  std::uniform_int_distribution<std::size_t> pool_pick(0, pool.size() - 1);
  auto random_list = [&]() {
    std::vector<std::string> keys;
    const int n = std::uniform_int_distribution<int>(0, 4)(rng);
    for (int i = 0; i < n; ++i) {
      const std::string& k = pool[pool_pick(rng)];
      // Stops before the joined list could pass 60 characters, since UpdateKeywords is expected to
      // succeed on each list below.
      if (Join(keys).size() + kSep.size() + k.size() > 60) break;
      keys.push_back(k);
    }
    return keys;
  };

  KeywordDictionary dict;
  ModelDictionary model;
  // The direct removals below can take uses that these lists still count on. A later update then
  // removes an unknown keyword, which dictionary and model must both ignore.
  std::vector<std::vector<std::string>> entries;  // the lists currently "stored"
  for (int step = 0; step < 20000; ++step) {
    // 0 to 2 add a keyword, 3 and 4 remove one, 5 to 7 replace an entry's list, 8 deletes an entry
    // by giving it an empty list, and 9 stores a new entry with no old list.
    const int action = std::uniform_int_distribution<int>(0, 9)(rng);
    if (action < 3) {
      const std::string& k = pool[pool_pick(rng)];
      AddKeyword(dict, k);
      model.Add(k);
    } else if (action < 5) {
      const std::string& k = pool[pool_pick(rng)];
      RemoveKeyword(dict, k);
      model.Remove(k);
    } else {
      // Add, change or delete an entry: old list to new list.
      std::vector<std::string> old_list;
      if (!entries.empty() && action != 9) {
        const auto i = std::uniform_int_distribution<std::size_t>(0, entries.size() - 1)(rng);
        old_list = entries[i];
        // The entry leaves the stored lists here and comes back below with its new keywords,
        // unless there are none.
        entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(i));
      }
      std::vector<std::string> new_list = action == 8 ? std::vector<std::string>{} : random_list();
      ASSERT_TRUE(UpdateKeywords(dict, Join(old_list), Join(new_list)));
      model.Update(old_list, new_list);
      if (!new_list.empty()) entries.push_back(new_list);
    }
    // The final step is named because 19999 is not a multiple of 97, so the end state would
    // otherwise go unchecked.
    if (step % 97 == 0 || step == 19999) {
      ASSERT_EQ(Contents(dict), model.Items()) << "after step " << step;
      for (char l = 'A'; l <= 'Z'; ++l) {
        std::string expected = "<null>";
        // The items are sorted, so the first one starting with the letter in either case is the
        // one the index must point to.
        for (const auto& item : model.Items()) {
          if (UpCase(static_cast<std::uint8_t>(item.first[0])) == l) {
            expected = item.first;
            break;
          }
        }
        ASSERT_EQ(IndexText(dict, l), expected) << l << " after step " << step;
      }
    }
  }
  EXPECT_GT(model.Items().size(), 10u);  // the sequence did build a real dictionary
}

// Lists of random keywords from a pool: both letter cases of the same keyword, bytes
// around the letters, keywords longer than 20 characters, repeats inside one list, lists
// that are not in normal form (commas or 0xFF alone, empty pieces, longer than 60).
std::vector<std::string> RandomLists(std::mt19937& rng, int count) {
  // Bytes next to A-Z and the same bytes with the high bit set must not fold; a zero byte
  // must not read as the end of a keyword.
  using namespace std::string_literals;
  const std::string alphabet = "aAbBmMzZ_[`@09{~ \x80\xC1\xDA\xFE\0"s;
  std::vector<std::string> pool;
  for (int i = 0; i < 300; ++i) {
    const int len = std::uniform_int_distribution<int>(1, i % 10 == 0 ? 26 : 5)(rng);
    std::string k;
    for (int j = 0; j < len; ++j) k += alphabet[rng() % alphabet.size()];
    pool.push_back(k);
  }
  const std::string separators[] = {kSep, ",", "\xFF", ",,\xFF"};
  std::vector<std::string> lists;
  for (int e = 0; e < count; ++e) {
    std::string list;
    const int n = std::uniform_int_distribution<int>(0, 7)(rng);
    for (int k = 0; k < n; ++k) {
      if (!list.empty()) list += separators[rng() % 4 == 0 ? rng() % 4 : 0];
      list += pool[rng() % pool.size()];
    }
    // Now and then a separator before the first keyword or after the last.
    if (rng() % 8 == 0) list = separators[rng() % 4] + list;
    if (rng() % 8 == 0) list += separators[rng() % 4];
    lists.push_back(list);
  }
  return lists;
}

// What the walk gives, list by list.
void WalkLists(KeywordDictionary& dict, const std::vector<std::string>& lists) {
  // With an empty old list each update only adds. The result is not checked, as callers may have
  // set a budget that runs out.
  for (const std::string& list : lists) UpdateKeywords(dict, "", list);
}

// A failed ASSERT leaves only this function; the calling test goes on.
void ExpectSameDictionary(const KeywordDictionary& built, const KeywordDictionary& walked) {
  ASSERT_EQ(Contents(built), Contents(walked));
  for (char l = 'A'; l <= 'Z'; ++l) EXPECT_EQ(IndexText(built, l), IndexText(walked, l)) << l;
}

std::vector<std::string> DistinctKeywords(int count, bool descending) {
  std::vector<std::string> lists;
  for (int i = 0; i < count; ++i) {
    // Ascending runs from 0 to count - 1, descending from count down to 1, so the two sets overlap
    // but are not equal.
    const int n = descending ? count - i : i;
    const std::string digits = std::to_string(n);
    // Pads to nine characters, so 7 becomes s00000007 and text order equals number order. All the
    // keywords fall under the same letter. The digits must number fewer than nine, to leave room
    // for the s.
    std::string keyword(9 - digits.size(), '0');
    keyword[0] = 's';
    keyword += digits;
    lists.push_back(keyword);
  }
  return lists;
}

TEST(KeywordBuild, GivesWhatTheWalkGives) {
  std::mt19937 rng(99);
  struct Case {
    const char* name;
    std::vector<std::string> before;  // already in the dictionary (a merge)
    std::vector<std::string> lists;
  };
  std::vector<std::string> saturating(300, "Hot" + kSep + "cold");
  saturating.push_back("HOT" + kSep + "new");
  const Case cases[] = {
      {"random lists", {}, RandomLists(rng, 2500)},
      {"merge of random lists", RandomLists(rng, 800), RandomLists(rng, 800)},
      {"same letter, ascending", {}, DistinctKeywords(3000, false)},
      {"same letter, descending", {}, DistinctKeywords(3000, true)},
      {"merge between existing keywords", DistinctKeywords(1500, false),
       DistinctKeywords(3000, true)},
      {"use counts saturate", {}, saturating},
      {"merge onto saturated counts", saturating, saturating},
      {"nothing", {}, {"", ",", kSep}},
      {"into nothing", RandomLists(rng, 50), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KeywordDictionary walked;
    WalkLists(walked, c.before);
    WalkLists(walked, c.lists);
    // The lists as texts, and as the images of stored lists: in the storage of a keyword
    // list (read in whole steps), and alone in a buffer of their own bytes.
    enum class Given { Text, Stored, StoredAlone };
    for (const Given given : {Given::Text, Given::Stored, Given::StoredAlone}) {
      SCOPED_TRACE(static_cast<int>(given));
      KeywordDictionary built;
      WalkLists(built, c.before);
      KeywordBuild build(built);
      for (const std::string& list : c.lists) {
        const ShortString stored(list, kKeywordListCapacity);
        const std::string alone = static_cast<char>(stored.Length()) + stored.Str();
        switch (given) {
          case Given::Text:
            ASSERT_TRUE(build.AddList(list));
            break;
          case Given::Stored:
            ASSERT_TRUE(build.AddStoredList(stored.Stored(), stored.StoredSize()));
            break;
          case Given::StoredAlone:
            ASSERT_TRUE(build.AddStoredList(reinterpret_cast<const std::uint8_t*>(alone.data()),
                                            alone.size()));
            break;
        }
      }
      build.Finish();
      ExpectSameDictionary(built, walked);
      if (given != Given::Text) continue;
      // The dictionary goes on working with single changes afterwards.
      KeywordDictionary after;
      WalkLists(after, c.before);
      WalkLists(after, c.lists);
      for (const std::string& list : c.lists) {
        UpdateKeywords(built, list, "");
        UpdateKeywords(after, list, "");
      }
      ExpectSameDictionary(built, after);
    }
  }
}

// Node memory counted, with a budget for new nodes.
int g_live_nodes = 0;
// Counts the nodes alive as well as limiting them. CountingRelease must be set along with it, or
// the count would not come down again.
void* CountingAlloc(std::size_t size) {
  if (g_allocations_left <= 0) return nullptr;
  --g_allocations_left;
  ++g_live_nodes;
  return DefaultKeywordAlloc(size);
}
void CountingRelease(void* block) {
  --g_live_nodes;
  DefaultKeywordRelease(block);
}

TEST(KeywordBuild, RunningOutOfMemoryCountsWhatTheWalkCounts) {
  std::mt19937 rng(5);
  const std::vector<std::string> before = RandomLists(rng, 200);
  const std::vector<std::string> lists = RandomLists(rng, 400);
  for (int budget : {0, 1, 37, 150}) {
    SCOPED_TRACE(budget);
    g_live_nodes = 0;
    KeywordDictionary walked;
    KeywordDictionary built;
    for (KeywordDictionary* d : {&walked, &built}) {
      d->allocate = &CountingAlloc;
      d->release = &CountingRelease;
      d->block_bytes = 1;  // a block for every node
      g_allocations_left = 1000000;
      WalkLists(*d, before);
      g_allocations_left = budget;
      bool all = true;
      if (d == &walked) {
        for (const std::string& list : lists) all = UpdateKeywords(*d, "", list) && all;
      } else {
        KeywordBuild build(*d);
        for (const std::string& list : lists) all = build.AddList(list) && all;
        build.Finish();
      }
      EXPECT_FALSE(all);
    }
    ExpectSameDictionary(built, walked);
  }
  EXPECT_EQ(g_live_nodes, 0);
}

TEST(KeywordBuild, AbandonedLeavesTheDictionaryAsItWas) {
  std::mt19937 rng(6);
  const std::vector<std::string> before = RandomLists(rng, 300);
  KeywordDictionary dict;
  dict.allocate = &CountingAlloc;
  dict.release = &CountingRelease;
  dict.block_bytes = 1;  // a block for every node
  g_live_nodes = 0;
  g_allocations_left = 1000000;
  WalkLists(dict, before);
  const auto contents = Contents(dict);
  for (bool run_out : {false, true}) {
    const std::vector<std::string> lists = RandomLists(rng, 300);
    g_allocations_left = run_out ? 10 : 1000000;
    {
      KeywordBuild build(dict);
      for (const std::string& list : lists) build.AddList(list);
      if (run_out) build.Abandon();
      // Otherwise it goes unfinished out of scope.
    }
    EXPECT_EQ(Contents(dict), contents);
    KeywordDictionary walked;
    WalkLists(walked, before);
    ExpectSameDictionary(dict, walked);
    if (!run_out) {
      // The room of the nodes given up is used again: the same lists take no new block.
      const int blocks = g_live_nodes;
      KeywordBuild again(dict);
      for (const std::string& list : lists) ASSERT_TRUE(again.AddList(list));
      EXPECT_EQ(g_live_nodes, blocks);
    }
  }
  FreeKeywordDictionary(dict);
  EXPECT_EQ(g_live_nodes, 0);
}

}  // namespace
}  // namespace qlz

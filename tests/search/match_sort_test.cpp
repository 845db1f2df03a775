/*
 * Checks the ordering rule After, the sort built on it and the lookup of a reference in the match
 * list. Entries are made by a small helper and owned by the tests, while SearchState holds only
 * pointers to them in MatchList, whose positions run from 1 to MatchCount. The tests first pin
 * down After pair by pair, then sort a fixed list and random lists, and last look up positions in
 * a list filled by hand.
 */
#include "search/match_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace qlz {
namespace {

// The issue is narrowed to eight bits, so a test value must lie in 0 to 255; a larger one would
// wrap, 256 becoming 0.
EntrySummary Summary(const std::string& title, int issue, std::uint16_t category = 0) {
  EntrySummary s;
  s.Title = title;
  s.IssueNo = static_cast<std::uint8_t>(issue);
  s.Category = category;
  return s;
}

// One ordered pair: after is true when x must stand behind y. Two entries that tie give false in
// either direction, which is why most rules appear twice with x and y exchanged.
struct AfterCase {
  const char* what;
  EntrySummary x;
  EntrySummary y;
  ListOrder order;
  bool after;
};

TEST(After, EveryBranchOfTheThreeOrders) {
  const AfterCase cases[] = {
      {"title: later title", Summary("Banana", 5), Summary("apple", 9), ByTitle, true},
      {"title: earlier title", Summary("apple", 9), Summary("Banana", 5), ByTitle, false},
      {"title: equal ignoring case, lower issue goes after", Summary("apple", 3),
       Summary("Apple", 7), ByTitle, true},
      {"title: equal ignoring case, higher issue first", Summary("Apple", 7), Summary("apple", 3),
       ByTitle, false},
      {"title: same title and issue", Summary("Apple", 7), Summary("APPLE", 7), ByTitle, false},
      {"title: a prefix comes first", Summary("Apple pie", 1), Summary("Apple", 1), ByTitle, true},
      {"title: the 60th character counts", Summary(std::string(59, 'a') + "b", 1),
       Summary(std::string(59, 'a') + "a", 1), ByTitle, true},
      {"title: only A-Z fold, '[' sorts before the letters", Summary("Zz", 1), Summary("[x", 1),
       ByTitle, true},
      {"issue: lower issue after", Summary("A", 3), Summary("Z", 4), ByIssue, true},
      {"issue: higher issue first", Summary("Z", 4), Summary("A", 3), ByIssue, false},
      {"issue: issue 0 after every number", Summary("A", 0), Summary("Z", 1), ByIssue, true},
      {"issue: equal issues, later title after", Summary("Zebra", 4), Summary("ant", 4), ByIssue,
       true},
      {"issue: equal issues, earlier title first", Summary("ant", 4), Summary("Zebra", 4), ByIssue,
       false},
      {"category: equal, later title after", Summary("b", 0, 0x0102), Summary("A", 0, 0x0102),
       ByCategory, true},
      {"category: equal, earlier title first", Summary("A", 0, 0x0102), Summary("b", 0, 0x0102),
       ByCategory, false},
      {"category: 0 after a category", Summary("A", 0, 0), Summary("Z", 0, 0x0401), ByCategory,
       true},
      {"category: a category before 0", Summary("Z", 0, 0x0401), Summary("A", 0, 0), ByCategory,
       false},
      {"category: higher word after", Summary("A", 0, 0x0201), Summary("Z", 0, 0x0105), ByCategory,
       true},
      {"category: lower word first", Summary("Z", 0, 0x0105), Summary("A", 0, 0x0201), ByCategory,
       false},
      {"category: both 0, titles decide", Summary("b", 0, 0), Summary("a", 0, 0), ByCategory, true},
      {"category: compared as unsigned words", Summary("A", 0, 0x8001), Summary("Z", 0, 0x0101),
       ByCategory, true},
  };
  for (const AfterCase& c : cases) {
    EXPECT_EQ(After(c.x, c.y, c.order), c.after) << c.what;
  }
}

// Reads positions 1 to count and never position 0. Title, issue and category are joined so that a
// tie broken the wrong way shows: category 0x0201 appears as decimal 513, giving "apple/3/513".
std::vector<std::string> Titles(const EntrySummary* const* list, int count) {
  std::vector<std::string> titles;
  for (int i = 1; i <= count; ++i) {
    titles.push_back(list[i]->Title.Str() + "/" + std::to_string(list[i]->IssueNo) + "/" +
                     std::to_string(list[i]->Category));
  }
  return titles;
}

TEST(SortMatchList, OrdersAFixedListInEachOrder) {
  std::vector<EntrySummary> items = {Summary("apple", 3, 0x0201), Summary("Cherry", 0, 0),
                                     Summary("Apple", 9, 0x0102), Summary("banana", 9, 0x0102),
                                     Summary("Date", 12, 0x0201), Summary("aardvark", 0, 0)};
  SearchState search;
  // The count is raised before it is used as the index, so the first entry lands in position 1.
  // The list points into items, which must not grow or move while the list is in use.
  for (EntrySummary& s : items) search.MatchList[++search.MatchCount] = &s;

  SortMatchList(search, ByTitle);
  EXPECT_EQ(Titles(search.MatchList, search.MatchCount),
            (std::vector<std::string>{"aardvark/0/0", "Apple/9/258", "apple/3/513", "banana/9/258",
                                      "Cherry/0/0", "Date/12/513"}));
  // Each sort starts from the order the previous one left. Here issue 12 leads, the two entries
  // with issue 9 are settled by title, and the two with issue 0 come last, again by title.
  SortMatchList(search, ByIssue);
  EXPECT_EQ(Titles(search.MatchList, search.MatchCount),
            (std::vector<std::string>{"Date/12/513", "Apple/9/258", "banana/9/258", "apple/3/513",
                                      "aardvark/0/0", "Cherry/0/0"}));
  // 0x0102 is 258 and comes before 0x0201, which is 513; category 0 goes to the end.
  SortMatchList(search, ByCategory);
  EXPECT_EQ(Titles(search.MatchList, search.MatchCount),
            (std::vector<std::string>{"Apple/9/258", "banana/9/258", "apple/3/513", "Date/12/513",
                                      "aardvark/0/0", "Cherry/0/0"}));
}

TEST(SortMatchList, EmptyAndSingleListsStayAsTheyAre) {
  SearchState search;
  SortMatchList(search, ByTitle);
  EXPECT_EQ(search.MatchCount, 0);
  EntrySummary one = Summary("Only", 1);
  search.MatchList[1] = &one;
  search.MatchCount = 1;
  SortMatchList(search, ByCategory);
  EXPECT_EQ(search.MatchList[1], &one);
}

// Random lists of every length up to a few gaps' worth, with many ties: the result is
// ordered under After and holds exactly the references it was given.
TEST(SortMatchList, RandomListsComeOutOrderedAndComplete) {
  // The fixed seed repeats the same number sequence on every run, so a failing count and order can
  // be reproduced.
  std::mt19937 random(12);
  const char* const titles[] = {"apple", "Apple", "APPLE", "banana", "b",
                                "",      "Zoo",   "zoo",   "3-D",    "_x"};
  for (int count : {0, 1, 2, 3, 4, 5, 13, 14, 40, 41, 121, 364, 500, 2500}) {
    std::vector<EntrySummary> items(static_cast<std::size_t>(count));
    for (EntrySummary& s : items) {
      // Ten titles, four issues and four categories (0 and 0x0100 to 0x0102) allow at most 160
      // different entries, so the lists of 364 and more must contain exact duplicates.
      s = Summary(titles[random() % 10], static_cast<int>(random() % 4),
                  static_cast<std::uint16_t>(random() % 3 == 0 ? 0 : 0x0100 + random() % 3));
    }
    for (ListOrder order : {ByTitle, ByIssue, ByCategory}) {
      SearchState search;
      for (EntrySummary& s : items) search.MatchList[++search.MatchCount] = &s;
      std::shuffle(search.MatchList + 1, search.MatchList + 1 + count, random);
      std::vector<const EntrySummary*> before(search.MatchList + 1, search.MatchList + 1 + count);

      SortMatchList(search, order);

      for (int i = 1; i < count; ++i) {
        // Neighbours may tie, so the check is that the left one does not belong after the right
        // one, not that it belongs before it.
        ASSERT_FALSE(After(*search.MatchList[i], *search.MatchList[i + 1], order))
            << "count " << count << " order " << static_cast<int>(order) << " at " << i;
      }
      std::vector<const EntrySummary*> after(search.MatchList + 1, search.MatchList + 1 + count);
      // Sorting both copies by address removes the order from the comparison; a pointer lost or
      // stored twice still makes them differ.
      std::sort(before.begin(), before.end());
      std::sort(after.begin(), after.end());
      ASSERT_EQ(before, after) << "count " << count << " order " << static_cast<int>(order);
      // The position behind the last entry must still be null after the sort. It is read only
      // below kMaxRecords, so a full list is not read past its last entry.
      if (count < kMaxRecords) {
        EXPECT_EQ(search.MatchList[count + 1], nullptr);
      }
    }
  }
}

TEST(FindInMatchList, FirstPositionOfTheReferenceOrZero) {
  EntrySummary a = Summary("a", 1), b = Summary("b", 1), c = Summary("c", 1);
  SearchState search;
  search.MatchList[1] = &a;
  search.MatchList[2] = &b;
  search.MatchList[3] = &b;
  search.MatchCount = 3;
  EXPECT_EQ(FindInMatchList(search, &a), 1);
  // The reference to b stands at 2 and 3, and the lower position is the answer. Zero can mean "not
  // found" because no entry is stored there.
  EXPECT_EQ(FindInMatchList(search, &b), 2);
  EXPECT_EQ(FindInMatchList(search, &c), 0);
  EXPECT_EQ(FindInMatchList(search, nullptr), 0);
}

}  // namespace
}  // namespace qlz

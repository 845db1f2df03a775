#include "search/entry_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "catalog/catalog_index.h"
#include "catalog/store_rig.h"

namespace qlz {
namespace {

using testing::EntryBytes;
using testing::FreeRecord;
using testing::StoreRig;

// Filled by position, so the order of the members matters to every Load call. The empty defaults
// let a case stop after the last field it cares about.
struct Item {
  std::string title;
  std::string author = "";
  std::string issue = "";
  std::string keywords = "";
  std::string description = "";
  std::string publisher = "";
};

EntryRecord Entry(const Item& item) {
  EntryRecord e;
  e.Field(TitleField) = item.title;
  e.Field(AuthorField) = item.author;
  e.Field(IssueField) = item.issue;
  e.Field(KeywordsField) = item.keywords;
  e.Field(Description3Field) = item.description;
  e.Field(PublisherField) = item.publisher;
  return e;
}

// A catalog of the items with a free record after the first, loaded into the rig.
class ScanTest : public ::testing::Test {
 protected:
  // The free record takes slot 2, so the first entry is in slot 1 and entry k after it in slot k +
  // 1. A scan that confuses entry numbers with slot numbers is thereby exposed. A failed ASSERT
  // here leaves only this helper; the calling test still runs on.
  void Load(const std::vector<Item>& items) {
    std::string records;
    int count = 0;
    for (const Item& item : items) {
      records += EntryBytes(Entry(item));
      ++count;
      if (count == 1) {
        records += FreeRecord(40);
        ++count;
      }
    }
    // The count in the file includes the free record: three items give 4.
    rig.WriteFile(testing::CatalogBytes(static_cast<std::uint16_t>(count), records));
    ASSERT_EQ(LoadCatalog(*rig.session, rig.events), StoreOk);
  }
  void Term(const std::string& text) {
    // Terms are numbered from 1. Setting Count to 1 also puts any second term from an earlier
    // search out of use.
    search.SearchTerms.Terms[1] = text;
    search.SearchTerms.Count = 1;
  }
  // The match list is numbered from 1 as well, and its order is kept so that tests can check it.
  std::vector<std::string> Found() const {
    std::vector<std::string> titles;
    for (int i = 1; i <= search.MatchCount; ++i) titles.push_back(search.MatchList[i]->Title.Str());
    return titles;
  }

  StoreRig rig;
  SearchState search;
};

TEST_F(ScanTest, AllEntriesTakesEveryEntrySlotInSlotOrder) {
  Load({{"Zeta"}, {"alpha"}, {"Mid"}});
  search.MatchCount = 7;  // whatever was there goes
  CollectAllEntries(*rig.session, search);
  EXPECT_EQ(Found(), (std::vector<std::string>{"Zeta", "alpha", "Mid"}));
  EXPECT_EQ(search.SearchMode, AllEntries);
}

TEST_F(ScanTest, TitleSearchFindsTheTextAnywhereInEitherCase) {
  // "diskette" shows that a match need not be a whole word, while "dsk" and "Dis k" show that the
  // letters must be adjacent.
  Load({{"DISK Manager"}, {"Floppy dsk"}, {"The Disk"}, {"diskette copier"}, {"Dis k"}});
  Term("disk");
  EXPECT_TRUE(CollectTitleMatches(*rig.session, rig.events, search));
  EXPECT_EQ(Found(), (std::vector<std::string>{"DISK Manager", "The Disk", "diskette copier"}));
  EXPECT_EQ(search.SearchMode, TitleSearch);
}

TEST_F(ScanTest, AuthorSearchLooksOnlyAtTheAuthorField) {
  // The second item has the term in its title but not in its author, so it must stay out.
  Load({{"One", "John Smithers"}, {"Two smith", "Ann Jones"}, {"Three", "A. SMITH"}});
  Term("smith");
  EXPECT_TRUE(CollectAuthorMatches(*rig.session, rig.events, search));
  EXPECT_EQ(Found(), (std::vector<std::string>{"One", "Three"}));
  EXPECT_EQ(search.SearchMode, AuthorSearch);
}

TEST_F(ScanTest, ContainsSearchReadsTheDecodedFields) {
  Load({{"Numbered", "", "QLZ #7"},
        {"Text issue", "", "Bonus disk"},
        {"Default publisher", "", "", "", "", "Brindlex, Inc."},
        {"In description", "", "", "", "see quarterlyzine"},
        {"In keywords", "", "", "tools,\xFFquarterlyzine"}});
  Term("QUARTERLYZINE");
  EXPECT_TRUE(CollectContainsMatches(*rig.session, rig.events, search));
  // The issue number is stored in two bytes and found through its issue text.
  EXPECT_EQ(Found(), (std::vector<std::string>{"Numbered", "In description", "In keywords"}));
  // The second search reuses the same state. The result below holds a single title, so a scan must
  // replace the earlier matches and not add to them.
  Term("brindlex");
  EXPECT_TRUE(CollectContainsMatches(*rig.session, rig.events, search));
  EXPECT_EQ(Found(), (std::vector<std::string>{"Default publisher"}));
  EXPECT_EQ(search.SearchMode, ContainsSearch);
}

TEST(EntryContainsText, EveryTextFieldCounts) {
  for (int field = 1; field <= kFieldCount; ++field) {
    // A fresh record for each field keeps the text in that field alone, so a field the search
    // skips cannot be hidden by another. "needles" fails because a space follows the word.
    EntryRecord e;
    e.Field(field) = "xx NeedLE yy";
    EXPECT_TRUE(EntryContainsText(e, "needle")) << "field " << field;
    EXPECT_FALSE(EntryContainsText(e, "needles")) << "field " << field;
  }
  // Only A-Z fold: code page 437 e-acute (0x82) and E-acute (0x90) are different letters.
  EntryRecord e;
  e.Field(TitleField) = "Caf\x82";
  EXPECT_TRUE(EntryContainsText(e, "CAF\x82"));
  EXPECT_FALSE(EntryContainsText(e, "caf\x90"));
}

TEST_F(ScanTest, KeywordsMatchWholeAndAnyTermCounts) {
  // "games" must not match the term "game", although a substring search would accept it. Keywords
  // are separated by a comma and 0xFF. The "sports" literal is split because the 'c' of "cards" is
  // a hex digit and would be read as part of the \xFF escape.
  Load({{"Games only", "", "", "games"},
        {"Game", "", "", "Arcade,\xFFGame"},
        {"Sports", "", "",
         "sports,\xFF"
         "cards"},
        {"None"}});
  Term("game");
  EXPECT_TRUE(CollectKeywordMatches(*rig.session, rig.events, search));
  EXPECT_EQ(Found(), (std::vector<std::string>{"Game"}));
  // The second term is in capitals and matches a lower-case keyword. One matching term is enough,
  // since no entry here has both.
  search.SearchTerms.Terms[2] = "CARDS";
  search.SearchTerms.Count = 2;
  EXPECT_TRUE(CollectKeywordMatches(*rig.session, rig.events, search));
  EXPECT_EQ(Found(), (std::vector<std::string>{"Game", "Sports"}));
  EXPECT_EQ(search.SearchMode, KeywordSearch);
}

// The user cancels at the 10th entry (slot 11: a free record follows the first entry).
TEST_F(ScanTest, CancelAtTheTenthEntryOfTwentyStopsTheScan) {
  std::vector<Item> items;
  for (int i = 1; i <= 20; ++i)
    items.push_back({std::string("Entry ").append(std::to_string(i)), "Ester", "", "kw"});
  Load(items);
  using Scan = bool (*)(CatalogSession&, StoreEvents&, SearchState&);
  // The wrappers give the four scans one signature, so a single loop can drive them. "e" occurs in
  // every title and author here, but a keyword must match whole, so the last wrapper replaces the
  // term with "kw".
  const Scan scans[] = {[](CatalogSession& s, StoreEvents& e, SearchState& st) {
                          return CollectTitleMatches(s, e, st);
                        },
                        [](CatalogSession& s, StoreEvents& e, SearchState& st) {
                          return CollectAuthorMatches(s, e, st);
                        },
                        [](CatalogSession& s, StoreEvents& e, SearchState& st) {
                          return CollectContainsMatches(s, e, st);
                        },
                        [](CatalogSession& s, StoreEvents& e, SearchState& st) {
                          st.SearchTerms.Terms[1] = "kw";
                          return CollectKeywordMatches(s, e, st);
                        }};
  rig.events.cancel_at = 11;
  for (int k = 0; k < 4; ++k) {
    // Set again on each pass, so that every scan starts from the same single term.
    Term("e");
    EXPECT_FALSE(scans[k](*rig.session, rig.events, search)) << "scan " << k;
    EXPECT_EQ(rig.events.last_step, 11);
    // The title and reading scans test after the step, the keyword scan before it.
    EXPECT_EQ(search.MatchCount, k == 3 ? 10 : 9) << "scan " << k;
  }
  // Without a cancel the scans run to the end, stepping every entry slot.
  rig.events.cancel_at = 0;
  Term("e");
  EXPECT_TRUE(CollectTitleMatches(*rig.session, rig.events, search));
  EXPECT_EQ(search.MatchCount, 20);
  // Twenty entries and the one free record make 21 slots.
  EXPECT_EQ(rig.events.last_step, 21);
}

// The block cannot be read (its seek fails), nor can entry n on its own; the others are
// read singly, and the scan goes on. The unreadable entry is not matched (with the text
// of the entry before it, say), and steps no progress: a cancel at its slot is not seen.
TEST_F(ScanTest, AnUnreadableEntryIsLeftOutSilently) {
  std::vector<Item> items;
  for (int i = 1; i <= 6; ++i)
    items.push_back({std::string("Entry ").append(std::to_string(i)), "Smith"});
  Load(items);
  Term("smith");
  for (const int n : {1, 3}) {
    SCOPED_TRACE("entry " + std::to_string(n));
    std::vector<std::string> others;
    for (int i = 1; i <= 6; ++i) {
      if (i != n) others.push_back(items[static_cast<std::size_t>(i - 1)].title);
    }
    rig.files.FailNth(FaultOp::Seek, 1, io::OtherError);
    rig.files.FailNth(FaultOp::Read, n, io::OtherError);
    rig.events.cancel_at = n == 1 ? 1 : n + 1;  // the free record after entry 1
    EXPECT_TRUE(CollectAuthorMatches(*rig.session, rig.events, search));
    EXPECT_EQ(Found(), others);
  }
}

TEST_F(ScanTest, TheReadingScansReadTheFileInBlocks) {
  std::vector<Item> items;
  for (int i = 1; i <= 300; ++i)
    items.push_back({std::string("Entry ").append(std::to_string(i)), "Smith"});
  Load(items);
  Term("smith");
  // Taken after Load, so that the reads of loading the catalog are not counted.
  const int before = rig.files.Calls(FaultOp::Read);
  EXPECT_TRUE(CollectContainsMatches(*rig.session, rig.events, search));
  EXPECT_EQ(search.MatchCount, 300);
  // One read per entry would make 300 calls; at most two means that each read brings in many
  // entries at once.
  EXPECT_LE(rig.files.Calls(FaultOp::Read) - before, 2);
}

// A report's list in an order of its own: every entry comes back as its own, read in
// blocks; an entry whose block cannot be read is read on its own at its turn, and one no
// longer in the catalog is a read error.
TEST_F(ScanTest, ListedEntriesComeInTheListsOrderFromBlockReads) {
  std::vector<Item> items;
  for (int i = 1; i <= 300; ++i) items.push_back({"Entry " + std::to_string(i), "Smith"});
  Load(items);
  CollectAllEntries(*rig.session, search);
  std::vector<const EntrySummary*> list(search.MatchList + 1,
                                        search.MatchList + 1 + search.MatchCount);
  ASSERT_EQ(list.size(), 300U);
  std::reverse(list.begin(), list.end());
  std::swap(list[10], list[200]);
  EntrySummary stranger;
  list.push_back(&stranger);

  int before = rig.files.Calls(FaultOp::Read);
  ListedEntries entries(*rig.session, rig.events, list);
  EXPECT_LE(rig.files.Calls(FaultOp::Read) - before, 2);
  EntryRecord entry;
  for (std::size_t i = 0; i + 1 < list.size(); ++i) {
    ASSERT_EQ(entries.Read(i, entry), StoreOk) << i;
    EXPECT_EQ(entry.Field(TitleField), list[i]->Title) << i;
  }
  EXPECT_EQ(entries.Read(list.size() - 1, entry), StoreReadError);
  // Everything came from what the blocks held.
  EXPECT_LE(rig.files.Calls(FaultOp::Read) - before, 2);

  // The first block read fails: those entries are read one by one when asked for.
  rig.files.FailNth(FaultOp::Read, 1, io::OtherError);
  before = rig.files.Calls(FaultOp::Read);
  ListedEntries retried(*rig.session, rig.events, list);
  for (std::size_t i = 0; i + 1 < list.size(); ++i) {
    ASSERT_EQ(retried.Read(i, entry), StoreOk) << i;
    EXPECT_EQ(entry.Field(TitleField), list[i]->Title) << i;
  }
  EXPECT_GT(rig.files.Calls(FaultOp::Read) - before, 10);
}

}  // namespace
}  // namespace qlz

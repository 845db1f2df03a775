#include "search/entry_viewer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "search/entry_scan.h"
#include "search/match_browser.h"
#include "search/match_sort.h"
#include "search_rig.h"

namespace qlz {
namespace {

using testing::SearchRig;
using testing::Snapshot;
using testing::Titled;

class ViewerTest : public ::testing::Test {
 protected:
  // Loads the entries and browses all of them by title with the scripted keys.
  void Browse() {
    CollectAllEntries(*rig.session, *rig.search);
    SortMatchList(*rig.search, ByTitle);
    SearchContext ctx = rig.Context();
    BrowseMatchList(ctx, ByTitle, "", "entries");
    EXPECT_EQ(rig.terminal.PendingKeys(), 0u);
  }
  // Browses all the entries in slot order with the scripted keys while every call of op
  // fails.
  void BrowseFailing(FaultOp op) {
    CollectAllEntries(*rig.session, *rig.search);
    SearchContext ctx = rig.Context();
    rig.files.FailNth(op, 1, io::OtherError, true);
    BrowseMatchList(ctx, ByTitle, "", "entries");
    rig.files.ClearAll();
    EXPECT_EQ(rig.terminal.PendingKeys(), 0u);
  }
  // Runs of cells in the form's field area (rows 3..19, columns 17..76) in the match
  // colour, as "row:col:text".
  std::vector<std::string> Marked(const Snapshot& shot) const {
    std::vector<std::string> runs;
    const std::uint8_t mark = rig.ui.colors.Colors[7];
    for (int row = 3; row <= 19; ++row) {
      for (int col = 17; col <= 76; ++col) {
        if (shot.At(row, col).attr != mark) continue;
        int end = col;
        while (end + 1 <= 76 && shot.At(row, end + 1).attr == mark) ++end;
        runs.push_back(std::to_string(row) + ":" + std::to_string(col) + ":" +
                       shot.Text(row, col, end));
        col = end;
      }
    }
    return runs;
  }
  std::vector<std::string> Titles() const {
    std::vector<std::string> titles;
    for (int i = 1; i <= rig.search->MatchCount; ++i) {
      titles.push_back(rig.search->MatchList[i]->Title.Str());
    }
    return titles;
  }
  std::vector<std::string> FileTitles() const { return rig.FileTitles(); }
  bool HasKeyword(std::string_view word) const {
    for (const KeywordNode* n = rig.session->keywords.Head; n != nullptr; n = n->Next) {
      if (n->Text() == word) return true;
    }
    return false;
  }
  // The title shown in the form.
  static std::string FormTitle(const Snapshot& shot) { return shot.Text(3, 17, 30); }

  SearchRig rig;
};

struct HighlightCase {
  const char* what;
  SearchMode mode;
  std::vector<std::string> terms;
  std::vector<std::string> marked;
};

TEST_F(ViewerTest, HighlightsTheMatchesOfEachSearchMode) {
  EntryRecord e = Titled("Disk tools for disks");
  e.Field(AuthorField) = "Disk Doctor";
  e.Field(KeywordsField) =
      "disk,\xFFtools,\xFF"
      "disks";
  e.Field(Description1Field) = "a DISK utility";
  rig.Load({e});
  const HighlightCase cases[] = {
      {"title search: every occurrence, title only",
       TitleSearch,
       {"disk"},
       {"3:17:Disk", "3:32:disk"}},
      {"author search: author only", AuthorSearch, {"disk"}, {"5:17:Disk"}},
      {"contains search: every text field",
       ContainsSearch,
       {"disk"},
       {"3:17:Disk", "3:32:disk", "5:17:Disk", "10:17:disk", "10:30:disk", "16:19:DISK"}},
      {"keyword search: each term once, whole keywords",
       KeywordSearch,
       {"disks", "TOOLS"},
       {"10:23:tools", "10:30:disks"}},
      {"all entries: nothing", AllEntries, {"disk"}, {}},
  };
  for (const HighlightCase& c : cases) {
    rig.terminal.snapshots.clear();
    rig.Keys({keys::Enter, keys::Esc, keys::Esc});
    CollectAllEntries(*rig.session, *rig.search);
    rig.search->SearchMode = c.mode;
    rig.search->SearchTerms.Count = static_cast<std::uint8_t>(c.terms.size());
    for (std::size_t i = 0; i < c.terms.size(); ++i) {
      rig.search->SearchTerms.Terms[static_cast<int>(i) + 1] = c.terms[i];
    }
    SearchContext ctx = rig.Context();
    BrowseMatchList(ctx, ByTitle, "", "entries");
    ASSERT_GE(rig.terminal.snapshots.size(), 2u);
    EXPECT_EQ(Marked(rig.terminal.snapshots[1]), c.marked) << c.what;
  }
}

// DOS, Memory and Hardware show 32 of their characters: a match is marked only as far as
// it is shown (down to a match in the last shown cell), and one beyond is not marked over
// the video adapter fields beside them.
TEST_F(ViewerTest, AMatchIsMarkedOnlyWhereTheFieldIsShown) {
  const struct {
    std::size_t before;
    const char* marked;
  } cases[] = {{30, "14:47:di"}, {31, "14:48:d"}};
  for (const auto& c : cases) {
    SearchRig fresh;
    EntryRecord e = Titled("Tool");
    e.Field(HardwareField) = std::string(c.before, 'x') + "disk and more disk";
    fresh.Load({e});
    fresh.Keys({keys::Enter, keys::Esc, keys::Esc});
    CollectAllEntries(*fresh.session, *fresh.search);
    fresh.search->SearchMode = ContainsSearch;
    fresh.search->SearchTerms.Count = 1;
    fresh.search->SearchTerms.Terms[1] = "disk";
    SearchContext ctx = fresh.Context();
    BrowseMatchList(ctx, ByTitle, "", "entries");
    ASSERT_GE(fresh.terminal.snapshots.size(), 2u);
    EXPECT_EQ(Marked(fresh.terminal.snapshots[1]), (std::vector<std::string>{c.marked}));
  }
}

TEST_F(ViewerTest, PgUpAndPgDnStepAndTellAtTheEnds) {
  rig.Load({Titled("Alpha"), Titled("Beta")});
  rig.Keys({keys::Enter, keys::PgUp, keys::Esc, keys::PgDn, keys::PgDn, keys::Esc, keys::Esc,
            keys::Esc});
  Browse();
  const auto& shots = rig.terminal.snapshots;
  EXPECT_EQ(FormTitle(shots[1]), "Alpha         ");
  EXPECT_TRUE(shots[2].Shows("This is the first entry in the search list."));
  EXPECT_EQ(FormTitle(shots[3]), "Alpha         ");
  EXPECT_EQ(FormTitle(shots[4]), "Beta          ");
  EXPECT_TRUE(shots[5].Shows("This is the last entry in the search list."));
  EXPECT_EQ(FormTitle(shots[6]), "Beta          ");
  // Back in the list the bar is on the entry last viewed.
  EXPECT_EQ(shots[7].Text(shots[7].cursor_row, 16, 19), "Beta");
}

// P moves the bar's highlight between Previous and Print; Enter on Previous acts as PgUp.
TEST_F(ViewerTest, TheViewerBarsSharedLetter) {
  rig.Load({Titled("Alpha"), Titled("Beta")});
  rig.Keys({keys::Down, keys::Enter});
  rig.Type("pp");
  rig.Keys({keys::Enter, keys::Esc, keys::Esc});
  Browse();
  const auto& shots = rig.terminal.snapshots;
  const std::uint8_t on = rig.ui.colors.Colors[1];
  EXPECT_EQ(shots[2].At(22, 2).attr, on);   // Previous
  EXPECT_EQ(shots[3].At(24, 42).attr, on);  // Print
  EXPECT_EQ(shots[4].At(22, 2).attr, on);   // Previous again
  EXPECT_EQ(FormTitle(shots[4]), "Beta          ");
  EXPECT_EQ(FormTitle(shots[5]), "Alpha         ");
}

TEST_F(ViewerTest, PgDnOntoAnUnreadableEntryReturnsToTheOneBefore) {
  rig.Load({Titled("Alpha"), Titled("Beta")});
  rig.Keys({keys::Enter, keys::PgDn, keys::Esc, keys::Esc, keys::Esc});
  rig.terminal.snapshots.clear();
  CollectAllEntries(*rig.session, *rig.search);
  SearchContext ctx = rig.Context();
  // Alpha is read when the viewer opens; the read of Beta fails.
  rig.files.FailNth(FaultOp::Read, 2, io::OtherError);
  BrowseMatchList(ctx, ByTitle, "", "entries");
  const auto& shots = rig.terminal.snapshots;
  EXPECT_TRUE(shots[2].Shows("The catalog entry you selected could not be loaded from disk."));
  EXPECT_EQ(FormTitle(shots[3]), "Alpha         ");
}

// Nothing at or before the bar can be loaded: the viewer ends at once and the browser
// takes its first item.
TEST_F(ViewerTest, WhenNothingCanBeLoadedTheBrowserTakesItsFirstItem) {
  rig.Load({Titled("Alpha"), Titled("Beta"), Titled("Cherry")});
  rig.Keys({keys::Down, keys::Enter, keys::Enter, keys::Enter, keys::Down, keys::Esc});
  BrowseFailing(FaultOp::Read);
  const auto& shots = rig.terminal.snapshots;
  ASSERT_EQ(shots.size(), 6u);
  EXPECT_TRUE(shots[2].Shows("could not be loaded from disk."));
  EXPECT_TRUE(shots[3].Shows("could not be loaded from disk."));
  EXPECT_EQ(shots[4].Text(shots[4].cursor_row, 16, 20), "Alpha");
  EXPECT_EQ(shots[4].cursor_row, 6);
  // The bar is on item 1 indeed: Down goes to item 2.
  EXPECT_EQ(shots[5].Text(shots[5].cursor_row, 16, 19), "Beta");
}

struct DeleteCase {
  const char* what;
  std::vector<KeyCode> to_entry;  // keys in the list before Enter
  std::string shown_after;        // the form after the delete; empty: the viewer ended
  std::vector<std::string> left;
  bool beta_keyword_left;
};

TEST_F(ViewerTest, DeletingFromTheViewerShowsTheEntryThatTookItsPlace) {
  const DeleteCase cases[] = {
      {"a middle entry", {keys::Down}, "Cherry", {"Alpha", "Cherry"}, false},
      {"the last entry", {keys::Down, keys::Down}, "Beta", {"Alpha", "Beta"}, true},
  };
  for (const DeleteCase& c : cases) {
    SCOPED_TRACE(c.what);
    rig.Load({Titled("Alpha", "", 0, "shared"), Titled("Beta", "", 0, "shared,\xFFonly beta"),
              Titled("Cherry", "", 0, "shared")});
    ASSERT_TRUE(HasKeyword("only beta"));
    rig.terminal.snapshots.clear();
    for (KeyCode k : c.to_entry) rig.Keys({k});
    rig.Keys({keys::Enter, keys::Del});
    rig.Type("y");
    rig.Keys({keys::Esc, keys::Esc});
    Browse();
    const auto& shots = rig.terminal.snapshots;
    const std::size_t n = c.to_entry.size();
    EXPECT_TRUE(shots[n + 2].Shows("Are you sure you want to permanently DELETE this entry?"));
    EXPECT_EQ(FormTitle(shots[n + 3]).substr(0, c.shown_after.size()), c.shown_after);
    EXPECT_EQ(Titles(), c.left);
    EXPECT_EQ(FileTitles(), c.left);
    EXPECT_EQ(rig.session->index.EntryCount, 2);
    // The deleted entry's keywords leave the dictionary; those others hold stay.
    EXPECT_EQ(HasKeyword("only beta"), c.beta_keyword_left);
    EXPECT_TRUE(HasKeyword("shared"));
  }
}

TEST_F(ViewerTest, DeletingTheOnlyEntryEndsViewerAndBrowser) {
  rig.Load({Titled("Alone", "", 0, "solo")});
  rig.Keys({keys::Enter, keys::F8});
  rig.Type("Y");
  rig.Keys({keys::Enter});  // the browser's closing notice
  Browse();
  EXPECT_TRUE(rig.Last().Shows("There are not any more entries to view."));
  EXPECT_EQ(rig.search->MatchCount, 0);
  EXPECT_TRUE(FileTitles().empty());
  EXPECT_FALSE(HasKeyword("solo"));
}

TEST_F(ViewerTest, AnsweringNoOrEscToTheDeleteQuestionChangesNothing) {
  rig.Load({Titled("Alpha"), Titled("Beta")});
  rig.Keys({keys::Enter, keys::Del});
  rig.Type("n");
  rig.Keys({keys::F8, keys::Esc, keys::Esc, keys::Del});
  rig.Type("N");
  rig.Keys({keys::Esc});
  Browse();
  EXPECT_EQ(Titles(), (std::vector<std::string>{"Alpha", "Beta"}));
  EXPECT_EQ(FileTitles(), (std::vector<std::string>{"Alpha", "Beta"}));
}

TEST_F(ViewerTest, DeleteFromTheBrowserKeepsTheBarsDistanceFromTheTop) {
  std::vector<EntryRecord> entries;
  for (int i = 10; i <= 40; ++i)
    entries.push_back(Titled(std::string("A").append(std::to_string(i))));
  rig.Load(entries);
  // Bar on A24, the fifteenth, shown on the page's second line after a PgDn.
  rig.Keys({keys::Down, keys::PgDn, keys::F8});
  rig.Type("y");
  rig.Keys({keys::Esc});
  Browse();
  const Snapshot& last = rig.Last();
  EXPECT_EQ(last.Text(last.cursor_row, 16, 18), "A25");
  EXPECT_EQ(last.cursor_row, 7);
  EXPECT_EQ(rig.search->MatchCount, 30);
}

// The catalog file refuses the write: the delete changes nothing. The entry stays in the
// file, the index, the match list and the keyword dictionary, and the viewer shows it
// again after the message.
TEST_F(ViewerTest, AFailedDeleteChangesNothing) {
  rig.Load({Titled("Alpha"), Titled("Beta", "", 0, "only beta"), Titled("Cherry")});
  rig.Keys({keys::Down, keys::Enter, keys::Del});
  rig.Type("y");
  rig.Keys({keys::Enter, keys::Esc, keys::Esc});
  BrowseFailing(FaultOp::Write);
  const auto& shots = rig.terminal.snapshots;
  ASSERT_EQ(shots.size(), 7u);
  EXPECT_TRUE(shots[4].Shows("A disk error occurred while trying to delete the selected entry."));
  EXPECT_EQ(FormTitle(shots[5]), "Beta          ");
  EXPECT_EQ(shots[6].Text(shots[6].cursor_row, 16, 19), "Beta");
  EXPECT_EQ(Titles(), (std::vector<std::string>{"Alpha", "Beta", "Cherry"}));
  EXPECT_EQ(rig.session->index.EntryCount, 3);
  EXPECT_TRUE(HasKeyword("only beta"));
  EXPECT_EQ(FileTitles(), (std::vector<std::string>{"Alpha", "Beta", "Cherry"}));
}

// Typing Z over the title's first letter sends Alpha to the end of the title order; the
// viewer shows it at its new place and the browser's bar is on it afterwards.
TEST_F(ViewerTest, AnEditedTitleMovesAndTheBarFollows) {
  rig.Load({Titled("Alpha", "", 0, "old word"), Titled("Beta"), Titled("Cherry")});
  rig.Keys({keys::Enter, keys::F4, keys::Home});
  rig.Type("Z");
  rig.Keys({keys::F4});
  rig.Type("y");
  rig.Keys({keys::PgUp, keys::Esc, keys::Esc});
  Browse();
  EXPECT_EQ(Titles(), (std::vector<std::string>{"Beta", "Cherry", "Zlpha"}));
  const auto& shots = rig.terminal.snapshots;
  const std::size_t n = shots.size();
  // After the store: Zlpha in the form, and PgUp from there shows Cherry: the viewer
  // stands on the entry's new place.
  EXPECT_EQ(FormTitle(shots[n - 3]), "Zlpha         ");
  EXPECT_EQ(FormTitle(shots[n - 2]), "Cherry        ");
  EXPECT_EQ(shots[n - 1].Text(shots[n - 1].cursor_row, 16, 21), "Cherry");
  EXPECT_EQ(FileTitles(), (std::vector<std::string>{"Zlpha", "Beta", "Cherry"}));
  EXPECT_EQ(rig.session->index.EntryCount, 3);
  EXPECT_TRUE(HasKeyword("old word"));
}

TEST_F(ViewerTest, EditFromTheBrowserKeepsTheBarOnTheEntry) {
  rig.Load({Titled("Alpha"), Titled("Beta"), Titled("Cherry")});
  rig.Keys({keys::F4, keys::Home});
  rig.Type("Z");
  rig.Keys({keys::F4});
  rig.Type("y");
  rig.Keys({keys::Esc});
  Browse();
  const Snapshot& last = rig.Last();
  EXPECT_EQ(last.Text(last.cursor_row, 16, 20), "Zlpha");
  EXPECT_EQ(Titles(), (std::vector<std::string>{"Beta", "Cherry", "Zlpha"}));
}

// A longer title no longer fits the old record: the stored version goes to another slot
// while its place in the list stays. Deleting it straight after deletes that version, not
// what holds the old slot now.
TEST_F(ViewerTest, DeleteRightAfterAnEditDeletesTheEditedEntry) {
  rig.Load({Titled("Alpha"), Titled("Beta"), Titled("Cherry")});
  rig.Keys({keys::Down, keys::Enter, keys::F4, keys::End});
  rig.Type(" with a much longer title");
  rig.Keys({keys::F4});
  rig.Type("y");
  rig.Keys({keys::Del});
  rig.Type("y");
  rig.Keys({keys::Esc, keys::Esc});
  Browse();
  EXPECT_FALSE(rig.terminal.Showed("A disk error occurred"));
  EXPECT_EQ(Titles(), (std::vector<std::string>{"Alpha", "Cherry"}));
  EXPECT_EQ(FileTitles(), (std::vector<std::string>{"Alpha", "Cherry"}));
}

// The store cannot write the edited version; the form comes back, Esc abandons it: the old
// version is where it was, in the file, the match list and the dictionary.
TEST_F(ViewerTest, AFailedEditKeepsTheOldVersion) {
  rig.Load({Titled("Alpha", "", 0, "kept"), Titled("Beta")});
  rig.Keys({keys::Enter, keys::F4, keys::Home});
  rig.Type("Z");
  rig.Keys({keys::F4});
  rig.Type("y");
  rig.Type("x");  // closes the store's message
  rig.Keys({keys::Esc});
  rig.Type("y");  // abandon the change
  rig.Keys({keys::Esc, keys::Esc});
  BrowseFailing(FaultOp::Write);
  EXPECT_TRUE(rig.terminal.Showed("A disk error occurred while writing to the catalog file."));
  EXPECT_EQ(Titles(), (std::vector<std::string>{"Alpha", "Beta"}));
  EXPECT_EQ(rig.search->MatchList[1], rig.session->index.Slots[1].Summary);
  EXPECT_TRUE(HasKeyword("kept"));
  EXPECT_EQ(FileTitles(), (std::vector<std::string>{"Alpha", "Beta"}));
  const Snapshot& last = rig.Last();
  EXPECT_EQ(last.Text(last.cursor_row, 16, 20), "Alpha");
}

// After the abandoned edit the viewer shows, and F5 prints, the entry as the catalog holds
// it, not the text the form was left with.
TEST_F(ViewerTest, AfterAnAbandonedFailedEditTheViewerShowsTheStoredEntry) {
  rig.Load({Titled("Alpha"), Titled("Beta")});
  std::vector<std::string> printed;
  rig.commands.print_entry = [&printed](const EntryRecord& e) {
    printed.push_back(e.Field(TitleField).Str());
  };
  rig.Keys({keys::Enter, keys::F4, keys::Home});
  rig.Type("Z");
  rig.Keys({keys::F4});
  rig.Type("y");
  rig.Type("x");  // closes the store's message
  rig.Keys({keys::Esc});
  rig.Type("y");                               // abandon the change
  rig.Keys({keys::F5, keys::Esc, keys::Esc});  // print, then back to the list and out
  BrowseFailing(FaultOp::Write);
  EXPECT_TRUE(rig.terminal.Showed("Zlpha"));  // the form held the edit
  const auto& shots = rig.terminal.snapshots;
  const std::size_t n = shots.size();
  // At the viewer's bar after the edit, and again after F5.
  EXPECT_EQ(FormTitle(shots[n - 3]), "Alpha         ");
  EXPECT_EQ(FormTitle(shots[n - 2]), "Alpha         ");
  EXPECT_EQ(printed, (std::vector<std::string>{"Alpha"}));
  EXPECT_EQ(FileTitles(), (std::vector<std::string>{"Alpha", "Beta"}));
}

}  // namespace
}  // namespace qlz

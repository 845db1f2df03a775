/*
 * Runs the text, keyword and browse-all searches and their submenu from start to finish on an
 * in-memory terminal. A test loads a catalog, queues all the keys the dialogs will read, and then
 * calls the command, which returns only when the dialogs have closed. The rig keeps a picture of
 * the screen at every key read, so afterwards the tests can check what was visible at each step,
 * along with the match list, terms and mode left in the search state.
 */
#include "search/search_commands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "search_rig.h"

namespace qlz {
namespace {

using testing::SearchRig;
using testing::Snapshot;
using testing::Titled;

// Holds a fresh rig for each test and the helpers that read its results. Keys must be queued
// before a Run helper is called, since the command consumes them while it runs.
class CommandsTest : public ::testing::Test {
 protected:
  std::vector<std::string> Titles() const {
    std::vector<std::string> titles;
    for (int i = 1; i <= rig.search->MatchCount; ++i) {
      titles.push_back(rig.search->MatchList[i]->Title.Str());
    }
    return titles;
  }
  // The index of the first screen that showed the browser, -1 when none did.
  int FirstBrowserShot() const {
    const auto& shots = rig.terminal.snapshots;
    for (std::size_t i = 0; i < shots.size(); ++i) {
      if (shots[i].Shows("Catalog Entries")) return static_cast<int>(i);
    }
    return -1;
  }
  // Takes columns 2 to 79 of row 3 and cuts the blanks on both sides, so the expected text does
  // not depend on how the heading is centred. A blank row gives an empty string.
  std::string Heading(int shot) const {
    std::string row = rig.terminal.snapshots[static_cast<std::size_t>(shot)].Text(3, 2, 79);
    const std::size_t a = row.find_first_not_of(' ');
    const std::size_t b = row.find_last_not_of(' ');
    return a == std::string::npos ? "" : row.substr(a, b - a + 1);
  }
  void RunText(SearchMode mode) {
    SearchContext ctx = rig.Context();
    SearchByText(ctx, 11, mode);
    // No key may be left over: a remaining one would mean that a dialog closed earlier than the
    // script assumed, and it would be read by the next command.
    EXPECT_EQ(rig.terminal.PendingKeys(), 0u);
  }
  void RunKeywords() {
    SearchContext ctx = rig.Context();
    SearchByKeywords(ctx);
    EXPECT_EQ(rig.terminal.PendingKeys(), 0u);
  }
  std::vector<std::string> Terms() const {
    std::vector<std::string> terms;
    for (int i = 1; i <= rig.search->SearchTerms.Count; ++i)
      terms.push_back(rig.search->SearchTerms.Terms[i].Str());
    return terms;
  }

  SearchRig rig;
};

TEST_F(CommandsTest, BlankTextOrEscReturnsWithoutSearching) {
  rig.Load({Titled("Disk")});
  // A mode that neither call asks for is set first, so a search that started after all would show
  // by changing it.
  rig.search->SearchMode = KeywordSearch;
  rig.Type("   ");
  rig.Keys({keys::Enter});
  RunText(TitleSearch);
  rig.Type("disk");
  rig.Keys({keys::Esc});
  RunText(TitleSearch);
  EXPECT_EQ(rig.search->SearchMode, KeywordSearch);
  EXPECT_EQ(FirstBrowserShot(), -1);
}

struct HeadingCase {
  SearchMode mode;
  std::string typed;
  std::string heading;
  std::vector<std::string> found;
};

TEST_F(CommandsTest, TextSearchesBrowseTheirMatchesUnderTheRightHeading) {
  EntryRecord by_smith = Titled("Diskette copier");
  by_smith.Field(AuthorField) = "J. Smith";
  // The word "quarterlyzine" stands in no field of this entry, yet the contains search below must
  // find it through the issue text "QLZ #12".
  EntryRecord numbered = Titled("Paint", "QLZ #12");
  rig.Load({Titled("The DISK doctor"), by_smith, Titled("Editor"), numbered});
  const HeadingCase cases[] = {
      {TitleSearch,
       "  disk ",
       "2 entries contain \"disk\" in their Title field",
       {"Diskette copier", "The DISK doctor"}},
      {AuthorSearch,
       "smith",
       "Only 1 entry contains \"smith\" in its Author field",
       {"Diskette copier"}},
      {ContainsSearch, "quarterlyzine", "Only 1 entry contains \"quarterlyzine\"", {"Paint"}},
  };
  for (const HeadingCase& c : cases) {
    // Pictures from the previous case would otherwise satisfy FirstBrowserShot.
    rig.terminal.snapshots.clear();
    rig.screen.FillRect(1, 1, 25, 80, 7, ' ');  // the last case's browser goes
    rig.Type(c.typed);
    // Enter accepts the typed text and Esc closes the browser that follows.
    rig.Keys({keys::Enter, keys::Esc});
    RunText(c.mode);
    const int at = FirstBrowserShot();
    ASSERT_NE(at, -1) << c.typed;
    // The blanks typed around "disk" are gone from the heading, and the wording follows the count:
    // "entries contain" and "their" for two, "Only 1 entry contains" and "its" for one.
    EXPECT_EQ(Heading(at), c.heading);
    EXPECT_EQ(Titles(), c.found);
    EXPECT_EQ(rig.search->SearchMode, c.mode);
    // The count stays at 1 in every round, so a new text search replaces the earlier term.
    EXPECT_EQ(rig.search->SearchTerms.Count, 1);
  }
  // Without a match the browser says so.
  rig.Type("zzz");
  rig.Keys({keys::Enter, keys::Esc});
  RunText(TitleSearch);
  EXPECT_TRUE(rig.terminal.Showed("There are no matching entries to browse."));
}

TEST_F(CommandsTest, ACancelledScanBrowsesNothing) {
  std::vector<EntryRecord> entries;
  for (int i = 1; i <= 20; ++i)
    entries.push_back(Titled(std::string("Entry ").append(std::to_string(i))));
  rig.Load(entries);
  rig.Type("entry");
  rig.Keys({keys::Enter});
  // The Esc arrives during the scan instead of waiting in the queue, where the input panel could
  // read it. The "y" then answers the question whether to cancel.
  rig.terminal.PressKeyLater(keys::Esc, 9);
  rig.Type("y");
  RunText(TitleSearch);
  EXPECT_TRUE(rig.terminal.Showed("Are you sure you want to cancel this search?"));
  EXPECT_EQ(FirstBrowserShot(), -1);
  // Every title contains "entry", so the number of matches equals the number of entries scanned: 9
  // of 20. Cancelling keeps these matches in the list but does not show them.
  EXPECT_EQ(rig.search->MatchCount, 9);
}

TEST_F(CommandsTest, BrowseAllEntriesHeadingAndTheEmptyCatalog) {
  rig.Load({});
  // This Enter dismisses the message about the empty catalog.
  rig.Keys({keys::Enter});
  SearchContext ctx = rig.Context();
  BrowseAllEntries(ctx, ByTitle);
  EXPECT_TRUE(rig.terminal.Showed("Please create some entries or load another catalog."));
  EXPECT_EQ(FirstBrowserShot(), -1);

  rig.Load({Titled("b"), Titled("A"), Titled("c")});
  rig.Keys({keys::Esc});
  BrowseAllEntries(ctx, ByTitle);
  // The pictures were not cleared, but the check above found no browser among them, so the first
  // one found belongs to the second call.
  const int at = FirstBrowserShot();
  ASSERT_NE(at, -1);
  EXPECT_EQ(Heading(at), "Catalog file \"TEST.QLX\" contains 3 total entries");
  EXPECT_EQ(Titles(), (std::vector<std::string>{"A", "b", "c"}));
  EXPECT_EQ(rig.search->SearchMode, AllEntries);
}

class KeywordSearchTest : public CommandsTest {
 protected:
  void SetUp() override {
    // The first entry carries two keywords, and "games" is shared with the third entry but listed
    // once. The escape \xFF ends there only because "g" is no hex digit; a keyword starting with a
    // to f would need a split string literal.
    rig.Load({Titled("Arcade one", "", 0, "arcade,\xFFgames"), Titled("Sports", "", 0, "sports"),
              Titled("Games only", "", 0, "games"), Titled("Gamer", "", 0, "game")});
  }
};

// Keywords: arcade, game, games, sports. F4 in the list with no terms chosen searches for
// the highlighted keyword; with a term chosen, for the terms alone.
TEST_F(KeywordSearchTest, F4InTheListWithoutTermsSearchesTheHighlightedKeyword) {
  const struct {
    std::vector<KeyCode> keys;
    const char* heading;
    std::vector<std::string> titles, terms;
  } cases[] = {
      {{keys::Down, keys::Down, keys::F4},
       "2 entries have a matching keyword",
       {"Arcade one", "Games only"},
       {"games"}},
      {{keys::Enter, keys::Down, keys::Down, keys::F4},
       "Only 1 entry has a matching keyword",
       {"Arcade one"},
       {"arcade"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.heading);
    rig.terminal.snapshots.clear();
    for (const KeyCode k : c.keys) rig.Keys({k});
    // The first Esc closes the browser, the second the keyword dialog, which comes back after
    // browsing.
    rig.Keys({keys::Esc, keys::Esc});
    RunKeywords();
    const int at = FirstBrowserShot();
    ASSERT_NE(at, -1);
    EXPECT_EQ(Heading(at), c.heading);
    EXPECT_EQ(Titles(), c.titles);
    // The first round leaves "games" behind, yet the second ends with "arcade" alone: the dialog
    // opens with no terms chosen.
    EXPECT_EQ(Terms(), c.terms);
    EXPECT_EQ(rig.search->SearchMode, KeywordSearch);
  }
}

TEST_F(KeywordSearchTest, ChoosingATermAgainRemovesItAndTheBarLeavesWithoutTerms) {
  // Enter on arcade twice: chosen, then removed. Tab to the bar, F4 there with no terms
  // leaves the dialog without searching.
  rig.Keys({keys::Enter, keys::Enter, keys::Tab, keys::F4});
  RunKeywords();
  EXPECT_TRUE(Terms().empty());
  EXPECT_EQ(FirstBrowserShot(), -1);
  EXPECT_FALSE(rig.terminal.Showed("Searching for keywords..."));
  EXPECT_FALSE(rig.terminal.Showed("There are no matching entries to browse."));
  const auto& shots = rig.terminal.snapshots;
  // Picture 0 is taken before any key is handled, so picture 1 shows the result of the first Enter
  // and picture 2 that of the second. The first term stands in row 6 from column 7.
  EXPECT_EQ(shots[1].Text(6, 7, 12), "arcade");
  EXPECT_EQ(shots[2].Text(6, 7, 12), "      ");
}

TEST_F(KeywordSearchTest, OnlyAnEntryWithTheWholeKeywordMatches) {
  // Down and Enter choose "game", and Tab moves to the bar, where "s" and Enter start the search.
  // "games" begins with the same letters but must not match.
  rig.Keys({keys::Down, keys::Enter, keys::Tab});
  rig.Type("s");
  rig.Keys({keys::Enter, keys::Esc, keys::Esc});
  RunKeywords();
  const int at = FirstBrowserShot();
  ASSERT_NE(at, -1);
  EXPECT_EQ(Heading(at), "Only 1 entry has a matching keyword");
  EXPECT_EQ(Titles(), (std::vector<std::string>{"Gamer"}));
}

TEST_F(KeywordSearchTest, DelBackspaceAndF8TakeTermsAway) {
  // Three terms are chosen, then Backspace and Del take away one each, leaving the first one
  // chosen.
  rig.Keys({keys::Enter, keys::Down, keys::Enter, keys::Down, keys::Enter, keys::Backspace});
  rig.Keys({keys::Del, keys::Esc});
  RunKeywords();
  EXPECT_EQ(Terms(), (std::vector<std::string>{"arcade"}));
  rig.Keys({keys::Enter, keys::Down, keys::Enter, keys::F8, keys::Esc});
  RunKeywords();
  EXPECT_TRUE(Terms().empty());
  // Enter again on the first of three terms takes it out; the other two move up.
  rig.Keys({keys::Enter, keys::Down, keys::Enter, keys::Down, keys::Enter, keys::Up, keys::Up,
            keys::Enter, keys::Esc});
  RunKeywords();
  EXPECT_EQ(Terms(), (std::vector<std::string>{"game", "games"}));
}

TEST_F(CommandsTest, TheFourteenthTermMovesToTheBarAndAFifteenthIsRefused) {
  std::vector<EntryRecord> entries;
  // Starting at 10 keeps all numbers at two digits, so alphabetical order equals numeric order and
  // the fourteenth keyword is kw23. Sixteen keywords leave some over to try as a fifteenth term.
  for (int i = 10; i <= 25; ++i)
    entries.push_back(Titled("T", "", 0, std::string("kw").append(std::to_string(i))));
  rig.Load(entries);
  for (int i = 0; i < 14; ++i) rig.Keys({keys::Enter, keys::Down});
  // The 14th Enter moved the focus to the bar: the Down above lands there. Back to the
  // list, one keyword more is refused.
  rig.Keys({keys::Tab, keys::Down, keys::Enter, keys::Enter, keys::Esc});
  RunKeywords();
  EXPECT_EQ(rig.search->SearchTerms.Count, 14);
  EXPECT_EQ(rig.search->SearchTerms.Terms[14], "kw23");
  const auto& shots = rig.terminal.snapshots;
  // The key read after the 14th Enter: the bar, Help highlighted.
  const Snapshot& bar = shots[28];
  EXPECT_EQ(bar.At(23, 2).attr, rig.ui.colors.Colors[1]);
  EXPECT_EQ(bar.cursor_row, 23);
  EXPECT_TRUE(rig.terminal.Showed("You can search for up to 14 keywords at a time only."));
  EXPECT_TRUE(rig.terminal.Showed("Perform another search to find other keywords."));
  // Terms fill the rows from 6 down, so the fourteenth stands in row 6 + 14 - 1 = 19.
  EXPECT_EQ(shots[28].Text(19, 7, 10), "kw23");
}

TEST_F(CommandsTest, NoKeywordsNoDialog) {
  rig.Load({Titled("Plain")});
  // The Enter closes the message; RunKeywords then confirms that no dialog waited for more.
  rig.Keys({keys::Enter});
  RunKeywords();
  EXPECT_TRUE(rig.terminal.Showed("There are not any keywords entered for this catalog."));
}

TEST_F(CommandsTest, TheSubmenuRemembersItsLineAndPaintsTheTextSearchLine) {
  rig.Load({Titled("Alpha")});
  // Down twice (Category, Issue lines skip the blanks), Down to Title search, Enter:
  // the line stays highlighted beside the input panel; Esc there; then R leaves.
  rig.Keys({keys::Down, keys::Down, keys::Down, keys::Enter, keys::Esc});
  rig.Type("r");
  rig.Keys({keys::Enter});
  SearchContext ctx = rig.Context();
  BrowseSearchMenu(ctx);
  EXPECT_EQ(rig.terminal.PendingKeys(), 0u);
  EXPECT_EQ(rig.choices.menu_line, 20);
  // Four keys, three Downs and Enter, come before this picture, so it shows the input panel
  // waiting for its first key.
  const Snapshot& input = rig.terminal.snapshots[4];
  EXPECT_TRUE(input.Shows("Search for:"));
  for (int col = 4; col <= 29; ++col) EXPECT_EQ(input.At(11, col).attr, rig.ui.colors.Colors[1]);
  // Coming back, the submenu opens on the line it was left on.
  rig.terminal.snapshots.clear();
  rig.Keys({keys::Esc});
  BrowseSearchMenu(ctx);
  EXPECT_EQ(rig.terminal.snapshots[0].At(22, 10).attr, rig.ui.colors.Colors[1]);
  // Up to the entry-text search (line 17), Enter: its line stays highlighted too.
  rig.terminal.snapshots.clear();
  // Up skips the blank lines from 20 to 17. The first Esc closes the input panel, the second the
  // submenu.
  rig.Keys({keys::Up, keys::Enter, keys::Esc, keys::Esc});
  BrowseSearchMenu(ctx);
  EXPECT_EQ(rig.choices.menu_line, 17);
  const Snapshot& contains = rig.terminal.snapshots[2];
  EXPECT_TRUE(contains.Shows("Search for:"));
  for (int col = 4; col <= 29; ++col) {
    EXPECT_EQ(contains.At(19, col).attr, rig.ui.colors.Colors[1]);
  }
}

}  // namespace
}  // namespace qlz

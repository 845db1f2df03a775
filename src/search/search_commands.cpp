/*
 * Lets the user pick what goes into the match list, fills the list and hands it to the match
 * browser. The commands share one path: a scan writes the matches into the common SearchState,
 * SortWithNotice puts them in order, and BrowseMatchList shows them in that same order. The text
 * searches and the keyword dialog also share SearchTerms, so each sets the terms up anew instead
 * of relying on what the last search left.
 */
#include "search/search_commands.h"

#include <algorithm>
#include <string>

#include "catalog/catalog_index.h"
#include "dialogs/screen_store_events.h"
#include "entries/keyword_dictionary.h"
#include "screen/library_items.h"
#include "screen/screen_library.h"
#include "screen/text_screen.h"
#include "search/entry_scan.h"
#include "search/keyword_index.h"
#include "search/match_browser.h"
#include "search/search_modes.h"
#include "text/text_ops.h"
#include "widgets/edit_line.h"
#include "widgets/help_viewer.h"
#include "widgets/message_box.h"
#include "widgets/option_bar.h"
#include "widgets/pick_list.h"
#include "widgets/progress.h"
#include "widgets/prompt_line.h"

namespace qlz {
namespace {

// The letters line up with the menu lines by position: 1, 3, 5, 9, 11, 13, 17 and 20 are the lines
// BrowseSearchMenu acts on, and the blanks fall on the others. A menu line that moves needs a
// change in both places.
constexpr std::string_view kMenuLetters = "B B B   S S S   S  R";
constexpr std::string_view kKeywordBarLetters = "HSCC";
constexpr KeyCode kKeywordBarKeys[4] = {keys::F1, keys::F4, keys::F8, keys::Esc};
constexpr std::string_view kKeywordListPrompt =
    "Use \x02\x18\x19\x02 to highlight a keyword; press \x02"
    "Enter\x02 to select. ";
constexpr std::string_view kKeywordBarPrompt =
    "Use \x02\x1B\x1A\x02 to highlight an option and press \x02"
    "Enter\x02.";

}  // namespace

void BrowseAllEntries(SearchContext& ctx, ListOrder order) {
  Ui& ui = ctx.ui;
  CollectAllEntries(ctx.session, ctx.search);
  if (ctx.search.MatchCount == 0) {
    ShowError(ui, "There are not any catalog entries to browse.       ",
              "Please create some entries or load another catalog.");
    return;
  }
  // BrowseMatchList does not sort on entry and opens a heading wherever the group changes, so the
  // list has to be in this order already.
  SortWithNotice(ui, ctx.search, order);
  std::string prefix = "Catalog file \"";
  prefix += ctx.session.path.Name.View();
  prefix += ctx.session.path.Ext.View();
  prefix += "\" contains";
  BrowseMatchList(ctx, order, prefix, SearchHeading("", AllEntries, ctx.search.MatchCount));
}

void SearchByText(SearchContext& ctx, int row, SearchMode mode) {
  Ui& ui = ctx.ui;
  const ColorScheme& colors = ui.colors;
  ui.screen.FillRect(2, 31, 22, 48, colors.Colors[2], ' ');
  ui.screen.FillRect(24, 2, 1, 78, colors.Colors[2], ' ');
  // The picture starts one row above the menu line, which puts the input field level with it: row
  // 11 gives r 10 and a field on row 11.
  int r = row - 1;
  ui.library.ShowScreen(r, 35, pictures::kSearchInput);
  static constexpr KeyList kEndKeys = MakeKeyList(keys::Enter, keys::Esc);
  ShortString text(kSearchTermCapacity);
  const KeyCode key = EditLine(ui, text,
                               {.Row = r + 1,
                                .Col = 51,
                                .MaxLen = kSearchTermCapacity,
                                .EndKeys = kEndKeys,
                                .DoneAttr = colors.Colors[5],
                                .EditAttr = colors.Colors[6]})
                          .Key;
  TrimTrailingChar(text, ' ');
  TrimLeadingChar(text, ' ');
  // A term of blanks is empty after trimming and, like Esc, goes back to the menu with the search
  // state untouched.
  if (key != keys::Enter || text.Empty()) return;

  // Limits how low the progress display can start: row 19 gave r 18, which becomes 16, so the bar
  // lies on row 21.
  r = std::min(r, 16);
  StartProgressBar(ui, r + 5, 39, 32, ctx.session.index.RecordCount, "search");
  ui.screen.SetCursor(r + 3, 61);
  ui.library.ShowScreen(r, 35, pictures::kSearchProgress);
  ui.screen.WriteChars(r + 1, 51, text.View());

  SearchState& search = ctx.search;
  search.SearchTerms.Terms[1] = text.View();
  search.SearchTerms.Count = 1;
  search.SearchMode = mode;
  // The bar is the one set up above; the events step it and poll for Esc.
  ScreenStoreEvents events(ui, ctx.session.files);
  const bool ran = SearchModeOf(mode)->Scan(ctx.session, events, search);
  const std::string heading = SearchHeading(text.View(), mode, search.MatchCount);
  // A scan that returns false is neither sorted nor browsed. One that ran but matched nothing goes
  // on, and BrowseMatchList shows the message for an empty list.
  if (!ran) return;
  SortWithNotice(ui, search, ByTitle);
  BrowseMatchList(ctx, ByTitle, search.MatchCount == 1 ? "Only" : "", heading);
}

void ShowSearchTerms(Ui& ui, const TermList& terms) {
  const std::uint8_t attr = ui.colors.ListColors[0];
  // Goes over the unused slots too, so that a removed term is blanked. Padding to 21 characters
  // wipes the rest of a longer term that stood in the same row.
  for (int i = 1; i <= kMaxSearchTerms; ++i) {
    if (i <= terms.Count) {
      ui.screen.WriteText(i + 5, 7, attr, PadRight(terms.Terms[i].View(), 21).View());
    } else {
      ui.screen.FillRect(i + 5, 7, 1, 21, attr, ' ');
    }
  }
}

// A keyword already chosen, compared exactly, is taken out and the later terms move up, so the
// terms in use stay in 1..Count in the order they were chosen. full is written only when a term is
// added; removal and refusal leave it as the caller had it.
void ToggleSearchTerm(Ui& ui, TermList& terms, std::string_view keyword, bool& full) {
  for (int i = 1; i <= terms.Count; ++i) {
    if (terms.Terms[i].View() == keyword) {
      for (int j = i; j < terms.Count; ++j) terms.Terms[j] = terms.Terms[j + 1];
      terms.Terms[terms.Count] = "";
      --terms.Count;
      ShowSearchTerms(ui, terms);
      return;
    }
  }
  if (terms.Count == kMaxSearchTerms) {
    std::string line1 = "You can search for up to ";
    line1 += LongToText(kMaxSearchTerms).View();
    line1 += " keywords at a time only.";
    ShowError(ui, line1, "Perform another search to find other keywords.      ");
    return;
  }
  ++terms.Count;
  terms.Terms[terms.Count] = keyword;
  ShowSearchTerms(ui, terms);
  full = terms.Count == kMaxSearchTerms;
}

void SearchByKeywords(SearchContext& ctx) {
  Ui& ui = ctx.ui;
  const ColorScheme& colors = ui.colors;
  SearchState& search = ctx.search;
  TermList& terms = search.SearchTerms;
  // Cleared once, before the loop, so the chosen terms are still there when the dialog opens again
  // after a search.
  terms.Count = 0;
  for (ShortString& term : terms.Terms) term = "";
  static constexpr KeyList kBarEndKeys =
      MakeKeyList(keys::F1, keys::F4, keys::F8, keys::Esc, keys::Enter, keys::Tab, keys::ShiftTab);
  KeywordIndexBrowser browser(ui, ctx.session.keywords);
  for (;;) {
    // (Re)opening the dialog.
    if (!HasKeywords(ctx.session.keywords)) {
      // Tested at each reopening, since entries can be edited or deleted from the match browser
      // between two searches.
      ShowError(ui, "There are not any keywords entered for this catalog.", "");
      return;
    }
    ui.library.ShowScreen(1, 1, pictures::kKeywordSearch);
    ShowSearchTerms(ui, terms);
    bool list_focus = true;
    bool fresh = true;
    bool reopen = false;
    while (!reopen) {
      KeyCode key = 0;
      if (list_focus) {
        ShowPromptLine(ui, 25, 22, kKeywordListPrompt);
        BrowseKeywordIndex(
            ui, ctx.session.keywords, browser, fresh, terms.Count,
            [&](std::string_view keyword, bool& done) {
              // The toggle's full flag serves as the browser's done, so choosing goes on until the
              // last free slot is taken.
              ToggleSearchTerm(ui, terms, keyword, done);
            },
            key);
      } else {
        ShowPromptLine(ui, 25, 22, kKeywordBarPrompt);
        key = OptionBar(ui, ctx.choices.keyword_bar,
                        {.Layout = bars::kKeywordSearch,
                         .HotLetters = kKeywordBarLetters,
                         .Leave = kLeaveUpDown,
                         .EndKeys = kBarEndKeys,
                         .NormalAttr = colors.Colors[0],
                         .HighlightAttr = colors.Colors[1]});
        if (key == keys::Enter) key = kKeywordBarKeys[ctx.choices.keyword_bar - 1];
      }
      switch (key) {
        case keys::Tab:
        case keys::ShiftTab:
        case keys::Up:
        case keys::PadUp:
          list_focus = !list_focus;
          break;
        case keys::Del:
        case keys::Backspace:
          if (terms.Count > 0) {
            terms.Terms[terms.Count] = "";
            --terms.Count;
            ShowSearchTerms(ui, terms);
          }
          break;
        // Only the list sends Enter this far, as the option bar's Enter was exchanged for a key of
        // kKeywordBarKeys above. It means the last free slot has just been filled, so the keyboard
        // passes to the first option of the bar.
        case keys::Enter:
          list_focus = false;
          ctx.choices.keyword_bar = 1;
          break;
        case keys::Esc:
          return;
        case keys::F1:
          ShowHelpPage(ui, help::kKeywordPage);
          break;
        case keys::F8:
          terms.Count = 0;
          ShowSearchTerms(ui, terms);
          break;
        case keys::F4: {
          // With no terms, F4 on the option bar leaves the dialog. From the list,
          // BrowseKeywordIndex chooses the highlighted keyword first.
          if (terms.Count == 0) return;
          ui.screen.FillRect(1, 41, 24, 40, colors.Colors[2], ' ');
          ui.screen.FillRect(25, 1, 1, 80, colors.Colors[2], ' ');
          OpenProgress(ui, 6, 41, ctx.session.index.RecordCount, "keyword search",
                       "Searching for keywords...");
          search.SearchMode = KeywordSearch;
          ScreenStoreEvents events(ui, ctx.session.files);
          if (SearchModeOf(KeywordSearch)->Scan(ctx.session, events, search)) {
            SortWithNotice(ui, search, ByTitle);
            BrowseMatchList(ctx, ByTitle, search.MatchCount == 1 ? "Only" : "",
                            SearchHeading("", KeywordSearch, search.MatchCount));
          }
          // Set whether or not the scan ran to its end, because the progress display has already
          // covered part of the dialog.
          reopen = true;
          break;
        }
        default:
          break;
      }
    }
  }
}

void BrowseSearchMenu(SearchContext& ctx) {
  Ui& ui = ctx.ui;
  static constexpr KeyList kEndKeys = MakeKeyList(keys::Enter, keys::Esc, keys::F1);
  bool shown = false;
  for (;;) {
    if (!shown) {
      ui.library.ShowScreen(1, 1, pictures::kBrowseSearchMenu);
      shown = true;
    }
    // A reference into the context, so the menu comes back with the bar on the line last used.
    int& line = ctx.choices.menu_line;
    const KeyCode key = PickList(ui, line,
                                 {.Row = 3,
                                  .Col = 4,
                                  .CursorCol = 3,
                                  .Width = 26,
                                  .HotLetters = kMenuLetters,
                                  .EndKeys = kEndKeys,
                                  .NormalAttr = ui.colors.Colors[0],
                                  .HighlightAttr = ui.colors.Colors[1]});
    if (key == keys::Esc) return;
    if (key == keys::F1) {
      HelpViewer(ui, help::kBrowseSearchMenu);
      continue;
    }
    if (key != keys::Enter) continue;
    shown = false;
    if (line == 9 || line == 11 || line == 17) {
      // Menu line n lies on screen row n + 2, so 9, 11 and 17 give the rows 11, 13 and 19 passed
      // to SearchByText. On those rows that command clears only from column 31, so the painted
      // line stays in view beside the input field.
      ui.screen.PaintRect(line + 2, 4, 1, 26, ui.colors.Colors[1]);
    }
    switch (line) {
      case 1:
        BrowseAllEntries(ctx, ByTitle);
        break;
      case 3:
        BrowseAllEntries(ctx, ByCategory);
        break;
      case 5:
        BrowseAllEntries(ctx, ByIssue);
        break;
      case 9:
        SearchByText(ctx, 11, TitleSearch);
        break;
      case 11:
        SearchByText(ctx, 13, AuthorSearch);
        break;
      case 13:
        SearchByKeywords(ctx);
        break;
      case 17:
        SearchByText(ctx, 19, ContainsSearch);
        break;
      case 20:
        return;
      default:
        break;
    }
  }
}

}  // namespace qlz

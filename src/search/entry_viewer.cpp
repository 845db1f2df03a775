/*
 * Shows one matched entry at a time in the entry form and edits, prints or deletes it, from the
 * viewer's own loop or straight from the list. LoadMatchEntry turns a summary of the match list
 * into a slot and a record, which ShowEntry draws and marks. Edits and deletes change the catalog
 * first; once the store has succeeded, MatchList, MatchCount and the list's Count and Current are
 * brought into line. Summary pointers serve as identities: one taken before a store or delete may
 * only be compared afterwards, since the store releases the summary.
 */
#include "search/entry_viewer.h"

#include <algorithm>
#include <string>

#include "catalog/catalog_index.h"
#include "catalog/entry_storage.h"
#include "dialogs/screen_store_events.h"
#include "editor/entry_form.h"
#include "editor/entry_store.h"
#include "editor/form_layout.h"
#include "entries/keyword_dictionary.h"
#include "screen/library_items.h"
#include "screen/screen_library.h"
#include "screen/text_screen.h"
#include "search/match_browser.h"
#include "search/match_sort.h"
#include "search/search_modes.h"
#include "text/text_ops.h"
#include "widgets/help_viewer.h"
#include "widgets/message_box.h"
#include "widgets/option_bar.h"

namespace qlz {
namespace {

constexpr std::string_view kViewerLetters = "PNHLEPRD";
constexpr LeaveDirections kLeaveUp{1, 0, 0, 0};
// In the order of the bar's options: RunViewerBar looks up option n at index n - 1, so a new
// option needs its key at the same place here as its letter in kViewerLetters.
constexpr KeyCode kOptionKeys[8] = {keys::PgUp, keys::PgDn, keys::F1, keys::F2,
                                    keys::F4,   keys::F5,   keys::F6, keys::F8};

// After the entry behind `gone` left the catalog: its reference leaves the match list
// (releasing the summary through the search allocator has taken it out already), and
// Current and Count follow.
void DropFromList(SearchState& search, IndexList& list, const EntrySummary* gone) {
  const int at = list.Current;
  // If the release has already taken the reference out, position at holds the following summary.
  // Comparing with gone keeps that one from being removed as well.
  if (at >= 1 && at <= search.MatchCount && search.MatchList[at] == gone) {
    for (int i = at; i < search.MatchCount; ++i) search.MatchList[i] = search.MatchList[i + 1];
    search.MatchList[search.MatchCount] = nullptr;
    --search.MatchCount;
  }
  // Current stays put, so the bar falls on the entry that followed the deleted one. Deleting the
  // last of 5 leaves 4, and Current goes from 5 to 4; deleting the only entry makes it 0.
  if (list.Current > search.MatchCount) list.Current = search.MatchCount;
  list.Redraw = true;
  list.Count = search.MatchCount;
}

void PaintOccurrences(Ui& ui, const FormField& place, const EntryRecord& entry,
                      std::string_view term) {
  const std::string_view field = entry.Field(place.FieldNumber).View();
  const int length = static_cast<int>(term.size());
  int p = FindTextNoCase(field, term, 1);
  // The form shows a field only as wide as its place (DOS, Memory and Hardware cut at 32):
  // a match is marked only as far as it is shown, never over the fields beside it.
  while (p != 0 && p <= place.Width) {
    // Positions are 1-based, hence the - 1. With a Width of 32, a 5-character match at p = 30 is
    // painted for min(5, 3) = 3 cells, positions 30 to 32.
    ui.screen.PaintRect(place.Row, place.Column + p - 1, 1, std::min(length, place.Width - p + 1),
                        ui.colors.Colors[7]);
    // The search resumes after the whole match, so overlapping occurrences are not marked
    // separately.
    const int next = p + length;
    // The start position is passed as one byte; 256 would wrap to 0, so the search ends here.
    if (next > 255) break;
    p = FindTextNoCase(field, term, static_cast<std::uint8_t>(next));
  }
}

}  // namespace

void HighlightMatches(Ui& ui, const SearchState& search, const EntryRecord& entry) {
  const TermList& terms = search.SearchTerms;
  const SearchModeRow* mode = SearchModeOf(search.SearchMode);
  if (mode == nullptr) return;
  switch (mode->Marks) {
    case MatchMarks::TermInText:
      for (int pos = 1; pos <= kFormFieldCount; ++pos) {
        const FormField& place = FormFieldAt(pos);
        if (place.Kind != FieldKind::Text) continue;
        // A MarkedField of 0 lets each text field through; any other number limits the marks to
        // that field.
        if (mode->MarkedField != 0 && place.FieldNumber != mode->MarkedField) continue;
        PaintOccurrences(ui, place, entry, terms.Terms[1].View());
      }
      break;
    case MatchMarks::TermsInKeywords: {
      const FormField& place = FormFieldAt(kKeywordsPos);
      // Unlike the keyword scan, which tries term 1 even with a Count of 0, this marks nothing
      // then.
      for (int t = 1; t <= terms.Count; ++t) {
        const std::string_view term = terms.Terms[t].View();
        const int p = FindKeywordInList(entry.Field(KeywordsField).View(), term);
        if (p != 0) {
          ui.screen.PaintRect(place.Row, place.Column + p - 1, 1, static_cast<int>(term.size()),
                              ui.colors.Colors[7]);
        }
      }
      break;
    }
    case MatchMarks::None:
      break;
  }
}

bool LoadMatchEntry(SearchContext& ctx, const EntrySummary* summary, int& slot,
                    EntryRecord& entry) {
  Ui& ui = ctx.ui;
  ScreenStoreEvents events(ui, ctx.session.files);
  // The slot is looked up afresh from the summary because the match list stores no slot numbers; 0
  // means the index no longer has it.
  slot = SlotOfSummary(ctx.session.index, summary);
  if (slot == 0) {
    ShowError(ui, "The catalog entry you selected could not be located.", "");
    return false;
  }
  if (ReadEntry(ctx.session, events, slot, entry) != StoreOk) {
    ShowError(ui, "The catalog entry you selected could not be loaded from disk.", "");
    return false;
  }
  return true;
}

void ShowEntry(SearchContext& ctx, const EntryRecord& entry, bool clear) {
  // Without clear, the caller must have the form picture on the screen already, as ViewEntries
  // does.
  if (clear) ctx.ui.library.ShowScreen(1, 1, pictures::kEntryForm);
  DrawEntryForm(ctx.ui, entry);
  // A list of all entries comes from no search term, so there is nothing to mark.
  if (ctx.search.SearchMode != AllEntries) HighlightMatches(ctx.ui, ctx.search, entry);
}

bool EditShownEntry(SearchContext& ctx, IndexList& list, ListOrder order, int& slot,
                    EntryRecord& entry) {
  Ui& ui = ctx.ui;
  SearchState& search = ctx.search;
  bool changed = false;
  // Taken before the store runs, because Current is the only link to the old version; later it
  // serves just to find its place in the list.
  const EntrySummary* old = search.MatchList[list.Current];
  // A stored change replaces the old version in one step; anything else leaves the
  // catalog as it was (0).
  const int r = EditAndStoreEntry(ctx, true, slot, entry, changed);
  if (r <= 0) return false;
  // The stored version lives in slot r now; the viewer acts on that slot from here on.
  slot = r;
  const EntrySummary* summary = ctx.session.index.Slots[r].Summary;
  // The old summary has left the match list when the store released it; the new one
  // takes its place, and the sort puts it where it belongs.
  const int at = FindInMatchList(search, old);
  if (at != 0) {
    // Reached when the old reference is still listed: the new summary takes over its position and
    // MatchCount stays the same. Otherwise it is appended, unless it is listed already, so the
    // entry never appears twice.
    search.MatchList[at] = summary;
  } else if (FindInMatchList(search, summary) == 0) {
    search.MatchList[++search.MatchCount] = summary;
  }
  list.Count = search.MatchCount;
  SortWithNotice(ui, search, order);
  // Sorting may move the entry, so its position is looked up only now.
  const int now = FindInMatchList(search, summary);
  if (now != 0) {
    list.Current = now;
  } else {
    list.Current = 1;
    list.Redraw = true;
  }
  return true;
}

void DeleteShownEntry(SearchContext& ctx, IndexList& list, int slot) {
  Ui& ui = ctx.ui;
  SearchState& search = ctx.search;
  const std::uint8_t attr = ui.colors.Colors[11];
  // The frame covers rows 23 to 25, which puts the question on its middle row, 24.
  ui.screen.DrawFrame(23, 1, 3, 80, attr, attr, DoubleFrame);
  if (!AskYesNoInline(ui, 24, "Are you sure you want to permanently DELETE this entry?")) return;
  const EntrySummary* summary = search.MatchList[list.Current];
  // A copy, because the summary may be gone once DeleteEntry returns, and the dictionary update
  // below still needs its keywords.
  const ShortString keywords = summary->Keywords;
  int at = slot;
  ScreenStoreEvents events(ui, ctx.session.files);
  const StoreResult r = DeleteEntry(ctx.session, events, at);
  if (r != StoreOk) {
    // The store undoes a failed delete: the entry stays, and so does everything else.
    ShowError(ui, "A disk error occurred while trying to delete the selected entry.", "");
    return;
  }
  // List and dictionary change only after the delete has succeeded, so a refused or failed one
  // leaves both untouched. The summary pointer is only compared in here.
  DropFromList(search, list, summary);
  UpdateKeywords(ctx.session.keywords, keywords.View(), "");
}

KeyCode RunViewerBar(SearchContext& ctx) {
  Ui& ui = ctx.ui;
  ui.library.ShowScreen(20, 1, pictures::kViewerBar);
  // A reference into the saved choices, so the bar opens next time on the option last used.
  int& option = ctx.choices.viewer_bar;
  KeyCode key = OptionBar(ui, option,
                          {.Layout = bars::kEntryViewer,
                           .HotLetters = kViewerLetters,
                           .Leave = kLeaveUp,
                           .EndKeys = ViewerKeys,
                           .NormalAttr = ui.colors.Colors[0],
                           .HighlightAttr = ui.colors.Colors[1]});
  // Enter becomes the key of the highlighted option, so the switch in ViewEntries needs no case
  // for Enter.
  if (key == keys::Enter) key = kOptionKeys[option - 1];
  return key;
}

void ViewEntries(SearchContext& ctx, IndexList& list, ListOrder order) {
  Ui& ui = ctx.ui;
  SearchState& search = ctx.search;
  // How far the bar stands below the top of the list; used at the end to give the browser the same
  // view around the new Current.
  const int d = list.Current - list.Top;
  // The list position whose entry is in slot and entry. Positions start at 1, so setting this to 0
  // forces a fresh load on the next pass.
  int shown = 0;
  bool drawn = false;
  bool done = false;
  int slot = 0;
  EntryRecord entry;
  do {
    if (!drawn) {
      ui.library.ShowScreen(1, 1, pictures::kEntryForm);
      drawn = true;
    }
    if (shown != list.Current) {
      // An entry that cannot be loaded is passed over towards the start of the list. If PgDn goes
      // from 4 to 5 and 5 fails, Current returns to 4 and that entry is loaded again; if 1 fails
      // too, Current ends at 0 and the viewer closes.
      while (list.Current > 0 &&
             !LoadMatchEntry(ctx, search.MatchList[list.Current], slot, entry)) {
        --list.Current;
      }
      shown = list.Current;
      if (list.Current == 0) break;
      ShowEntry(ctx, entry, false);
    }
    const KeyCode key = RunViewerBar(ctx);
    switch (key) {
      case keys::F1:
        ShowHelpPage(ui, help::kEntryViewerPage);
        break;
      case keys::F4:
        ShowEntry(ctx, entry, true);
        // An abandoned edit (after a failed store, too) leaves its text in the form and in
        // entry: the entry is read again from the catalog, so the viewer, and F5, show
        // what is stored.
        if (!EditShownEntry(ctx, list, order, slot, entry)) shown = 0;
        break;
      case keys::F5:
        ui.screen.FillRect(22, 1, 1, 80, ui.colors.Colors[2], ' ');
        if (ctx.commands.print_entry) ctx.commands.print_entry(entry);
        break;
      case keys::F6:
        if (ctx.commands.report) ctx.commands.report();
        // The form picture and the entry are both drawn again after the report command.
        drawn = false;
        shown = 0;
        break;
      case keys::Del:
      case keys::F8:
        ShowEntry(ctx, entry, true);
        DeleteShownEntry(ctx, list, slot);
        // Current may now stand for another entry at the same position, so comparing positions
        // would not notice the change. After a refusal the reload also redraws the form.
        shown = 0;
        break;
      case keys::PgUp:
        if (list.Current > 1) {
          --list.Current;
        } else {
          ShowError(ui, "This is the first entry in the search list.", "");
        }
        break;
      case keys::PgDn:
        if (list.Current < list.Count) {
          ++list.Current;
        } else {
          ShowError(ui, "This is the last entry in the search list.", "");
        }
        break;
      case keys::F2:
      case keys::Esc:
      case keys::F10:
        done = true;
        break;
      default:
        break;
    }
    // Deleting the last remaining match closes the viewer before the next pass could index the
    // empty list.
    if (search.MatchCount == 0) done = true;
  } while (!done);
  if (list.Count > 0) PlaceTopAbove(list, d);
}

void EditCurrentEntry(SearchContext& ctx, IndexList& list, ListOrder order) {
  int slot = 0;
  EntryRecord entry;
  if (!LoadMatchEntry(ctx, ctx.search.MatchList[list.Current], slot, entry)) return;
  ShowEntry(ctx, entry, true);
  // Measured before the edit, because the sort may give the entry a new position in the list.
  const int d = list.Current - list.Top;
  EditShownEntry(ctx, list, order, slot, entry);
  PlaceTopAbove(list, d);
}

void PrintCurrentEntry(SearchContext& ctx, IndexList& list) {
  int slot = 0;
  EntryRecord entry;
  if (!LoadMatchEntry(ctx, ctx.search.MatchList[list.Current], slot, entry)) return;
  ShowEntry(ctx, entry, true);
  // The print command is optional; when none is set, the entry is just shown.
  if (ctx.commands.print_entry) ctx.commands.print_entry(entry);
}

void DeleteCurrentEntry(SearchContext& ctx, IndexList& list) {
  int slot = 0;
  EntryRecord entry;
  if (!LoadMatchEntry(ctx, ctx.search.MatchList[list.Current], slot, entry)) return;
  // Drawn before the question, so the user sees which entry is about to be deleted.
  ShowEntry(ctx, entry, true);
  const int d = list.Current - list.Top;
  DeleteShownEntry(ctx, list, slot);
  PlaceTopAbove(list, d);
}

}  // namespace qlz

/*
 * Shows an already sorted match list and carries out commands on the entry under the bar. The loop
 * in BrowseMatchList gives the keyboard to the scrolling list or to the option bar and turns the
 * input of both into one set of command keys. MatchListPage does the drawing and opens a heading
 * where GroupKey changes between neighbours, so the list's sort order and the page's Order must
 * agree. Item numbers start at 1, and 0 stands for no item.
 */
#include "search/match_browser.h"

#include <string>

#include "entries/categories.h"
#include "screen/library_items.h"
#include "screen/screen_library.h"
#include "screen/text_screen.h"
#include "search/entry_viewer.h"
#include "search/match_sort.h"
#include "text/text_ops.h"
#include "widgets/help_viewer.h"
#include "widgets/message_box.h"
#include "widgets/option_bar.h"
#include "widgets/prompt_line.h"

namespace qlz {
namespace {

constexpr int kFirstRow = 6;
constexpr int kLastRow = MatchListPage::kLastListRow;
constexpr int kMarkerCol = 16;
constexpr int kTitleCol = 16;
constexpr int kBarCol = 14;
constexpr int kBarWidth = 64;
constexpr std::string_view kHotLetters = "HVERD";
constexpr std::string_view kListPrompt = "Use \x02\x18\x19 Home End PgUp PgDn\x02 to move in list.";
constexpr std::string_view kBarPrompt =
    "Use \x02\x1B\x1A\x02 to highlight an option; press \x02"
    "Enter\x02 to choose.";
// The key each option stands for.
constexpr KeyCode kOptionKeys[5] = {keys::F1, keys::F2, keys::F4, keys::F6, keys::F8};

}  // namespace

// Neighbouring items with equal keys share a heading. An empty title gets key 0 and is tested
// first, because Title[1], the first character, does not exist then.
int GroupKey(const EntrySummary& summary, ListOrder order) {
  switch (order) {
    case ByIssue:
      return summary.IssueNo;
    case ByCategory:
      return summary.Category;
    default:
      return summary.Title.Empty() ? 0 : UpCase(summary.Title[1]);
  }
}

int MatchListPage::GroupOf(int item) const {
  return GroupKey(*search_.MatchList[item], Order);
}

void MatchListPage::ShowBar(const ListWindow<int>& list) {
  const int row = CurrentRow(list);
  ui_.screen.PaintRect(row, kBarCol, 1, kBarWidth, ui_.colors.ListColors[3]);
  ui_.screen.SetCursor(row, kTitleCol);
}

void MatchListPage::HideBar(const ListWindow<int>& list) {
  ui_.screen.PaintRect(CurrentRow(list), kBarCol, 1, kBarWidth, ui_.colors.ListColors[0]);
}

// Notes the row in Rows before moving on: headings make the distance between titles uneven, and
// CurrentRow needs the real row of the bar. Titles lie on rows 6 to 19, hence the 14 slots.
void MatchListPage::DrawTitle(int item) {
  ui_.screen.WriteChars(Row, kTitleCol, search_.MatchList[item]->Title.View());
  Rows[ItemsDrawn] = Row;
  ++Row;
  ++ItemsDrawn;
}

bool MatchListPage::DrawItemInBox(int item, const GroupBox& box, std::string_view label) {
  const int g = GroupOf(item);
  if (g != LastGroup) {
    if (!OpenGroupBox(ui_.screen, box, label, kFirstRow, kLastRow, Row, LastBoxBottom)) {
      return false;
    }
    LastGroup = g;
  }
  DrawTitle(item);
  return true;
}

bool MatchListPage::DrawItemByLetter(int item) {
  const int g = GroupOf(item);
  std::string label;
  label += static_cast<char>(g);
  label += " ";
  return DrawItemInBox(item, LetterBox(8), label);
}

// The labels are all 7 characters wide: 42 gives "QLZ 42 ", 120 gives "QLZ120 " and group 0 gives
// "Other  ".
bool MatchListPage::DrawItemByIssue(int item) {
  const int g = GroupOf(item);
  std::string label;
  if (g == 0) {
    label = "Other  ";
  } else {
    // Issues 100 to 255 give up the blank before the number, so that the box keeps
    // its width and its right edge stays clear of the title column.
    label = g < 100 ? "QLZ " : "QLZ";
    label += LongToTextWidth(g, 2).View();
    label += " ";
  }
  return DrawItemInBox(item, IssueBox(4), label);
}

bool MatchListPage::DrawItemByCategory(int item) {
  const int g = GroupOf(item);
  if (g != LastGroup) {
    // A heading fills three rows, so from row 18 on it would run past row 19. Setting Row beyond
    // the last row also makes Full report true.
    if (Row > 17) {
      Row = kLastRow + 1;
      return false;
    }
    ShortString label(50);
    label = g == 0 ? ShortString("Uncategorized") : CategoryLabel(static_cast<std::uint16_t>(g));
    ui_.screen.DrawFrame(Row, 4, 3, label.Length() + 4, KeepAttr, ui_.colors.ListColors[0],
                         GroupFrame);
    // The label goes on the middle row of the frame and the title below it: a frame begun on row 6
    // has its label on row 7 and its first title on row 9.
    ++Row;
    ui_.screen.WriteChars(Row, 6, label.View());
    Row = static_cast<std::uint8_t>(Row + 2);
    LastGroup = g;
  }
  if (Row > kLastRow) return false;
  DrawTitle(item);
  return true;
}

bool MatchListPage::DrawRow(int item) {
  switch (Order) {
    case ByIssue:
      return DrawItemByIssue(item);
    case ByCategory:
      return DrawItemByCategory(item);
    default:
      return DrawItemByLetter(item);
  }
}

void MatchListPage::BeginPage(int above) {
  const ColorScheme& colors = ui_.colors;
  TextScreen& screen = ui_.screen;
  LastBoxBottom = 0;
  screen.FillRect(5, 3, 16, 74, colors.ListColors[0], ' ');
  WriteMoreMarker(ui_, 5, kMarkerCol, above != 0, kMoreAbove);
  // The item above lends its group, so a group carried over from the previous page gets no second
  // heading. kNoGroup is -1 because 0 is a real group, which must still open a heading at the top
  // of the list.
  LastGroup = above != 0 ? GroupOf(above) : kNoGroup;
  ItemsDrawn = 0;
  Row = kFirstRow;
}

void MatchListPage::EndPage(bool more_below) {
  WriteMoreMarker(ui_, 20, kMarkerCol, more_below, kMoreBelow);
}

void MatchListPage::Redraw(IndexList& list) {
  DrawWindow(list, IndexCursor(list.Count), *this);
}

void JumpToLetter(const SearchState& search, IndexList& list, KeyCode key) {
  const std::uint8_t c = UpCase(KeyChar(key));
  const int d = list.Current - list.Top;
  list.Redraw = true;
  const int start = list.Current;
  int item = start;
  // Tries the item after the bar first and the bar's own item last: with 5 items and the bar on 4
  // the order is 5, 1, 2, 3, 4. Without a match the loop ends on start and the bar stays put.
  // Current must lie in 1..Count, or the loop would never come back to start.
  do {
    item = item >= list.Count ? 1 : item + 1;
    const ShortString& title = search.MatchList[item]->Title;
    if (!title.Empty() && UpCase(title[1]) == c) break;
  } while (item != start);
  list.Current = item;
  PlaceTopAbove(list, d);
}

void SortWithNotice(Ui& ui, SearchState& search, ListOrder order) {
  std::string text = "Sorting ";
  text += LongToText(search.MatchCount).View();
  text += " entries.";
  MessageBox(ui, text, "", MessageKind::PleaseWait, ui.colors.Colors[12]);
  SortMatchList(search, order);
  MessageBox(ui, "", "", MessageKind::Close, 0);
}

void ChangeListOrder(SearchContext& ctx, IndexList& list, MatchListPage& page) {
  const ListOrder order = page.Order == ByTitle   ? ByIssue
                          : page.Order == ByIssue ? ByCategory
                                                  : ByTitle;
  page.SetOrder(order);
  SearchState& search = ctx.search;
  search.ListOrder = order;
  // Sorting moves the references, so the entry is remembered by its pointer and looked up
  // afterwards; its old number may then name another entry. The page's order is set before Redraw
  // so that the headings follow the new sort.
  const EntrySummary* s = search.MatchList[list.Current];
  const int d = list.Current - list.Top;
  SortWithNotice(ctx.ui, search, order);
  const int at = FindInMatchList(search, s);
  list.Current = at != 0 ? at : 1;
  PlaceTopAbove(list, d);
  page.Redraw(list);
}

void BrowseMatchList(SearchContext& ctx, ListOrder order, std::string_view prefix,
                     std::string_view text) {
  Ui& ui = ctx.ui;
  SearchState& search = ctx.search;
  const std::string heading_prefix(prefix.substr(0, 80));
  const std::string heading_text(text.substr(0, 80));
  if (search.MatchCount == 0) {
    ShowError(ui, "There are no matching entries to browse.", "");
    return;
  }
  search.ListOrder = order;
  IndexList list;
  list.Rules = {.Rows = 14,
                .Paging = PageRule::BottomHeadsNext,
                .EndKeys = BrowserKeys,
                .EndCharsFrom = 0x21};
  list.Count = search.MatchCount;
  const IndexCursor cursor(list.Count);
  MatchListPage page(ui, search, order);
  bool bar_focus = false;
  bool drawn = false;
  bool done = false;
  while (!done) {
    if (!drawn) {
      ui.library.ShowScreen(1, 1, pictures::kMatchList);
      std::string heading = heading_prefix;
      heading += " ";
      heading += LongToText(search.MatchCount).View();
      heading += " ";
      heading += heading_text;
      ui.screen.WriteCentered(3, 1, 80, KeepAttr, heading);
      page.Redraw(list);
      list.Redraw = false;
      drawn = true;
    }
    KeyCode key = 0;
    if (!bar_focus) {
      ShowPromptLine(ui, 25, 22, kListPrompt);
      key = RunScrollingList(ui.screen, list, cursor, page);
      if (key == keys::Enter) key = keys::F2;
      if (key == keys::Tab || key == keys::ShiftTab) {
        bar_focus = true;
      } else if (KeyChar(key) >= 0x20) {
        JumpToLetter(search, list, key);
        key = 0;
      }
    } else {
      ShowPromptLine(ui, 25, 22, kBarPrompt);
      // While the option bar has the keyboard, the entry the commands apply to stays marked in
      // another colour. The mark comes off before the command runs, as a command may change which
      // row CurrentRow gives.
      ui.screen.PaintRect(page.CurrentRow(list), kBarCol, 1, kBarWidth, ui.colors.ListColors[2]);
      key = OptionBar(ui, ctx.choices.browser_bar,
                      {.Layout = bars::kMatchList,
                       .HotLetters = kHotLetters,
                       .Leave = kLeaveUpDown,
                       .EndKeys = BrowserKeys,
                       .NormalAttr = ui.colors.Colors[0],
                       .HighlightAttr = ui.colors.Colors[1]});
      page.HideBar(list);
      // browser_bar counts from 1 and kOptionKeys from 0, so the third option gives F4.
      if (key == keys::Enter) key = kOptionKeys[ctx.choices.browser_bar - 1];
      if (key == keys::Up || key == keys::Down || key == keys::Tab || key == keys::ShiftTab) {
        bar_focus = false;
      }
    }
    switch (key) {
      case keys::F1:
        HelpViewer(ui, help::kMatchList);
        break;
      case keys::F2:
        ViewEntries(ctx, list, page.Order);
        // Clearing drawn makes the next pass show the picture, the page and a heading with the
        // current match count.
        drawn = false;
        break;
      case keys::F4:
        EditCurrentEntry(ctx, list, page.Order);
        drawn = false;
        break;
      case keys::F5:
        PrintCurrentEntry(ctx, list);
        drawn = false;
        break;
      case keys::F6:
        if (ctx.commands.report) ctx.commands.report();
        drawn = false;
        break;
      case keys::Del:
      case keys::F8:
        DeleteCurrentEntry(ctx, list);
        drawn = false;
        break;
      case keys::F9:
        ChangeListOrder(ctx, list, page);
        // ChangeListOrder draws the page itself, and the heading does not depend on the order, so
        // drawn stays true.
        break;
      case keys::Esc:
      case keys::F10:
        done = true;
        break;
      default:
        break;
    }
    // The commands get the list and the search state by reference and may leave fewer matches.
    // Both tests therefore run after each key, before the next pass uses Current as an index into
    // MatchList.
    if (search.MatchCount == 0) {
      MessageBox(ui, "There are not any more entries to view.", "", MessageKind::PressAnyKeyQuiet,
                 ui.colors.Colors[11]);
      done = true;
    } else if (list.Current < 1 || list.Current > search.MatchCount) {
      // The viewer found nothing it could load at or before the bar: start from the top.
      list.Count = search.MatchCount;
      list.Current = 1;
      list.Top = 1;
    }
  }
}

}  // namespace qlz

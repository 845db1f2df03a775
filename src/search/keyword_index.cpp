/*
 * Lets the user scroll through the dictionary's keywords, grouped under letter boxes, and passes
 * the chosen ones to a callback. BrowseKeywordIndex hands RunScrollingList the window, a cursor
 * that follows the node links and a page that paints the rows. BeginPage resets the page's row,
 * count and letter state, DrawRow advances it keyword by keyword, and Full and the bar methods
 * read it. The key that ended the loop is left in key for the caller.
 */
#include "search/keyword_index.h"

#include <string>

#include "screen/library_items.h"
#include "screen/screen_library.h"
#include "screen/text_screen.h"
#include "search/group_box.h"
#include "text/text_ops.h"
#include "widgets/help_viewer.h"

namespace qlz {
namespace {

constexpr int kFirstRow = 6;
constexpr int kLastRow = 19;
constexpr int kTextCol = 51;
constexpr int kBarCol = 49;
// The bar covers columns 49 to 77, starting right beside the letter box, which takes columns 44 to
// 48.
constexpr int kBarWidth = 29;

std::uint8_t Initial(const KeywordNode* node) {
  const std::string_view text = node->Text();
  return text.empty() ? 0 : UpCase(static_cast<std::uint8_t>(text[0]));
}

}  // namespace

const KeywordNode* KeywordCursor::Next(const KeywordNode* node) const {
  return node == nullptr ? nullptr : node->Next;
}

const KeywordNode* KeywordCursor::Prev(const KeywordNode* node) const {
  return node == nullptr ? nullptr : node->Prev;
}

int KeywordPage::BarRow(const KeywordWindow& list) const {
  // Letter boxes push items down, so an item's screen row is looked up in Rows, not computed. An
  // index beyond the items drawn falls back to the first.
  return Rows[list.BarRow < ItemsDrawn ? list.BarRow : 0];
}

void KeywordPage::ShowBar(const KeywordWindow& list) {
  if (list.Current == nullptr) return;
  ui_.screen.PaintRect(BarRow(list), kBarCol, 1, kBarWidth, ui_.colors.ListColors[3]);
  ui_.screen.SetCursor(BarRow(list), kTextCol);
}

void KeywordPage::HideBar(const KeywordWindow& list) {
  if (list.Current == nullptr) return;
  ui_.screen.PaintRect(BarRow(list), kBarCol, 1, kBarWidth, ui_.colors.ListColors[0]);
}

bool KeywordPage::DrawRow(const KeywordNode* node) {
  TextScreen& screen = ui_.screen;
  const std::uint8_t letter = Initial(node);
  if (letter != LastLetter) {
    const char label[] = {static_cast<char>(letter), ' '};
    if (!OpenGroupBox(screen, LetterBox(44), std::string_view(label, 2), kFirstRow, kLastRow, Row,
                      LastBoxBottom)) {
      // No room for a box and an item: OpenGroupBox has moved Row past kLastRow, so Full reports
      // true and this keyword is left undrawn.
      return false;
    }
    // A box opened at row 10 puts its keyword on row 11, so a new letter costs one row. On row 6
    // the box moves up to row 5 and costs none.
    LastLetter = letter;
  }
  screen.WriteChars(Row, kTextCol, node->Text());
  screen.WriteChars(Row, 73, LongToTextWidth(node->UseCount, 3).View());
  if (node->UseCount == kMaxUseCount) screen.WriteChars(Row, 76, "+");
  Rows[ItemsDrawn] = Row;
  ++Row;
  ++ItemsDrawn;
  return true;
}

bool KeywordPage::Full() const {
  return Row > kLastRow;
}

void KeywordPage::BeginPage(const KeywordNode* above) {
  TextScreen& screen = ui_.screen;
  const ColorScheme& colors = ui_.colors;
  // No screen row is 0, so the first box of the page gets its own top edge instead of a joined
  // one.
  LastBoxBottom = 0;
  // Clears rows 5 to 20, both marker rows included, so it must come before the marker is written.
  screen.FillRect(5, 44, 16, 33, colors.ListColors[0], ' ');
  WriteMoreMarker(ui_, 5, kTextCol, above != nullptr, kMoreAbove);
  // A group that continues from the previous page gets no second box, because its letter counts as
  // already shown.
  LastLetter = above != nullptr ? Initial(above) : 0;
  ItemsDrawn = 0;
  Row = kFirstRow;
}

void KeywordPage::EndPage(bool more_below) {
  WriteMoreMarker(ui_, 20, kTextCol, more_below, kMoreBelow);
}

void BrowseKeywordIndex(Ui& ui, const KeywordDictionary& dict, KeywordIndexBrowser& browser,
                        bool& fresh_start, const std::uint8_t& term_count,
                        const ChooseKeyword& choose, KeyCode& key) {
  KeywordWindow& list = browser.list;
  const KeywordCursor& cursor = browser.cursor;
  // Later calls skip this and so resume at the keyword where the list was left.
  if (fresh_start) {
    // 14 is the number of rows from kFirstRow to kLastRow; a page with letter boxes may hold fewer
    // keywords.
    list = KeywordWindow{.Rules = {.Rows = 14,
                                   .Paging = PageRule::ScrollRows,
                                   .EndKeys = KeywordIndexKeys,
                                   .EndCharsFrom = 0x20},
                         .Top = dict.Head,
                         .Current = dict.Head,
                         .Bottom = dict.Head,
                         .Redraw = true};
    fresh_start = false;
    ui.library.ShowScreen(2, 40, pictures::kKeywordPanel);
  }
  bool done = false;
  while (!done) {
    key = RunScrollingList(ui.screen, list, cursor, browser.page);
    switch (key) {
      case keys::Esc:
      case keys::F8:
      case keys::Tab:
      case keys::ShiftTab:
      case keys::Del:
      case keys::Backspace:
        done = true;
        break;
      case keys::F4:
        // F4 takes the current keyword if no term has been chosen yet, and leaves the list
        // whatever the callback does with done.
        if (term_count == 0 && list.Current != nullptr) choose(list.Current->Text(), done);
        done = true;
        break;
      case keys::F1:
        ShowHelpPage(ui, help::kKeywordPage);
        break;
      case keys::Enter:
        // The callback decides through done whether the list stays open for another choice.
        if (list.Current != nullptr) choose(list.Current->Text(), done);
        break;
      default: {
        const std::uint8_t c = UpCase(KeyChar(key));
        list.Redraw = true;
        if (list.Current == nullptr) break;
        // The range test comes first, so the subtraction gives an index from 0 to 25.
        const KeywordNode* indexed = c >= 'A' && c <= 'Z' ? dict.LetterIndex[c - 'A'] : nullptr;
        if (indexed != nullptr) {
          // Typing the letter the bar is already on moves through its group instead of jumping to
          // the indexed keyword again.
          if (Initial(list.Current) == c) {
            ScrollWindow(list, cursor, 1);
          } else {
            list.Current = indexed;
            PlaceTopAbove(list, cursor, list.BarRow);
          }
        } else {
          const KeywordNode* n = list.Current;
          do {
            // Characters without an index entry, such as digits, are searched for node by node
            // from the one after Current, going round from the end to Head. If none begins with c,
            // the walk comes back to Current and the bar keeps its keyword.
            n = cursor.Next(n);
            if (n == nullptr) n = dict.Head;
          } while (n != list.Current && Initial(n) != c);
          list.Current = n;
          PlaceTopAbove(list, cursor, list.BarRow);
        }
        break;
      }
    }
  }
}

}  // namespace qlz

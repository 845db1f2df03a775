/*
 * Walks the dictionary's linked keywords in a panel and turns keys into moves, choices or an exit.
 * BrowseKeywordIndex loops over RunChainList, which works through the operations of KeywordPage,
 * and acts on the key that comes back. Position lives in the ChainList and lasts between calls;
 * the page's Rows and ItemsDrawn are refilled at each redraw, and the bar is placed from them, so
 * a page must be drawn before its bar.
 */
#include "search/keyword_index.h"

#include <string>

#include "screen/screen_library.h"
#include "screen/text_screen.h"
#include "text/text_ops.h"
#include "widgets/help_viewer.h"

namespace qlz {
namespace {

constexpr int kPanelImage = 13;
// Rows 6 to 19 give 14 lines, the size of Rows. The markers use rows 5 and 20, right of the letter
// boxes that may also reach there.
constexpr int kFirstRow = 6;
constexpr int kLastRow = 19;
constexpr int kTextCol = 51;
constexpr int kBarCol = 49;
constexpr int kBarWidth = 29;
constexpr std::uint8_t kNotSeen = 255;
constexpr std::string_view kUpMarker = "\x18 MORE \x18";
constexpr std::string_view kDownMarker = "\x19 MORE \x19";
constexpr std::string_view kNoMarker = "        ";
constexpr std::string_view kBoxTop = "\xDA\xC4\xC4\xC4\xB7";
constexpr std::string_view kBoxJoin = "\xC3\xC4\xC4\xC4\xB6";
constexpr std::string_view kBoxBottom = "\xD4\xCD\xCD\xCD\xBC";

const KeywordNode* NextNode(const KeywordNode* node) {
  return node->Next;
}
const KeywordNode* PrevNode(const KeywordNode* node) {
  return node->Prev;
}

std::uint8_t Initial(const KeywordNode* node) {
  const std::string_view text = node->Text();
  return text.empty() ? 0 : UpCase(static_cast<std::uint8_t>(text[0]));
}

}  // namespace

// CurrentRow counts items, not screen rows, because letter boxes push items apart. A count outside
// the page falls back to the first item's row.
int KeywordPage::BarRow(const ChainList& list) const {
  return Rows[list.CurrentRow < ItemsDrawn ? list.CurrentRow : 0];
}

void KeywordPage::ShowBar(ChainList& list) {
  if (list.Current == nullptr) return;
  ui_.screen.PaintRect(BarRow(list), kBarCol, 1, kBarWidth, ui_.colors.ListColors[3]);
  ui_.screen.SetCursor(BarRow(list), kTextCol);
}

void KeywordPage::HideBar(ChainList& list) {
  if (list.Current == nullptr) return;
  ui_.screen.PaintRect(BarRow(list), kBarCol, 1, kBarWidth, ui_.colors.ListColors[0]);
}

// A box is three rows high with the keyword beside its middle row, so a change of letter costs one
// extra row. If the page starts with one A keyword and then a B keyword, the A box takes rows 5 to
// 7 with its keyword on 6; the B box joins it on 7 and its keyword goes on 8.
bool KeywordPage::DrawKeywordRow(ChainList& list) {
  TextScreen& screen = ui_.screen;
  const KeywordNode* node = list.Bottom;
  const std::uint8_t letter = Initial(node);
  if (letter != LastLetter) {
    // The keyword would land on row 20. Moving Row past the last line also ends the loop in
    // RedrawPage, which would otherwise retry this keyword forever.
    if (Row == kLastRow) {
      Row = kLastRow + 1;
      return false;
    }
    if (Row == kFirstRow) Row = kFirstRow - 1;
    screen.WriteChars(Row, 44, Row == LastBoxBottom ? kBoxJoin : kBoxTop);
    ++Row;
    std::string middle = "\xB3 ";
    middle += static_cast<char>(letter);
    middle += " \xBA";
    screen.WriteChars(Row, 44, middle);
    LastBoxBottom = static_cast<std::uint8_t>(Row + 1);
    screen.WriteChars(LastBoxBottom, 44, kBoxBottom);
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

void KeywordPage::RedrawPage(ChainList& list, KeyCode key) {
  switch (key) {
    case keys::Up:
      list.Top = ChainPrev(list, list.Top);
      list.Current = list.Top;
      break;
    case keys::Down:
      list.Current = ChainNext(list, list.Bottom);
      list.Top = ChainNext(list, list.Top);
      break;
    case keys::Home:
      list.Top = list.Head;
      list.Current = list.Head;
      list.CurrentRow = 0;
      break;
    // Aims the last keyword at the 14th line. With one change of letter below the first line only
    // 13 keywords fit, and the loop below moves Top on until Current shows.
    case keys::End:
      list.Current = dict_.Tail;
      list.CurrentRow = 13;
      ChainTopFromRow(list);
      break;
    case keys::PgDn:
      ChainScrollDown(list, 14);
      break;
    case keys::PgUp:
      ChainScrollUp(list, 14);
      break;
    default:
      break;
  }
  TextScreen& screen = ui_.screen;
  const ColorScheme& colors = ui_.colors;
  for (;;) {
    LastBoxBottom = 0;
    screen.FillRect(5, 44, 16, 33, colors.ListColors[0], ' ');
    if (list.Top != list.Head) {
      screen.WriteText(5, kTextCol, colors.ListColors[2], kUpMarker);
      // Taking the letter of the keyword above the page leaves out the box when the page begins
      // inside a group.
      LastLetter = Initial(ChainPrev(list, list.Top));
    } else {
      screen.WriteText(5, kTextCol, colors.ListColors[0], kNoMarker);
      LastLetter = 0;
    }
    list.Bottom = list.Top;
    ItemsDrawn = 0;
    if (list.Top == nullptr) {
      screen.WriteText(20, kTextCol, colors.ListColors[0], kNoMarker);
      return;
    }
    Row = kFirstRow;
    list.CurrentRow = kNotSeen;
    const KeywordNode* last_drawn = nullptr;
    bool ended = false;
    while (Row <= kLastRow) {
      if (!DrawKeywordRow(list)) continue;
      if (list.Bottom == list.Current) list.CurrentRow = static_cast<std::uint16_t>(ItemsDrawn - 1);
      last_drawn = list.Bottom;
      const KeywordNode* next = ChainNext(list, list.Bottom);
      if (next == nullptr) {
        screen.WriteText(20, kTextCol, colors.ListColors[0], kNoMarker);
        ended = true;
        break;
      }
      list.Bottom = next;
    }
    // Current has not come up and more keywords follow, so the page starts one keyword later.
    // Reaching the tail ends these retries.
    if (list.CurrentRow == kNotSeen && !ended) {
      list.Top = ChainNext(list, list.Top);
      continue;
    }
    if (list.CurrentRow == kNotSeen) {
      // Current lies above the page; it cannot below the end. Take the first line.
      list.Current = list.Top;
      list.CurrentRow = 0;
    }
    if (ended) return;
    // Bottom stands on the first keyword that was not drawn, so it goes back to the last one on
    // the screen.
    list.Bottom = last_drawn;
    screen.WriteText(20, kTextCol, colors.ListColors[2], kDownMarker);
    return;
  }
}

void BrowseKeywordIndex(Ui& ui, const KeywordDictionary& dict, KeywordIndexBrowser& browser,
                        bool& fresh_start, const std::uint8_t& term_count,
                        const ChooseKeyword& choose, KeyCode& key) {
  ChainList& list = browser.list;
  // Top, Current, Bottom and Head remain pointers to dictionary nodes between calls. After such a
  // node is removed, or a new one becomes the head, the caller must ask for a fresh start.
  if (fresh_start) {
    list = ChainList{};
    list.Top = dict.Head;
    list.Current = dict.Head;
    list.Bottom = dict.Head;
    list.Head = dict.Head;
    list.NextLink = &NextNode;
    list.PrevLink = &PrevNode;
    list.CurrentRow = 0;
    list.Redraw = true;
    list.LetterKeysEnd = true;
    list.EndKeys = KeywordIndexKeys;
    fresh_start = false;
    ui.library.ShowScreen(2, 40, kPanelImage);
  }
  bool done = false;
  while (!done) {
    RunChainList(ui.screen, list, browser.page, key);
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
        if (term_count == 0 && list.Current != nullptr) choose(list.Current->Text(), done);
        done = true;
        break;
      case keys::F1:
        ShowHelpPage(ui, help::kKeywordPage);
        break;
      case keys::Enter:
        if (list.Current != nullptr) choose(list.Current->Text(), done);
        break;
      default: {
        const std::uint8_t c = UpCase(KeyChar(key));
        list.Redraw = true;
        if (list.Current == nullptr) break;
        const KeywordNode* indexed = c >= 'A' && c <= 'Z' ? dict.LetterIndex[c - 'A'] : nullptr;
        if (indexed != nullptr) {
          // The same letter pressed again steps down one keyword instead of returning to the first
          // of its group.
          if (Initial(list.Current) == c) {
            ChainScrollDown(list, 1);
          } else {
            list.Current = indexed;
            ChainTopFromRow(list);
          }
        } else {
          const KeywordNode* n = list.Current;
          // Searches from the keyword after Current and goes round from the tail to Head. A
          // character that begins no keyword leads back to Current, so the bar stays on it.
          do {
            n = ChainNext(list, n);
            if (n == nullptr) n = list.Head;
          } while (n != list.Current && Initial(n) != c);
          list.Current = n;
          ChainTopFromRow(list);
        }
        break;
      }
    }
  }
}

}  // namespace qlz

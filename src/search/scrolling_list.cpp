/*
 * Runs the key loops of two scrolling lists, one over item numbers and one over linked nodes. Each
 * pass redraws the page if Redraw is set, shows the bar, waits for a key, hides the bar, and then
 * moves Current, asks for a redraw or returns. Neither loop moves Top or Bottom itself; that is
 * left to RedrawPage, which gets the key that caused the redraw.
 */
#include "search/scrolling_list.h"

#include "screen/text_screen.h"

namespace qlz {

void SetTopAbove(NumberedList& list, int rows) {
  // Comparing before subtracting keeps Top at 1 or more: with rows 5, Current 12 gives 7 and
  // Current 5 gives 1.
  list.Top = static_cast<std::uint16_t>(rows < list.Current ? list.Current - rows : 1);
}

void RunNumberedList(TextScreen& screen, NumberedList& list, NumberedPage& page, KeyCode& key) {
  // A redraw already pending on entry reaches the page with key 0, so it is drawn without
  // repositioning.
  key = 0;
  for (;;) {
    if (list.Redraw) {
      page.RedrawPage(list, key);
      list.Redraw = false;
    }
    page.ShowBar(list);
    key = screen.ReadKey();
    page.HideBar(list);
    switch (key) {
      case keys::Up:
        if (list.Current > list.Top) {
          --list.Current;
        } else {
          // On the top row a redraw is requested only if items lie above; the page sees Up as the
          // key on the next pass.
          list.Redraw = list.Top > 1;
        }
        break;
      case keys::Down:
        if (list.Current < list.Bottom) {
          ++list.Current;
        } else {
          list.Redraw = list.Bottom < list.Count;
        }
        break;
      case keys::Home:
        if (list.Current != list.Top) {
          list.Current = list.Top;
        } else {
          list.Redraw = list.Current > 1;
        }
        break;
      case keys::End:
        if (list.Current != list.Bottom) {
          list.Current = list.Bottom;
        } else {
          list.Redraw = list.Current < list.Count;
        }
        break;
      case keys::PgUp:
      case keys::PgDn:
        list.Redraw = true;
        break;
      default: {
        const std::uint8_t c = KeyChar(key);
        // Only keys not handled above get here, so a movement key listed in EndKeys does not end
        // the loop.
        if (FindKey(key, list.EndKeys) != 0 || (list.LetterKeysEnd && c >= 0x21 && c <= 0x7A)) {
          return;
        }
        break;
      }
    }
  }
}

const KeywordNode* ChainNext(const ChainList& list, const KeywordNode* node) {
  return node == nullptr ? nullptr : list.NextLink(node);
}

const KeywordNode* ChainPrev(const ChainList& list, const KeywordNode* node) {
  if (node == nullptr) return nullptr;
  if (list.PrevLink != nullptr) return list.PrevLink(node);
  if (node == list.Head) return nullptr;
  // Without previous links the search costs a walk from Head, and a node that is not in the chain
  // gives null.
  for (const KeywordNode* n = list.Head; n != nullptr; n = list.NextLink(n)) {
    if (list.NextLink(n) == node) return n;
  }
  return nullptr;
}

void ChainToBottom(ChainList& list) {
  while (list.Current != list.Bottom && list.Current != nullptr) {
    list.Current = ChainNext(list, list.Current);
    ++list.CurrentRow;
  }
}

void ChainScrollDown(ChainList& list, int n) {
  const KeywordNode* a = ChainNext(list, list.Bottom);
  // a is the node about to enter below Bottom, so the three pointers move only while one exists:
  // with 2 nodes left and n = 5 the window moves 2.
  while (a != nullptr && n > 0) {
    list.Top = ChainNext(list, list.Top);
    list.Current = ChainNext(list, list.Current);
    list.Bottom = a;
    a = ChainNext(list, a);
    --n;
  }
}

void ChainScrollUp(ChainList& list, int n) {
  const KeywordNode* a = ChainPrev(list, list.Top);
  while (a != nullptr && n > 0) {
    list.Top = a;
    list.Current = ChainPrev(list, list.Current);
    list.Bottom = ChainPrev(list, list.Bottom);
    a = ChainPrev(list, a);
    --n;
  }
}

void ChainTopFromRow(ChainList& list) {
  list.Top = list.Current;
  int n = list.CurrentRow;
  const KeywordNode* b = ChainPrev(list, list.Top);
  while (b != nullptr && n > 0) {
    list.Top = b;
    b = ChainPrev(list, b);
    --n;
  }
}

void RunChainList(TextScreen& screen, ChainList& list, ChainPage& page, KeyCode& key) {
  key = 0;
  for (;;) {
    if (list.Redraw) {
      page.RedrawPage(list, key);
      list.Redraw = false;
    }
    page.ShowBar(list);
    // The neighbours are taken after the redraw, because RedrawPage may have changed Current.
    const KeywordNode* p = ChainPrev(list, list.Current);
    const KeywordNode* q = ChainNext(list, list.Current);
    key = screen.ReadKey();
    page.HideBar(list);
    switch (key) {
      case keys::Up:
        if (list.CurrentRow > 0) {
          list.Current = p;
          --list.CurrentRow;
        } else {
          list.Redraw = p != nullptr;
        }
        break;
      case keys::Down:
        if (list.Current != list.Bottom) {
          list.Current = q;
          ++list.CurrentRow;
        } else {
          list.Redraw = q != nullptr;
        }
        break;
      case keys::Home:
        if (list.Current != list.Top) {
          list.Current = list.Top;
          // Row numbers count from 0 at Top, so CurrentRow has to be reset together with Current.
          list.CurrentRow = 0;
        } else {
          list.Redraw = p != nullptr;
        }
        break;
      case keys::End:
        if (list.Current != list.Bottom) {
          ChainToBottom(list);
        } else {
          list.Redraw = q != nullptr;
        }
        break;
      case keys::PgUp:
      case keys::PgDn:
        list.Redraw = true;
        break;
      default: {
        const std::uint8_t c = KeyChar(key);
        if (FindKey(key, list.EndKeys) != 0 || (list.LetterKeysEnd && c >= 0x20 && c <= 0x7A)) {
          return;
        }
        break;
      }
    }
  }
}

}  // namespace qlz

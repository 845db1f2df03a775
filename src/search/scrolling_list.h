// The two list drivers: NumberedList over items numbered 1..Count (the match list) and
// ChainList over linked keyword nodes (the keyword index). Each owns only the position in
// the list and the keys that move it; the page that draws rows, the bar and the
// repositioning for a key belongs to the caller.
#pragma once

#include <cstdint>

#include "entries/keyword_dictionary.h"
#include "screen/cell.h"

namespace qlz {

class TextScreen;

struct NumberedList;

// What a scrolling list's caller supplies.
class NumberedPage {
 public:
  virtual ~NumberedPage() = default;
  virtual void ShowBar(NumberedList& list) = 0;
  virtual void HideBar(NumberedList& list) = 0;
  // Repositions the window for key (0: none) and draws the page; sets Bottom.
  virtual void RedrawPage(NumberedList& list, KeyCode key) = 0;
};

struct NumberedList {
  std::uint16_t Top = 1;
  std::uint16_t Current = 1;
  std::uint16_t Bottom = 1;
  std::uint16_t Count = 0;
  bool Redraw = false;
  // A key whose character is 0x21..0x7A ends the key loop.
  bool LetterKeysEnd = false;
  KeyList EndKeys;
};

// Moves the bar with Up, Down, Home, End, PgUp and PgDn until an end key (or, with
// LetterKeysEnd, a letter key) arrives, which is given back in key. A first Home or End
// moves the bar within the page; pressed again on the page's edge they go to the start or
// end of the list.
void RunNumberedList(TextScreen& screen, NumberedList& list, NumberedPage& page, KeyCode& key);

// Top := Current - rows when rows < Current, else 1.
void SetTopAbove(NumberedList& list, int rows);

struct ChainList;

class ChainPage {
 public:
  virtual ~ChainPage() = default;
  virtual void ShowBar(ChainList& list) = 0;
  virtual void HideBar(ChainList& list) = 0;
  virtual void RedrawPage(ChainList& list, KeyCode key) = 0;
};

using ChainLink = const KeywordNode* (*)(const KeywordNode* node);

struct ChainList {
  const KeywordNode* Top = nullptr;
  const KeywordNode* Current = nullptr;
  const KeywordNode* Bottom = nullptr;
  const KeywordNode* Head = nullptr;
  ChainLink NextLink = nullptr;
  // Null for a chain without previous links: a predecessor is then found from Head.
  ChainLink PrevLink = nullptr;
  std::uint16_t CurrentRow = 0;
  bool Redraw = false;
  // A key whose character is 0x20..0x7A (the blank included) ends the key loop.
  bool LetterKeysEnd = false;
  KeyList EndKeys;
};

const KeywordNode* ChainNext(const ChainList& list, const KeywordNode* node);
const KeywordNode* ChainPrev(const ChainList& list, const KeywordNode* node);
// Moves Current down to Bottom, counting CurrentRow along.
void ChainToBottom(ChainList& list);
// Moves the window (Top, Current, Bottom together) n nodes down, or up, as far as the
// chain goes.
void ChainScrollDown(ChainList& list, int n);
void ChainScrollUp(ChainList& list, int n);
// Puts Top CurrentRow nodes above Current, or on Head when there are fewer.
void ChainTopFromRow(ChainList& list);
void RunChainList(TextScreen& screen, ChainList& list, ChainPage& page, KeyCode& key);

}  // namespace qlz

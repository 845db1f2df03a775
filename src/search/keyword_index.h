// The keyword index browser: the keywords of the open catalog in alphabetical order, each
// with its use count, grouped under letter boxes, a page at a time. Enter applies the
// caller's choose operation to the keyword under the bar.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "entries/keyword_dictionary.h"
#include "search/scrolling_list.h"
#include "widgets/ui.h"

namespace qlz {

inline constexpr KeyList KeywordIndexKeys =
    MakeKeyList(keys::Esc, keys::Enter, keys::F1, keys::F4, keys::F8, keys::Tab, keys::ShiftTab,
                keys::Del, keys::Backspace);

// Applied to the highlighted keyword; sets done when the browser is to end.
using ChooseKeyword = std::function<void(std::string_view keyword, bool& done)>;

// The drawing state of a keyword page.
class KeywordPage : public ChainPage {
 public:
  KeywordPage(Ui& ui, const KeywordDictionary& dict) : ui_(ui), dict_(dict) {}

  void ShowBar(ChainList& list) override;
  void HideBar(ChainList& list) override;
  // DrawKeywordPage: repositions for the key and draws the page.
  void RedrawPage(ChainList& list, KeyCode key) override;
  // Draws the keyword Bottom of list (with a letter box when its letter begins); false
  // when there is no room for it.
  bool DrawKeywordRow(ChainList& list);

  std::uint8_t Rows[14] = {};
  std::uint8_t LastLetter = 0;
  std::uint8_t LastBoxBottom = 0;
  std::uint8_t ItemsDrawn = 0;
  std::uint8_t Row = 0;

 private:
  int BarRow(const ChainList& list) const;

  Ui& ui_;
  const KeywordDictionary& dict_;
};

// The browser's list and page; they keep their position from call to call until the
// caller asks for a fresh start.
struct KeywordIndexBrowser {
  KeywordIndexBrowser(Ui& ui, const KeywordDictionary& dict) : page(ui, dict) {}
  ChainList list;
  KeywordPage page;
};

// Runs the browser until one of KeywordIndexKeys ends it (Enter only once choose sets
// done) and gives that key back. fresh_start sets it up at the first keyword and shows
// the panel; it is cleared. term_count is the live number of search terms chosen: F4 with
// none chooses the highlighted keyword first.
void BrowseKeywordIndex(Ui& ui, const KeywordDictionary& dict, KeywordIndexBrowser& browser,
                        bool& fresh_start, const std::uint8_t& term_count,
                        const ChooseKeyword& choose, KeyCode& key);

}  // namespace qlz

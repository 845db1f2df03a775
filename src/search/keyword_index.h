// The keyword index browser: the keywords of the open catalog in alphabetical order, each
// with its use count, grouped under letter boxes, a page at a time. Enter applies the
// caller's choose operation to the keyword under the bar.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "entries/keyword_dictionary.h"
#include "widgets/scrolling_list.h"
#include "widgets/ui.h"

namespace qlz {

inline constexpr KeyList KeywordIndexKeys =
    MakeKeyList(keys::Esc, keys::Enter, keys::F1, keys::F4, keys::F8, keys::Tab, keys::ShiftTab,
                keys::Del, keys::Backspace);

// Applied to the highlighted keyword; sets done when the browser is to end.
using ChooseKeyword = std::function<void(std::string_view keyword, bool& done)>;

// The keyword chain as a list: the dictionary's nodes in alphabetical order, read live.
class KeywordCursor final : public ListCursor<const KeywordNode*> {
 public:
  explicit KeywordCursor(const KeywordDictionary& dict) : dict_(dict) {}
  const KeywordNode* First() const override { return dict_.Head; }
  const KeywordNode* Last() const override { return dict_.Tail; }
  const KeywordNode* Next(const KeywordNode* node) const override;
  const KeywordNode* Prev(const KeywordNode* node) const override;

 private:
  const KeywordDictionary& dict_;
};

using KeywordWindow = ListWindow<const KeywordNode*>;

// The drawing state of a keyword page.
class KeywordPage final : public ListPage<const KeywordNode*> {
 public:
  explicit KeywordPage(Ui& ui) : ui_(ui) {}

  void BeginPage(const KeywordNode* above) override;
  // Draws the keyword (with a letter box when its letter begins); false when there is no
  // room for it.
  bool DrawRow(const KeywordNode* node) override;
  bool Full() const override;
  void EndPage(bool more_below) override;
  void ShowBar(const KeywordWindow& list) override;
  void HideBar(const KeywordWindow& list) override;

  std::uint8_t Rows[14] = {};
  std::uint8_t LastLetter = 0;
  std::uint8_t LastBoxBottom = 0;
  std::uint8_t ItemsDrawn = 0;
  std::uint8_t Row = 0;

 private:
  int BarRow(const KeywordWindow& list) const;

  Ui& ui_;
};

// The browser's list and page; they keep their position from call to call until the
// caller asks for a fresh start.
struct KeywordIndexBrowser {
  KeywordIndexBrowser(Ui& ui, const KeywordDictionary& dict) : cursor(dict), page(ui) {}
  KeywordCursor cursor;
  KeywordWindow list;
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

// The match list browser: the sorted match list a page at a time, grouped under boxed
// headers by initial letter, issue or category, with the commands on the entry under the
// bar.
#pragma once

#include <cstdint>
#include <string_view>

#include "search/group_box.h"
#include "search/search_context.h"
#include "text/short_string.h"
#include "widgets/scrolling_list.h"

namespace qlz {

// The end keys of both the list and the option bar.
inline constexpr KeyList BrowserKeys =
    MakeKeyList(keys::F1, keys::F2, keys::F4, keys::F6, keys::F8, keys::F9, keys::F10, keys::Enter,
                keys::Tab, keys::ShiftTab, keys::Esc, keys::Del, keys::F5);

constexpr int kNoGroup = -1;

// The browser's page: it draws the rows of the match list for its Order and paints the bar.
class MatchListPage final : public ListPage<int> {
 public:
  MatchListPage(Ui& ui, SearchState& search, ListOrder order) : ui_(ui), search_(search) {
    SetOrder(order);
  }

  void BeginPage(int above) override;
  bool DrawRow(int item) override;
  bool Full() const override { return Row > kLastListRow; }
  void EndPage(bool more_below) override;
  void ShowBar(const ListWindow<int>& list) override;
  void HideBar(const ListWindow<int>& list) override;
  // Draws the page of list from its top, as it stands.
  void Redraw(IndexList& list);

  void SetOrder(ListOrder order) { Order = order; }
  // The screen row of the item under the bar.
  int CurrentRow(const ListWindow<int>& list) const {
    const int i = list.BarRow;
    return Rows[i >= 0 && i < ItemsDrawn ? i : 0];
  }

  static constexpr int kLastListRow = 19;
  std::uint8_t Rows[14] = {};
  std::uint8_t LastBoxBottom = 0;
  std::uint8_t ItemsDrawn = 0;
  std::uint8_t Row = 0;
  ListOrder Order = ByTitle;
  int LastGroup = kNoGroup;

 private:
  // Draws item under a box holding label when its group begins; false when there is no
  // room left on the page.
  bool DrawItemInBox(int item, const GroupBox& box, std::string_view label);
  bool DrawItemByLetter(int item);
  bool DrawItemByIssue(int item);
  bool DrawItemByCategory(int item);
  void DrawTitle(int item);
  int GroupOf(int item) const;

  Ui& ui_;
  SearchState& search_;
};

// The group key of an entry in the order: the upper-cased first title character, the
// issue number or the category word.
int GroupKey(const EntrySummary& summary, ListOrder order);

// Runs the browser over the current match list; returns when the user leaves or the list
// becomes empty. prefix and text make the heading around the match count.
void BrowseMatchList(SearchContext& ctx, ListOrder order, std::string_view prefix,
                     std::string_view text);

// Moves the bar to the next item after Current (cyclically) whose title begins with the
// key's character, upper-cased; keeps the bar on its screen line where it can.
void JumpToLetter(const SearchState& search, IndexList& list, KeyCode key);

// F9: the next order (title, issue, category, title...); the list is sorted again and the
// bar stays on the same entry.
void ChangeListOrder(SearchContext& ctx, IndexList& list, MatchListPage& page);

// Sorts the match list under a "Sorting n entries." notice.
void SortWithNotice(Ui& ui, SearchState& search, ListOrder order);

}  // namespace qlz

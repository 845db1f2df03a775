/*
 * Takes references out of the match list and nulls the vacated slots: dropping A from A, B, A, C
 * leaves B, C and two nulls, with MatchCount 2.
 */
#include "search/search_state.h"

namespace qlz {

void SearchState::DropReferences(const EntrySummary* summary) {
  int kept = 0;
  for (int i = 1; i <= MatchCount; ++i) {
    if (MatchList[i] != summary) MatchList[++kept] = MatchList[i];
  }
  for (int i = kept + 1; i <= MatchCount; ++i) MatchList[i] = nullptr;
  MatchCount = static_cast<std::uint16_t>(kept);
}

void SearchState::DropAllReferences() {
  for (int i = 1; i <= MatchCount; ++i) MatchList[i] = nullptr;
  MatchCount = 0;
}

}  // namespace qlz

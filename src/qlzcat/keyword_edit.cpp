/*
 * Replaces a keyword within one entry's keyword list and finds titles that differ only in case or
 * outer blanks. EditKeyword splits the list, swaps the matches, joins the parts again and has the
 * result normalized before it touches the caller's list. DuplicateGroups compares titles by the
 * key TitleKey makes of them.
 */
#include "qlzcat/keyword_edit.h"

#include <unordered_map>

#include "entries/entry_text.h"
#include "entries/keyword_dictionary.h"
#include "text/text_ops.h"

namespace qlz {

bool SameKeyword(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (FoldCase(static_cast<std::uint8_t>(a[i])) != FoldCase(static_cast<std::uint8_t>(b[i])))
      return false;
  }
  return true;
}

KeywordEdit EditKeyword(ShortString& list, std::string_view from, std::string_view to, bool merge,
                        std::string& reason) {
  std::vector<std::string_view> keywords = SplitKeywordList(list.View());
  bool found = false;
  for (std::string_view& k : keywords) {
    if (SameKeyword(k, from)) {
      // Takes the spelling of to as given, even where only the case differs.
      k = to;
      found = true;
    }
  }
  if (!found) return KeywordEdit::Unchanged;
  std::string joined;
  bool have_to = false;
  for (const std::string_view k : keywords) {
    // The first match stays with its own spelling. With merge, changing games to BASIC in a list
    // of basic, games and tools leaves basic and tools; without it, both basic and BASIC go on to
    // be normalized.
    if (merge && SameKeyword(k, to)) {
      if (have_to) continue;
      have_to = true;
    }
    if (!joined.empty()) joined += ",";
    joined += k;
  }
  // Commas alone are shorter than the separators of the normal form: a text past 60
  // here cannot fit there.
  if (joined.size() > static_cast<std::size_t>(kKeywordListCapacity)) {
    reason = "the keyword list would be longer than 60 characters";
    return KeywordEdit::Refused;
  }
  // Worked on as a copy, so that a refusal below leaves the caller's list as it was.
  ShortString edited(joined, kKeywordListCapacity);
  switch (NormalizeKeywordList(edited)) {
    case KeywordTooLong:
      reason = "a keyword would be longer than 20 characters";
      return KeywordEdit::Refused;
    case KeywordListTooLong:
      reason = "the keyword list would be longer than 60 characters";
      return KeywordEdit::Refused;
    default:
      break;
  }
  if (edited == list) return KeywordEdit::Unchanged;
  list = edited.View();
  return KeywordEdit::Changed;
}

// "  Turbo C " gives "turbo c". Blanks inside the title are kept, so they still tell titles apart.
std::string TitleKey(std::string_view title) {
  while (!title.empty() && title.front() == ' ') title.remove_prefix(1);
  while (!title.empty() && title.back() == ' ') title.remove_suffix(1);
  std::string key(title);
  for (char& c : key) c = static_cast<char>(FoldCase(static_cast<std::uint8_t>(c)));
  return key;
}

std::vector<std::vector<std::size_t>> DuplicateGroups(const std::vector<std::string>& titles) {
  std::unordered_map<std::string, std::size_t> group_of;
  std::vector<std::vector<std::size_t>> groups;
  for (std::size_t i = 0; i < titles.size(); ++i) {
    // A new key gets the index of the group about to be appended; for a known key emplace changes
    // nothing and returns the group it already has. The titles "A", "b" and "a " give the groups
    // {0, 2} and {1}, of which only the first is returned. Blank titles share the empty key and so
    // form a group too.
    const auto [it, added] = group_of.emplace(TitleKey(titles[i]), groups.size());
    if (added) groups.emplace_back();
    groups[it->second].push_back(i);
  }
  std::vector<std::vector<std::size_t>> duplicates;
  for (auto& g : groups) {
    if (g.size() > 1) duplicates.push_back(std::move(g));
  }
  return duplicates;
}

}  // namespace qlz

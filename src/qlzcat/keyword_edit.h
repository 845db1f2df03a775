// Changes of one keyword across keyword lists, and titles that stand for the same program.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "text/short_string.h"

namespace qlz {

// Equal when A-Z are folded to a-z on both sides.
bool SameKeyword(std::string_view a, std::string_view b);

enum class KeywordEdit { Unchanged, Changed, Refused };

// In a normal-form list, every keyword equal to from (ignoring case) becomes to; with
// merge, a keyword equal to `to` that follows an earlier one is dropped, so an entry
// holding both keeps one. The result is put in normal form; Refused, with reason set and
// the list left as it was, when it would break the limits (a keyword of 20 characters, a
// list of 60). Unchanged when the list does not hold from, or holds it in exactly the form
// of to already.
KeywordEdit EditKeyword(ShortString& list, std::string_view from, std::string_view to, bool merge,
                        std::string& reason);

// The title as compared for duplicates: blanks at both ends removed, A-Z folded.
std::string TitleKey(std::string_view title);

// Groups of indexes into titles whose keys are equal, each group in the order given and
// the groups in the order of their first member; titles without a twin are left out.
std::vector<std::vector<std::size_t>> DuplicateGroups(const std::vector<std::string>& titles);

}  // namespace qlz

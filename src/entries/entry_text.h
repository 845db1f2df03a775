// An entry's texts to and from host text (UTF-8), with the rules the entry form holds
// them to: at most 60 characters of code page 437 per field, a keyword list in normal
// form, a category from the table. Used by the tools that read entries from text files
// and write them out again.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "entries/entry_record.h"
#include "text/short_string.h"

namespace qlz {

// The host text of a field: every byte as the UTF-8 of its glyph.
std::string FieldToHost(std::string_view cp437);

// Host text as code page 437 bytes: false, with reason set, when a character has no
// glyph there or the UTF-8 is malformed.
bool HostToCp437(std::string_view utf8, std::string& bytes, std::string& reason);

// A field from host text: false, with reason set, when a character has no code page 437
// glyph (or the UTF-8 is malformed) or the text is longer than the field's 60.
bool FieldFromHost(std::string_view utf8, ShortString& field, std::string& reason);

// A keyword list from host text ("arcade, space games"): checked as a field, then put in
// normal form; false with reason for a keyword over 20 characters or a list over 60.
bool KeywordsFromHost(std::string_view utf8, ShortString& keywords, std::string& reason);

// The keywords of a normal-form list, in order (code page 437).
std::vector<std::string_view> SplitKeywordList(std::string_view list);

// The keywords of a normal-form list, for showing: joined with ", ".
std::string KeywordsToHost(std::string_view list);

// A category from its label ("Entertainment:  Card Games", any letter case and any blanks
// after the colon), or from its group and subcategory numbers ("3" and "4"); all empty
// (or the numbers 0 and 0) is no category. When both are given they must agree. False,
// with reason set, for a category the table does not list.
bool CategoryFromText(std::string_view label, std::string_view group, std::string_view subcategory,
                      std::uint16_t& category, std::string& reason);

}  // namespace qlz

// The keywords of the open catalog: a sorted, doubly linked list of distinct keywords with
// their use counts, and a first-node index per initial letter. Also the normal form of a
// keyword list and the whole-keyword match inside such a list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "text/short_string.h"

namespace qlz {

constexpr int KeywordListTooLong = 1001;
constexpr int KeywordTooLong = 1002;

constexpr int kKeywordCapacity = 20;
constexpr int kKeywordListCapacity = 60;
constexpr std::uint8_t kMaxUseCount = 255;  // a count that reaches it never changes again
// Comma and 0xFF, which shows as a blank.
inline constexpr std::string_view kKeywordSeparator = ",\xFF";

// A node is allocated with room for just its own text, which follows the node in memory.
struct KeywordNode {
  KeywordNode* Next = nullptr;
  KeywordNode* Prev = nullptr;
  std::uint8_t UseCount = 0;
  std::uint8_t Length = 0;

  std::string_view Text() const {
    return {reinterpret_cast<const char*>(this + 1), static_cast<std::size_t>(Length)};
  }
};

// Storage for nodes. Allocation yields null when no memory is left, never an exception.
using KeywordAllocFn = void* (*)(std::size_t size);
using KeywordReleaseFn = void (*)(void* block);
void* DefaultKeywordAlloc(std::size_t size);
void DefaultKeywordRelease(void* block);

struct KeywordDictionary {
  KeywordNode* Head = nullptr;
  KeywordNode* Tail = nullptr;
  KeywordNode* LetterIndex[26] = {};  // first node beginning with A..Z in either case
  KeywordAllocFn allocate = &DefaultKeywordAlloc;
  KeywordReleaseFn release = &DefaultKeywordRelease;

  KeywordDictionary() = default;
  KeywordDictionary(const KeywordDictionary&) = delete;
  KeywordDictionary& operator=(const KeywordDictionary&) = delete;
  // Releases whatever is still linked, so that a dictionary never leaks by itself.
  ~KeywordDictionary();
};

bool HasKeywords(const KeywordDictionary& dict);

// 0 and the list in normal form, or KeywordTooLong / KeywordListTooLong with the list
// unchanged.
int NormalizeKeywordList(ShortString& list);

// Position (1..60) of keyword as a whole keyword of a normal-form list, ignoring case; 0 if
// absent or empty.
int FindKeywordInList(std::string_view list, std::string_view keyword);

// One use more of a keyword (cut to 20 characters). False only when a new node was needed
// and no memory was left; the dictionary is then unchanged.
bool AddKeyword(KeywordDictionary& dict, std::string_view text);
// One use less; the node goes when its count reaches 0. Unknown keywords are ignored.
void RemoveKeyword(KeywordDictionary& dict, std::string_view text);
// Moves the dictionary from an entry's old keyword list to its new one. False when some
// keyword of the new list could not be recorded for lack of memory.
bool UpdateKeywords(KeywordDictionary& dict, std::string_view old_list, std::string_view new_list);

// Forgets every node without releasing it (program start).
void ResetKeywordDictionary(KeywordDictionary& dict);
// Releases every node, then resets.
void FreeKeywordDictionary(KeywordDictionary& dict);

}  // namespace qlz

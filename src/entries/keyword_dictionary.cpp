#include "entries/keyword_dictionary.h"

#include <cstring>
#include <new>

#include "text/text_ops.h"

namespace qlz {
namespace {

constexpr std::uint8_t kWholeText = 255;  // compare whole texts

// The letter slot of a keyword's first character, or -1 when it is no letter.
int LetterSlot(std::string_view text) {
  if (text.empty()) return -1;
  const std::uint8_t up = UpCase(static_cast<std::uint8_t>(text[0]));
  return (up >= 'A' && up <= 'Z') ? up - 'A' : -1;
}

int Compare(const KeywordNode* node, std::string_view keyword) {
  return CompareNoCase(node->Text(), keyword, 1, 1, kWholeText);
}

// First node from start on that does not compare below keyword; null past the end.
KeywordNode* WalkTo(KeywordNode* start, std::string_view keyword) {
  KeywordNode* node = start;
  while (node != nullptr && Compare(node, keyword) < 0) node = node->Next;
  return node;
}

}  // namespace

void* DefaultKeywordAlloc(std::size_t size) {
  return ::operator new(size, std::nothrow);
}
void DefaultKeywordRelease(void* block) {
  ::operator delete(block);
}

KeywordDictionary::~KeywordDictionary() {
  FreeKeywordDictionary(*this);
}

bool HasKeywords(const KeywordDictionary& dict) {
  return dict.Head != nullptr;
}

int NormalizeKeywordList(ShortString& list) {
  ShortString s(list.View(), kKeywordListCapacity);
  // 0xFF shows as a blank and may have been typed as one; it is no part of a keyword.
  ReplaceChars(s, 0xFF, ' ', 1, kKeywordListCapacity);
  ShortString result(kKeywordListCapacity);
  ShortString token(kKeywordListCapacity);
  std::uint8_t pos = 1;
  do {
    pos = static_cast<std::uint8_t>(pos + CountSpanOfSet(s, " ,", pos));
    NextTokenSkipping(token, s, ",", pos);
    TrimTrailingChar(token, ' ');
    if (token.Empty()) continue;
    if (token.Length() > kKeywordCapacity) return KeywordTooLong;
    // The separator takes two of the 60 characters.
    if (token.Length() + result.Length() > kKeywordListCapacity - 2) return KeywordListTooLong;
    if (!result.Empty()) result.Append(kKeywordSeparator);
    result.Append(token.View());
  } while (pos != 0);
  list = result;
  return 0;
}

int FindKeywordInList(std::string_view list, std::string_view keyword) {
  list = list.substr(0, kKeywordListCapacity);
  keyword = keyword.substr(0, kKeywordListCapacity);
  if (keyword.empty()) return 0;
  std::size_t start = 1;
  do {
    const int p = FindTextNoCase(list, keyword, static_cast<std::uint8_t>(start));
    if (p == 0) return 0;
    const std::size_t begin = static_cast<std::size_t>(p);
    const std::size_t end = begin + keyword.size();  // 1-based position after it
    const bool starts_keyword = begin == 1 || list[begin - 2] == '\xFF';
    const bool ends_keyword = end > list.size() || list[end - 1] == ',';
    if (starts_keyword && ends_keyword) return p;
    start = end;
  } while (start <= list.size());
  return 0;
}

bool AddKeyword(KeywordDictionary& dict, std::string_view text) {
  text = text.substr(0, kKeywordCapacity);
  if (text.empty()) return true;
  const int letter = LetterSlot(text);
  KeywordNode* start = nullptr;
  for (int l = letter; l >= 0 && start == nullptr; --l) start = dict.LetterIndex[l];
  if (start == nullptr) start = dict.Head;

  KeywordNode* at = WalkTo(start, text);
  if (at != nullptr && Compare(at, text) == 0) {
    if (at->UseCount < kMaxUseCount) ++at->UseCount;
    return true;
  }

  void* block = dict.allocate(sizeof(KeywordNode) + text.size());
  if (block == nullptr) return false;
  auto* node = new (block) KeywordNode{};
  node->UseCount = 1;
  node->Length = static_cast<std::uint8_t>(text.size());
  std::memcpy(reinterpret_cast<char*>(node + 1), text.data(), text.size());

  // Link in front of the node where the walk stopped, or after the tail.
  node->Next = at;
  node->Prev = at != nullptr ? at->Prev : dict.Tail;
  if (node->Prev != nullptr) {
    node->Prev->Next = node;
  } else {
    dict.Head = node;
  }
  if (at != nullptr) {
    at->Prev = node;
  } else {
    dict.Tail = node;
  }

  if (letter >= 0) {
    KeywordNode*& first = dict.LetterIndex[letter];
    if (first == nullptr || Compare(first, text) > 0) first = node;
  }
  return true;
}

void RemoveKeyword(KeywordDictionary& dict, std::string_view text) {
  text = text.substr(0, kKeywordCapacity);
  if (text.empty()) return;
  const int letter = LetterSlot(text);
  KeywordNode* start = letter >= 0 ? dict.LetterIndex[letter] : dict.Head;
  KeywordNode* node = WalkTo(start, text);
  if (node == nullptr || Compare(node, text) != 0) return;

  if (node->UseCount == kMaxUseCount) return;  // saturated: stays while the catalog is open
  if (--node->UseCount > 0) return;

  if (node->Prev != nullptr) {
    node->Prev->Next = node->Next;
  } else {
    dict.Head = node->Next;
  }
  if (node->Next != nullptr) {
    node->Next->Prev = node->Prev;
  } else {
    dict.Tail = node->Prev;
  }
  if (letter >= 0 && dict.LetterIndex[letter] == node) {
    KeywordNode* next = node->Next;
    dict.LetterIndex[letter] =
        (next != nullptr && LetterSlot(next->Text()) == letter) ? next : nullptr;
  }
  node->~KeywordNode();
  dict.release(node);
}

bool UpdateKeywords(KeywordDictionary& dict, std::string_view old_list, std::string_view new_list) {
  constexpr std::string_view kDelimiters = kKeywordSeparator;
  const ShortString old_copy(old_list, kKeywordListCapacity);
  ShortString new_copy(new_list, kKeywordListCapacity);
  ShortString token(kKeywordListCapacity);

  // Without skipping: the empty token between comma and 0xFF comes up and is passed over.
  if (!old_copy.Empty()) {
    std::uint8_t pos = 1;
    do {
      NextToken(token, old_copy, kDelimiters, pos);
      if (token.Empty()) continue;
      const int k = FindKeywordInList(new_copy, token);
      if (k != 0) {
        // In both lists: its node is left alone, and it is not added again below.
        DeleteChars(new_copy, static_cast<std::int16_t>(k),
                    static_cast<std::int16_t>(token.Length() + 1));
      } else {
        RemoveKeyword(dict, token);
      }
    } while (pos != 0);
  }

  bool recorded = true;
  if (!new_copy.Empty()) {
    std::uint8_t pos = 1;
    do {
      NextToken(token, new_copy, kDelimiters, pos);
      if (token.Empty()) continue;
      if (!AddKeyword(dict, token)) recorded = false;
    } while (pos != 0);
  }
  return recorded;
}

void ResetKeywordDictionary(KeywordDictionary& dict) {
  dict.Head = nullptr;
  dict.Tail = nullptr;
  for (KeywordNode*& first : dict.LetterIndex) first = nullptr;
}

void FreeKeywordDictionary(KeywordDictionary& dict) {
  KeywordNode* node = dict.Head;
  while (node != nullptr) {
    KeywordNode* next = node->Next;
    node->~KeywordNode();
    dict.release(node);
    node = next;
  }
  ResetKeywordDictionary(dict);
}

}  // namespace qlz

#include "entries/keyword_dictionary.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

#include "text/text_ops.h"

namespace qlz {
namespace {

// The letter slot of a keyword's first character, or -1 when it is no letter.
int LetterSlot(std::string_view text) {
  if (text.empty()) return -1;
  const std::uint8_t up = UpCase(static_cast<std::uint8_t>(text[0]));
  return (up >= 'A' && up <= 'Z') ? up - 'A' : -1;
}

int Compare(const KeywordNode* node, std::string_view keyword) {
  return CompareNoCase(node->Text(), keyword);
}

// Calls f with every non-empty keyword of a list, split at either separator character
// (so the empty piece between comma and 0xFF is passed over), in list order.
template <typename F>
void ForEachKeyword(std::string_view list, F&& f) {
  std::size_t p = 0;
  while (p < list.size()) {
    std::size_t d = p;
    while (d < list.size() && list[d] != kKeywordSeparator[0] && list[d] != kKeywordSeparator[1])
      ++d;
    if (d > p) f(list.substr(p, d - p));
    p = d + 1;
  }
}

// A new node holding text (at most 20 characters), used once; null without memory.
KeywordNode* MakeNode(KeywordDictionary& dict, std::string_view text) {
  void* block = dict.allocate(sizeof(KeywordNode) + text.size());
  if (block == nullptr) return nullptr;
  auto* node = new (block) KeywordNode{};
  node->UseCount = 1;
  node->Length = static_cast<std::uint8_t>(text.size());
  std::memcpy(reinterpret_cast<char*>(node + 1), text.data(), text.size());
  return node;
}

void ReleaseNode(KeywordDictionary& dict, KeywordNode* node) {
  node->~KeywordNode();
  dict.release(node);
}

// Word-at-a-time helpers for the bulk build. Bytes are read little-endian: byte i of a
// text is bits 8i..8i+7 of its word.
static_assert(std::endian::native == std::endian::little);
constexpr std::uint64_t kOnes = 0x0101010101010101u;
constexpr std::uint64_t kHighBits = 0x8080808080808080u;

std::uint64_t LoadWord(const std::uint8_t* at) {
  std::uint64_t w;
  std::memcpy(&w, at, sizeof w);
  return w;
}

// Each byte of w folded as FoldCase does: only A-Z gain 0x20.
std::uint64_t FoldWord(std::uint64_t w) {
  const std::uint64_t low7 = w & ~kHighBits;
  const std::uint64_t from_a = low7 + kOnes * (0x80 - 'A');      // high bit: byte >= 'A'
  const std::uint64_t past_z = low7 + kOnes * (0x80 - 'Z' - 1);  // high bit: byte > 'Z'
  const std::uint64_t upper = from_a & ~past_z & ~w & kHighBits;
  return w | (upper >> 2);
}

// The high bit of every byte of w that is zero.
std::uint64_t ZeroBytes(std::uint64_t w) {
  return ~(((w & ~kHighBits) + ~kHighBits) | w | ~kHighBits);
}

// The high bit of every byte of w that is a separator character.
std::uint64_t SeparatorBytes(std::uint64_t w) {
  return ZeroBytes(w ^ (kOnes * static_cast<std::uint8_t>(kKeywordSeparator[0]))) |
         ZeroBytes(w ^ (kOnes * static_cast<std::uint8_t>(kKeywordSeparator[1])));
}

// A list's bytes, zero-padded so that the words of any keyword can be read whole.
constexpr std::size_t kPaddedList = 64 + 3 * sizeof(std::uint64_t);

std::uint64_t KeepBytes(std::uint64_t w, std::size_t n) {
  return n >= 8 ? w : n == 0 ? 0 : w & ((std::uint64_t{1} << (8 * n)) - 1);
}

std::uint32_t KeyHash(const std::uint64_t (&words)[3], std::uint8_t length) {
  std::uint64_t h = words[0] * 0x9E3779B97F4A7C15u;
  h ^= words[1] * 0xC2B2AE3D27D4EB4Fu;
  h ^= words[2] * 0x165667B19E3779F9u;
  h ^= length;
  h ^= h >> 29;
  h *= 0xBF58476D1CE4E5B9u;
  return static_cast<std::uint32_t>(h >> 32);
}

// Merges two sorted chains (through Next) into one.
KeywordNode* MergeChains(KeywordNode* a, KeywordNode* b) {
  KeywordNode head;
  KeywordNode* last = &head;
  while (a != nullptr && b != nullptr) {
    KeywordNode*& smaller = CompareNoCase(a->Text(), b->Text()) <= 0 ? a : b;
    last->Next = smaller;
    last = smaller;
    smaller = smaller->Next;
  }
  last->Next = a != nullptr ? a : b;
  return head.Next;
}

// Sorts a chain through Next, bottom-up; needs no memory.
KeywordNode* SortChain(KeywordNode* chain) {
  KeywordNode* bins[64] = {};
  while (chain != nullptr) {
    KeywordNode* carry = chain;
    chain = chain->Next;
    carry->Next = nullptr;
    int i = 0;
    for (; bins[i] != nullptr; ++i) {
      carry = MergeChains(bins[i], carry);
      bins[i] = nullptr;
    }
    bins[i] = carry;
  }
  KeywordNode* sorted = nullptr;
  for (KeywordNode* bin : bins) {
    if (bin != nullptr) sorted = MergeChains(bin, sorted);
  }
  return sorted;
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

  KeywordNode* node = MakeNode(dict, text);
  if (node == nullptr) return false;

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
  ReleaseNode(dict, node);
}

bool UpdateKeywords(KeywordDictionary& dict, std::string_view old_list, std::string_view new_list) {
  old_list = old_list.substr(0, kKeywordListCapacity);
  new_list = new_list.substr(0, kKeywordListCapacity);
  if (old_list.empty()) {
    bool recorded = true;
    ForEachKeyword(new_list, [&](std::string_view k) {
      if (!AddKeyword(dict, k)) recorded = false;
    });
    return recorded;
  }

  // The keywords of the new list not matched by one of the old list, found in a copy from
  // which every matched keyword is taken out with the separator after it.
  char remaining[kKeywordListCapacity];
  std::size_t length = new_list.size();
  if (length > 0) std::memcpy(remaining, new_list.data(), length);
  ForEachKeyword(old_list, [&](std::string_view k) {
    const int p = FindKeywordInList(std::string_view(remaining, length), k);
    if (p != 0) {
      // In both lists: its node is left alone, and it is not added again below.
      const std::size_t from = static_cast<std::size_t>(p) - 1;
      const std::size_t n = std::min(k.size() + 1, length - from);
      std::memmove(remaining + from, remaining + from + n, length - from - n);
      length -= n;
    } else {
      RemoveKeyword(dict, k);
    }
  });

  bool recorded = true;
  ForEachKeyword(std::string_view(remaining, length), [&](std::string_view k) {
    if (!AddKeyword(dict, k)) recorded = false;
  });
  return recorded;
}

bool KeywordBuild::AddList(std::string_view list) {
  list = list.substr(0, kKeywordListCapacity);
  if (list.empty()) return true;
  if (capacity_ == 0 && !Seed()) return false;

  // The list, zero-padded.
  std::uint8_t raw[kPaddedList];
  std::memcpy(raw, list.data(), list.size());
  std::memset(raw + list.size(), 0, kPaddedList - list.size());
  const std::size_t words = (list.size() + 7) / 8;
  bool recorded = true;
  std::size_t start = 0;  // first byte of the current keyword
  for (std::size_t w = 0; w <= words; ++w) {
    std::uint64_t separators = w < words ? SeparatorBytes(LoadWord(raw + 8 * w)) : 0;
    // One separator more, just past the end of the list, closes the last keyword.
    if (w * 8 <= list.size() && list.size() < w * 8 + 8) {
      separators |= std::uint64_t{0x80} << (8 * (list.size() - w * 8));
    }
    while (separators != 0) {
      const std::size_t at = 8 * w + static_cast<std::size_t>(std::countr_zero(separators)) / 8;
      separators &= separators - 1;
      if (at > start) {
        const std::size_t n = std::min<std::size_t>(at - start, kKeywordCapacity);
        Key key;
        key.length = static_cast<std::uint8_t>(n);
        for (std::size_t k = 0; k < 3; ++k) {
          key.words[k] =
              KeepBytes(FoldWord(LoadWord(raw + start + 8 * k)), n > 8 * k ? n - 8 * k : 0);
        }
        if (!Count(key, std::string_view(reinterpret_cast<const char*>(raw + start), n)))
          recorded = false;
      }
      start = at + 1;
    }
  }
  return recorded;
}

bool KeywordBuild::Count(const Key& key, std::string_view text) {
  const std::uint32_t hash = KeyHash(key.words, key.length);
  std::size_t i = hash & (capacity_ - 1);
  for (; slots_[i].node != nullptr; i = (i + 1) & (capacity_ - 1)) {
    Slot& slot = slots_[i];
    if (slot.hash != hash || !(slot.key == key)) continue;
    if (slot.added < kMaxUseCount) ++slot.added;
    return true;
  }
  if (2 * (used_ + 1) > capacity_ && !Grow()) return false;
  KeywordNode* node = MakeNode(dict_, text);
  if (node == nullptr) return false;
  node->Next = fresh_nodes_;
  fresh_nodes_ = node;
  Insert(Slot{key, node, hash, 1, true});
  return true;
}

// The hash is made at the first list and holds the dictionary's nodes as well, so that a
// merge counts the keywords the catalog already has.
bool KeywordBuild::Seed() {
  if (!Grow()) return false;
  for (KeywordNode* n = dict_.Head; n != nullptr; n = n->Next) {
    if (2 * (used_ + 1) > capacity_ && !Grow()) {
      Release();
      return false;
    }
    std::uint8_t padded[kPaddedList] = {};
    const std::string_view text = n->Text().substr(0, kKeywordCapacity);
    std::memcpy(padded, text.data(), text.size());
    Key key;
    key.length = static_cast<std::uint8_t>(text.size());
    for (std::size_t k = 0; k < 3; ++k) key.words[k] = FoldWord(LoadWord(padded + 8 * k));
    Insert(Slot{key, n, KeyHash(key.words, key.length), 0, false});
  }
  return true;
}

bool KeywordBuild::Grow() {
  const std::size_t capacity = capacity_ == 0 ? 256 : 2 * capacity_;
  Slot* slots = new (std::nothrow) Slot[capacity];
  if (slots == nullptr) return false;
  Slot* old = slots_;
  const std::size_t old_capacity = capacity_;
  slots_ = slots;
  capacity_ = capacity;
  used_ = 0;
  for (std::size_t i = 0; i < old_capacity; ++i) {
    if (old[i].node != nullptr) Insert(old[i]);
  }
  delete[] old;
  return true;
}

void KeywordBuild::Insert(const Slot& slot) {
  std::size_t i = slot.hash & (capacity_ - 1);
  while (slots_[i].node != nullptr) i = (i + 1) & (capacity_ - 1);
  slots_[i] = slot;
  ++used_;
}

void KeywordBuild::Finish() {
  for (std::size_t i = 0; i < capacity_; ++i) {
    const Slot& slot = slots_[i];
    if (slot.node == nullptr || slot.added == 0) continue;
    const int uses = slot.fresh ? slot.added : slot.node->UseCount + slot.added;
    slot.node->UseCount = static_cast<std::uint8_t>(std::min<int>(kMaxUseCount, uses));
  }

  // One merge of the sorted new nodes with the list.
  KeywordNode* fresh = SortChain(fresh_nodes_);
  fresh_nodes_ = nullptr;
  if (fresh != nullptr) {
    KeywordNode* old = dict_.Head;
    KeywordNode* prev = nullptr;
    dict_.Head = nullptr;
    while (fresh != nullptr) {
      KeywordNode* take;
      if (old != nullptr && CompareNoCase(old->Text(), fresh->Text()) < 0) {
        take = old;
        old = old->Next;
      } else {
        take = fresh;
        fresh = fresh->Next;
      }
      take->Prev = prev;
      (prev != nullptr ? prev->Next : dict_.Head) = take;
      prev = take;
    }
    // The rest of the old list is linked already.
    prev->Next = old;
    if (old != nullptr) {
      old->Prev = prev;
    } else {
      dict_.Tail = prev;
    }

    for (KeywordNode*& first : dict_.LetterIndex) first = nullptr;
    for (KeywordNode* n = dict_.Head; n != nullptr; n = n->Next) {
      const int letter = LetterSlot(n->Text());
      if (letter >= 0 && dict_.LetterIndex[letter] == nullptr) dict_.LetterIndex[letter] = n;
    }
  }
  Release();
}

void KeywordBuild::Abandon() {
  while (fresh_nodes_ != nullptr) {
    KeywordNode* next = fresh_nodes_->Next;
    ReleaseNode(dict_, fresh_nodes_);
    fresh_nodes_ = next;
  }
  Release();
}

void KeywordBuild::Release() {
  delete[] slots_;
  slots_ = nullptr;
  capacity_ = 0;
  used_ = 0;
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
    ReleaseNode(dict, node);
    node = next;
  }
  ResetKeywordDictionary(dict);
}

}  // namespace qlz

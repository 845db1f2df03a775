#include "entries/keyword_dictionary.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <type_traits>

#include "text/text_ops.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// The words of node storage a text takes: 1 to 3 for the 1 to 20 characters of a keyword.
std::size_t TextWords(std::size_t length) {
  return std::clamp<std::size_t>((length + 7) / 8, 1, 3);
}

// Room for a node with a text of that many words: a released one of that size, or the
// next bytes of the newest block, or a new block; null without memory.
void* NodeRoom(KeywordDictionary& dict, std::size_t words) {
  KeywordNode*& released = dict.released[words - 1];
  if (released != nullptr) {
    KeywordNode* node = released;
    released = node->Next;
    return node;
  }
  const std::size_t bytes = sizeof(KeywordNode) + 8 * words;
  if (dict.room_left < bytes) {
    constexpr std::size_t kHeader =
        alignof(KeywordNode) > sizeof(void*) ? alignof(KeywordNode) : sizeof(void*);
    const std::size_t size = std::max(dict.block_bytes, kHeader + bytes);
    void* block = dict.allocate(size);
    if (block == nullptr) return nullptr;
    std::memcpy(block, &dict.blocks, sizeof dict.blocks);
    dict.blocks = block;
    dict.room = static_cast<unsigned char*>(block) + kHeader;
    dict.room_left = size - kHeader;
  }
  void* at = dict.room;
  dict.room += bytes;
  dict.room_left -= bytes;
  return at;
}

// A new node holding text (at most 20 characters), used once; null without memory.
KeywordNode* MakeNode(KeywordDictionary& dict, std::string_view text) {
  void* room = NodeRoom(dict, TextWords(text.size()));
  if (room == nullptr) return nullptr;
  auto* node = new (room) KeywordNode{};
  node->UseCount = 1;
  node->Length = static_cast<std::uint8_t>(text.size());
  std::memcpy(reinterpret_cast<char*>(node + 1), text.data(), text.size());
  return node;
}

// The node's room goes to the released nodes of its size.
void ReleaseNode(KeywordDictionary& dict, KeywordNode* node) {
  KeywordNode*& released = dict.released[TextWords(node->Length) - 1];
  node->Next = released;
  released = node;
}

// Word-at-a-time helpers for the bulk build. Bytes are read little-endian: byte i of a
// text is bits 8i..8i+7 of its word.
static_assert(std::endian::native == std::endian::little);
static_assert(std::is_trivially_destructible_v<KeywordNode>);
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

// A list's bytes, zero-padded so that the words of any keyword can be read whole.
constexpr std::size_t kPaddedList = 64 + 3 * sizeof(std::uint64_t);

// A mask of the n lowest bytes of a word.
constexpr std::uint64_t LowBytes(std::size_t n) {
  return n >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * n)) - 1;
}

// For a keyword of n characters (up to 20), the masks of its bytes in its three words:
// looked up, since branching on the length costs more than the text is long.
struct KeyMasks {
  std::uint64_t of[kKeywordCapacity + 1][3];
  constexpr std::uint64_t* operator[](std::size_t n) { return of[n]; }
  constexpr const std::uint64_t* operator[](std::size_t n) const { return of[n]; }
};
constexpr KeyMasks MakeKeyMasks() {
  KeyMasks masks{};
  for (std::size_t n = 0; n <= kKeywordCapacity; ++n) {
    for (std::size_t k = 0; k < 3; ++k) masks[n][k] = LowBytes(n > 8 * k ? n - 8 * k : 0);
  }
  return masks;
}
constexpr KeyMasks kKeyMasks = MakeKeyMasks();

#if !defined(__SSE2__)
// The high bits of the eight bytes of w packed into its eight low bits, byte i's at bit i.
std::uint64_t PackHighBits(std::uint64_t w) {
  return (((w & kHighBits) >> 7) * 0x0102040810204080u) >> 56;
}
#endif

// Sixteen bytes at once, and the constants they are compared with.
using Bytes16 = std::uint8_t __attribute__((vector_size(16)));
constexpr Bytes16 Splat16(std::uint8_t c) {
  return Bytes16{c, c, c, c, c, c, c, c, c, c, c, c, c, c, c, c};
}
constexpr Bytes16 kComma16 = Splat16(static_cast<std::uint8_t>(kKeywordSeparator[0]));
constexpr Bytes16 kFF16 = Splat16(static_cast<std::uint8_t>(kKeywordSeparator[1]));
constexpr Bytes16 kA16 = Splat16('A');
constexpr Bytes16 kZ16 = Splat16('Z');
constexpr Bytes16 kCaseBit16 = Splat16(0x20);

// The separator bytes of v as bits, byte i's at bit i: one instruction where there is one
// for the high bits of sixteen bytes.
std::uint64_t SeparatorBits(Bytes16 v) {
  const auto separator = (v == kComma16) | (v == kFF16);
#if defined(__SSE2__)
  return static_cast<std::uint16_t>(_mm_movemask_epi8(reinterpret_cast<const __m128i&>(separator)));
#else
  std::uint64_t halves[2];
  std::memcpy(halves, &separator, sizeof halves);
  return PackHighBits(halves[0]) | PackHighBits(halves[1]) << 8;
#endif
}

// v folded as FoldCase folds.
Bytes16 Folded(Bytes16 v) {
  const auto upper = (v >= kA16) & (v <= kZ16);
  return v | (reinterpret_cast<const Bytes16&>(upper) & kCaseBit16);
}

// The bytes of a stored list's image: its length byte and the room for its characters.
constexpr std::size_t kStoredImage = 63;

std::uint32_t KeyHash(const std::uint64_t (&words)[3]) {
  std::uint64_t h = words[0] * 0x9E3779B97F4A7C15u;
  h ^= words[1] * 0xC2B2AE3D27D4EB4Fu;
  h ^= words[2] * 0x165667B19E3779F9u;
  h ^= h >> 29;
  h *= 0xBF58476D1CE4E5B9u;
  return static_cast<std::uint32_t>(h >> 32);
}

// The third word of a key: four characters, then the length in the top byte; an entry
// keeps its counts in the bytes between.
constexpr int kLengthShift = 56;
constexpr int kAddedShift = 48;
constexpr std::uint64_t kAddedOne = std::uint64_t{1} << kAddedShift;
constexpr std::uint64_t kFreshBit = std::uint64_t{1} << 40;
constexpr std::uint64_t kKeyOfThirdWord = 0xFF000000FFFFFFFFu;
static_assert(kKeywordCapacity <= 20, "the third word holds four characters");

unsigned Added(const std::uint64_t (&words)[3]) {
  return static_cast<unsigned>(words[2] >> kAddedShift) & 0xFFu;
}

// Index entries: the entry's number + 1 in the low bits, the hash's high bits above.
constexpr int kEntryBits = 17;
constexpr std::uint32_t kEntryMask = (std::uint32_t{1} << kEntryBits) - 1;
// More keywords than a catalog of 2500 lists of 60 characters can hold.
constexpr std::size_t kMaxEntries = kEntryMask - 1;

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
  if (index_capacity_ == 0 && !Seed()) return false;

  // The list folded and zero-padded, so that the three words of any keyword can be read
  // whole; folding leaves the separators as they are. One bit per byte marks the
  // separators, sixteen bytes looked at in one step; the end of the list counts as one.
  // Six sixteen-byte zero stores (a memset of this size becomes a slow string store).
  Bytes16 chunks[6];
  static_assert(sizeof chunks >= kPaddedList);
  const Bytes16 zero{};
  chunks[0] = zero, chunks[1] = zero, chunks[2] = zero;
  chunks[3] = zero, chunks[4] = zero, chunks[5] = zero;
  auto* folded = reinterpret_cast<std::uint8_t*>(chunks);
  std::memcpy(folded, list.data(), list.size());
  const std::uint64_t in_list = (std::uint64_t{1} << list.size()) - 1;
  std::uint64_t separators = ~in_list & (in_list + 1);
  for (std::size_t c = 0; c * sizeof(Bytes16) < list.size(); ++c) {
    const Bytes16 v = chunks[c];
    separators |= SeparatorBits(v) << (c * sizeof(Bytes16));
    chunks[c] = Folded(v);
  }
  return CountKeywords(folded, reinterpret_cast<const std::uint8_t*>(list.data()), in_list,
                       separators);
}

bool KeywordBuild::AddStoredList(const std::uint8_t* image, std::size_t readable) {
  const std::size_t length = std::min<std::size_t>(image[0], kKeywordListCapacity);
  if (length == 0) return true;
  if (readable < kStoredImage) {
    return AddList(std::string_view(reinterpret_cast<const char*>(image + 1), length));
  }
  if (index_capacity_ == 0 && !Seed()) return false;
  // As AddList, the characters at their places in the image (from 1, after the length
  // byte), read in four sixteen-byte steps straight from it, the last overlapping the third
  // so as to end with the image.
  Bytes16 chunks[6];
  static_assert(sizeof chunks >= kPaddedList + 1);
  constexpr std::size_t kSteps[] = {0, 16, 32, kStoredImage - 16};
  const Bytes16 zero{};
  chunks[4] = zero, chunks[5] = zero;
  auto* folded = reinterpret_cast<std::uint8_t*>(chunks);
  const std::uint64_t in_list = ((std::uint64_t{1} << length) - 1) << 1;
  std::uint64_t separators = std::uint64_t{1} << (length + 1);
  for (const std::size_t at : kSteps) {
    Bytes16 v;
    std::memcpy(&v, image + at, sizeof v);
    separators |= SeparatorBits(v) << at;
    v = Folded(v);
    std::memcpy(folded + at, &v, sizeof v);
  }
  return CountKeywords(folded, image, in_list, separators);
}

// The keywords of a folded list, by the bits of the list's characters (in_list) and of
// the separators after them; text holds the list as it came, at the same places.
bool KeywordBuild::CountKeywords(const std::uint8_t* folded, const std::uint8_t* text,
                                 std::uint64_t in_list, std::uint64_t separators) {
  // A keyword starts at a character after a separator (or at the start), and ends at the
  // separator after its last character: the empty pieces between separators give none.
  const std::uint64_t characters = ~separators & in_list;
  std::uint64_t starts = characters & ~(characters << 1);
  std::uint64_t ends = separators & (characters << 1);

  bool recorded = true;
  while (starts != 0) {
    const auto start = static_cast<std::size_t>(std::countr_zero(starts));
    const auto end = static_cast<std::size_t>(std::countr_zero(ends));
    starts &= starts - 1;
    ends &= ends - 1;
    const std::size_t n = std::min<std::size_t>(end - start, kKeywordCapacity);
    Key key;
    for (std::size_t k = 0; k < 3; ++k) {
      key.words[k] = LoadWord(folded + start + 8 * k) & kKeyMasks[n][k];
    }
    key.words[2] |= std::uint64_t{n} << kLengthShift;
    const std::uint32_t hash = KeyHash(key.words);
    if (!CountKnown(key, hash) &&
        !AddNew(key, hash, std::string_view(reinterpret_cast<const char*>(text + start), n))) {
      recorded = false;
    }
  }
  return recorded;
}

// One use more of a keyword the table holds; false when it holds none of that text.
inline bool KeywordBuild::CountKnown(const Key& key, std::uint32_t hash) {
  const std::uint32_t tag = hash & ~kEntryMask;
  for (std::size_t i = hash & (index_capacity_ - 1); index_[i] != 0;
       i = (i + 1) & (index_capacity_ - 1)) {
    if ((index_[i] & ~kEntryMask) != tag) continue;
    Entry& entry = entries_[(index_[i] & kEntryMask) - 1];
    // One test of the whole key.
    if (((entry.words[0] ^ key.words[0]) | (entry.words[1] ^ key.words[1]) |
         ((entry.words[2] & kKeyOfThirdWord) ^ key.words[2])) != 0) {
      continue;
    }
    if (Added(entry.words) < kMaxUseCount) entry.words[2] += kAddedOne;
    return true;
  }
  return false;
}

// A keyword seen for the first time: a new node, used once.
bool KeywordBuild::AddNew(const Key& key, std::uint32_t hash, std::string_view text) {
  if (!MakeRoom()) return false;
  KeywordNode* node = MakeNode(dict_, text);
  if (node == nullptr) return false;
  entries_[entry_count_] =
      Entry{{key.words[0], key.words[1], key.words[2] | kAddedOne | kFreshBit}, node};
  Index(entry_count_++, hash);
  ++fresh_;
  return true;
}

// The table is made at the first list and holds the dictionary's nodes as well, so that a
// merge counts the keywords the catalog already has.
bool KeywordBuild::Seed() {
  if (!MakeRoom()) return false;
  for (KeywordNode* n = dict_.Head; n != nullptr; n = n->Next) {
    if (!MakeRoom()) {
      Release();
      return false;
    }
    std::uint8_t padded[kPaddedList] = {};
    const std::string_view text = n->Text().substr(0, kKeywordCapacity);
    std::memcpy(padded, text.data(), text.size());
    Key key;
    for (std::size_t k = 0; k < 3; ++k) key.words[k] = FoldWord(LoadWord(padded + 8 * k));
    key.words[2] |= std::uint64_t{text.size()} << kLengthShift;
    entries_[entry_count_] = Entry{{key.words[0], key.words[1], key.words[2]}, n};
    Index(entry_count_++, KeyHash(key.words));
  }
  return true;
}

// Room for one entry more: the entries and the index (kept at most half full) grown when
// they are full. False without memory; the table is as it was then.
bool KeywordBuild::MakeRoom() {
  if (entry_count_ == entry_capacity_) {
    if (entry_count_ >= kMaxEntries) return false;
    const std::size_t capacity = entry_capacity_ == 0 ? 256 : 2 * entry_capacity_;
    auto* entries = new (std::nothrow) Entry[capacity];
    if (entries == nullptr) return false;
    if (entry_count_ > 0) std::memcpy(entries, entries_, entry_count_ * sizeof(Entry));
    delete[] entries_;
    entries_ = entries;
    entry_capacity_ = capacity;
  }
  if (2 * (entry_count_ + 1) > index_capacity_) {
    const std::size_t capacity = index_capacity_ == 0 ? 512 : 2 * index_capacity_;
    auto* index = new (std::nothrow) std::uint32_t[capacity]();
    if (index == nullptr) return false;
    delete[] index_;
    index_ = index;
    index_capacity_ = capacity;
    for (std::size_t e = 0; e < entry_count_; ++e) {
      const Entry& entry = entries_[e];
      const Key key{{entry.words[0], entry.words[1], entry.words[2] & kKeyOfThirdWord}};
      Index(e, KeyHash(key.words));
    }
  }
  return true;
}

void KeywordBuild::Index(std::size_t entry, std::uint32_t hash) {
  std::size_t i = hash & (index_capacity_ - 1);
  while (index_[i] != 0) i = (i + 1) & (index_capacity_ - 1);
  index_[i] = (hash & ~kEntryMask) | static_cast<std::uint32_t>(entry + 1);
}

void KeywordBuild::Finish() {
  for (std::size_t e = 0; e < entry_count_; ++e) {
    const Entry& entry = entries_[e];
    const unsigned added = Added(entry.words);
    if (added == 0) continue;
    const unsigned uses = (entry.words[2] & kFreshBit) != 0 ? added : entry.node->UseCount + added;
    entry.node->UseCount = static_cast<std::uint8_t>(std::min<unsigned>(kMaxUseCount, uses));
  }

  if (fresh_ > 0) {
    // Every node of the table (the dictionary's and the new) sorted by its folded text,
    // read as big-endian numbers: byte by byte, a shorter text first where one is the
    // start of the other, as CompareNoCase orders them. The whole list is then linked anew
    // in that order.
    for (std::size_t e = 0; e < entry_count_; ++e) {
      std::uint64_t(&w)[3] = entries_[e].words;
      w[0] = __builtin_bswap64(w[0]);
      w[1] = __builtin_bswap64(w[1]);
      w[2] = __builtin_bswap64(w[2] & kKeyOfThirdWord);
    }
    std::sort(entries_, entries_ + entry_count_, [](const Entry& a, const Entry& b) {
      for (std::size_t k = 0; k < 3; ++k) {
        if (a.words[k] != b.words[k]) return a.words[k] < b.words[k];
      }
      return false;
    });
    for (KeywordNode*& first : dict_.LetterIndex) first = nullptr;
    KeywordNode* prev = nullptr;
    for (std::size_t e = 0; e < entry_count_; ++e) {
      KeywordNode* node = entries_[e].node;
      node->Prev = prev;
      (prev != nullptr ? prev->Next : dict_.Head) = node;
      prev = node;
      const int letter = LetterSlot(node->Text());
      if (letter >= 0 && dict_.LetterIndex[letter] == nullptr) dict_.LetterIndex[letter] = node;
    }
    if (prev != nullptr) prev->Next = nullptr;
    dict_.Tail = prev;
  }
  Release();
}

void KeywordBuild::Abandon() {
  for (std::size_t e = 0; e < entry_count_; ++e) {
    if ((entries_[e].words[2] & kFreshBit) != 0) ReleaseNode(dict_, entries_[e].node);
  }
  Release();
}

void KeywordBuild::Release() {
  delete[] index_;
  index_ = nullptr;
  index_capacity_ = 0;
  delete[] entries_;
  entries_ = nullptr;
  entry_count_ = 0;
  entry_capacity_ = 0;
  fresh_ = 0;
}

void FreeKeywordDictionary(KeywordDictionary& dict) {
  // Nodes need no destruction: their blocks go back whole.
  while (dict.blocks != nullptr) {
    void* block = dict.blocks;
    std::memcpy(&dict.blocks, block, sizeof dict.blocks);
    dict.release(block);
  }
  dict.room = nullptr;
  dict.room_left = 0;
  for (KeywordNode*& released : dict.released) released = nullptr;
  dict.Head = nullptr;
  dict.Tail = nullptr;
  for (KeywordNode*& first : dict.LetterIndex) first = nullptr;
}

}  // namespace qlz

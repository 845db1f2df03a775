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

// A node has room for its own text, rounded up to whole words, which follows the node in
// memory.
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

// Nodes are carved out of blocks of this many bytes, so that a load of thousands of
// keywords takes a few dozen allocations.
constexpr std::size_t kKeywordBlockBytes = 16 * 1024 - 64;

struct KeywordDictionary {
  KeywordNode* Head = nullptr;
  KeywordNode* Tail = nullptr;
  KeywordNode* LetterIndex[26] = {};  // first node beginning with A..Z in either case
  // Where the blocks come from (tests substitute a source that runs out, and blocks that
  // hold one node each).
  KeywordAllocFn allocate = &DefaultKeywordAlloc;
  KeywordReleaseFn release = &DefaultKeywordRelease;
  std::size_t block_bytes = kKeywordBlockBytes;
  // The storage: the blocks, chained through their first word; the room left in the
  // newest; and the released nodes by the number of words their text takes (1 to 3), which
  // new nodes of that size take first. It all goes back at FreeKeywordDictionary.
  void* blocks = nullptr;
  unsigned char* room = nullptr;
  std::size_t room_left = 0;
  KeywordNode* released[3] = {};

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

// Builds the dictionary from many lists at once (loading, merging) without walking the
// list for every keyword: nodes are made at first sight and found again through a hash of
// their folded text, and are sorted and linked in once, at Finish. The list, its order,
// the use counts (255 saturation included) and the LetterIndex come out as adding every
// list with UpdateKeywords(dict, "", list) gives them. Until Finish the dictionary itself
// is not touched; a build that is abandoned (or destroyed unfinished) releases its new
// nodes and leaves the dictionary as it was.
class KeywordBuild {
 public:
  explicit KeywordBuild(KeywordDictionary& dict) : dict_(dict) {}
  KeywordBuild(const KeywordBuild&) = delete;
  KeywordBuild& operator=(const KeywordBuild&) = delete;
  ~KeywordBuild() { Abandon(); }

  // One use more of every keyword of list (cut to 60 characters, keywords to 20). False
  // when a new node or room in the hash was needed and no memory was left; the other
  // keywords of the list are still counted.
  bool AddList(std::string_view list);
  // The same for a list stored as an image: a length byte, then the characters; readable
  // bytes from image on can be read (the length byte and the characters at least). An
  // image of 63 bytes is read in whole steps.
  bool AddStoredList(const std::uint8_t* image, std::size_t readable);
  // Links the new nodes into the dictionary and applies the counts. Never fails; the
  // build is empty again afterwards.
  void Finish();
  // Releases the new nodes and forgets the counts.
  void Abandon();

 private:
  // A keyword as the table knows it: its first 20 characters folded and zero-padded to
  // three words (the third holds at most four of them), their number in the top byte of
  // the third word.
  struct Key {
    std::uint64_t words[3] = {};
  };
  // A keyword of the build, 32 bytes: its key, and in the unused bytes of the key's third
  // word the uses counted here (up to 255, for both kinds of node) and whether the node
  // was made by this build and is not linked yet.
  struct Entry {
    std::uint64_t words[3];
    KeywordNode* node;
  };
  bool CountKeywords(const std::uint8_t* folded, const std::uint8_t* text, std::uint64_t in_list,
                     std::uint64_t separators);
  bool CountKnown(const Key& key, std::uint32_t hash);
  bool AddNew(const Key& key, std::uint32_t hash, std::string_view text);
  bool Seed();
  bool MakeRoom();
  void Index(std::size_t entry, std::uint32_t hash);
  void Release();

  KeywordDictionary& dict_;
  // The entries in the order they came, found through an open-addressed index of their
  // numbers (0 free, else the number + 1, with the high bits of the hash above it), so
  // that a probe that misses touches four bytes, not a whole entry.
  std::uint32_t* index_ = nullptr;
  std::size_t index_capacity_ = 0;  // a power of two, or 0 before the first list
  Entry* entries_ = nullptr;
  std::size_t entry_count_ = 0;
  std::size_t entry_capacity_ = 0;
  std::size_t fresh_ = 0;  // entries with a node made by this build
};

// Releases every node and the blocks they live in, leaving an empty dictionary. A build
// still open on it is finished or abandoned first.
void FreeKeywordDictionary(KeywordDictionary& dict);

}  // namespace qlz

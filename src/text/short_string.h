// ShortString: a length-prefixed text of code page 437 bytes with a declared capacity
// of at most 255 characters. Positions inside a text count from 1.
//
// The text is kept in storage of its own size: a length byte and up to kInlineCapacity
// characters live inside the 64-byte object itself (every field of an entry, every keyword
// list, every file name part, and any text while it is that short); a text of a larger
// capacity moves to one block of exactly capacity + 1 bytes on the heap when it first
// needs more room.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace qlz {

class ShortString {
 public:
  static constexpr int kMaxCapacity = 255;
  static constexpr int kInlineCapacity = 62;

  ShortString() : ShortString(kMaxCapacity) {}
  explicit ShortString(int capacity) : capacity_(ClampCapacity(capacity)) {
    std::memset(storage_, 0, sizeof storage_);
  }
  // The text is cut to the capacity.
  ShortString(std::string_view text, int capacity = kMaxCapacity) : ShortString(capacity) {
    Assign(text);
  }
  ShortString(const char* text) : ShortString(std::string_view(text)) {}  // NOLINT

  // Copies keep the source's capacity; assignment keeps the target's capacity and cuts the
  // text to it, as assigning to a fixed-size text variable does.
  ShortString(const ShortString& other) : capacity_(other.capacity_) {
    if (other.OnHeap()) {
      std::memset(storage_, 0, sizeof storage_);
      SetHeap(new std::uint8_t[StorageSize()]);
      std::memcpy(HeapBytes(), other.HeapBytes(), StorageSize());
    } else {
      std::memcpy(storage_, other.storage_, sizeof storage_);
    }
  }
  ShortString& operator=(const ShortString& other) {
    if (this != &other) Assign(other.View());
    return *this;
  }
  ShortString& operator=(std::string_view text) {
    Assign(text);
    return *this;
  }
  ShortString& operator=(const char* text) { return *this = std::string_view(text); }
  ~ShortString() {
    if (OnHeap()) delete[] HeapBytes();
  }

  void Assign(std::string_view text) {
    const auto n = std::min<std::size_t>(text.size(), capacity_);
    std::uint8_t* bytes = Room(n);
    // The source may be (part of) this text itself.
    if (n > 0) std::memmove(bytes + 1, text.data(), n);
    bytes[0] = static_cast<std::uint8_t>(n);
  }

  // The text of a stored image: a length byte n, then n characters, the way the inline
  // storage holds them. With readable bytes available from image (at least n + 1), the
  // text is cut to the capacity as Assign cuts it. When 63 bytes can be read and the text
  // fits inline, the image goes into the storage in four sixteen-byte steps instead of a
  // copy of n bytes, the rest of the storage zeroed (as it is in a new text).
  void AssignStored(const std::uint8_t* image, std::size_t readable) {
    const std::uint8_t n = image[0];
    if (readable < sizeof storage_ || n > capacity_ || n > kInlineCapacity || OnHeap()) {
      Assign(std::string_view(reinterpret_cast<const char*>(image + 1), n));
      return;
    }
    using Bytes16 = std::uint8_t __attribute__((vector_size(16)));
    constexpr Bytes16 kPositions = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    // The last step overlaps the third, ending at the last byte of the storage.
    constexpr std::size_t kSteps[] = {0, 16, 32, sizeof storage_ - 16};
    for (const std::size_t at : kSteps) {
      Bytes16 v;
      std::memcpy(&v, image + at, sizeof v);
      const auto keep = kPositions + static_cast<std::uint8_t>(at) <= n;
      v &= reinterpret_cast<const Bytes16&>(keep);
      std::memcpy(storage_ + at, &v, sizeof v);
    }
  }

  // The stored image (the length byte, then the characters) and the number of bytes
  // that can be read from it: 63 inline, else one more than the capacity.
  const std::uint8_t* Stored() const { return Bytes(); }
  std::size_t StoredSize() const { return OnHeap() ? StorageSize() : sizeof storage_; }

  int Length() const { return Bytes()[0]; }
  int Capacity() const { return capacity_; }
  bool Empty() const { return Bytes()[0] == 0; }

  // 1-based character access; the caller keeps 1 <= i <= Length() (or Capacity() for At).
  std::uint8_t operator[](int i) const { return Bytes()[static_cast<std::size_t>(i)]; }
  std::uint8_t& At(int i) { return Room(static_cast<std::size_t>(i))[static_cast<std::size_t>(i)]; }

  // Sets the length byte; characters past the old length are whatever the buffer holds.
  void SetLength(int n) {
    const int length = std::clamp<int>(n, 0, capacity_);
    Room(static_cast<std::size_t>(length))[0] = static_cast<std::uint8_t>(length);
  }

  // Appends what fits within the capacity; returns false when something was cut.
  bool Append(std::string_view text) {
    const int length = Length();
    const int n = std::min(capacity_ - length, static_cast<int>(text.size()));
    if (n > 0) {
      // Through a view taken before the storage may move: text may be part of this text.
      if (!OnHeap() && length + n > kInlineCapacity) {
        const std::string copy(text.substr(0, static_cast<std::size_t>(n)));
        std::uint8_t* bytes = Room(static_cast<std::size_t>(length + n));
        std::memcpy(bytes + 1 + length, copy.data(), copy.size());
      } else {
        std::uint8_t* bytes = Room(static_cast<std::size_t>(length + n));
        std::memmove(bytes + 1 + length, text.data(), static_cast<std::size_t>(n));
      }
    }
    Bytes()[0] = static_cast<std::uint8_t>(length + std::max(n, 0));
    return n == static_cast<int>(text.size());
  }
  bool Append(char c) { return Append(std::string_view(&c, 1)); }

  // Pointer to character 1.
  const char* Data() const { return reinterpret_cast<const char*>(Bytes() + 1); }
  // Writes through it stay within the first Length() characters.
  char* Data() { return reinterpret_cast<char*>(Bytes() + 1); }
  std::string_view View() const {
    const std::uint8_t* bytes = Bytes();
    return {reinterpret_cast<const char*>(bytes + 1), bytes[0]};
  }
  operator std::string_view() const { return View(); }  // NOLINT
  std::string Str() const { return std::string(View()); }

  friend bool operator==(const ShortString& a, const ShortString& b) {
    return a.View() == b.View();
  }
  friend bool operator==(const ShortString& a, std::string_view b) { return a.View() == b; }
  // Literals would otherwise convert both ways.
  friend bool operator==(const ShortString& a, const char* b) {
    return a.View() == std::string_view(b);
  }

 private:
  static std::uint8_t ClampCapacity(int capacity) {
    return static_cast<std::uint8_t>(std::clamp(capacity, 0, kMaxCapacity));
  }
  // The first byte of the storage is the length of an inline text, or kOnHeap: one load
  // tells where the text is and, inline, how long it is.
  static constexpr std::uint8_t kOnHeap = 0xFF;
  bool OnHeap() const { return storage_[0] == kOnHeap; }
  std::size_t StorageSize() const { return std::size_t{capacity_} + 1; }

  // A heap block's address is kept in the inline storage, at its first pointer-aligned
  // byte after the mark: leak checkers find pointers only there. (Copies make their own
  // block, so the address never moves with the object.)
  std::size_t PointerOffset() const {
    const auto misalignment =
        reinterpret_cast<std::uintptr_t>(storage_ + 1) % alignof(std::uint8_t*);
    return 1 + (misalignment == 0 ? 0 : alignof(std::uint8_t*) - misalignment);
  }
  std::uint8_t* HeapBytes() const {
    std::uint8_t* block;
    std::memcpy(&block, storage_ + PointerOffset(), sizeof block);
    return block;
  }
  void SetHeap(std::uint8_t* block) {
    std::memcpy(storage_ + PointerOffset(), &block, sizeof block);
    storage_[0] = kOnHeap;
  }
  // The length byte, followed by the characters.
  const std::uint8_t* Bytes() const { return OnHeap() ? HeapBytes() : storage_; }
  std::uint8_t* Bytes() { return OnHeap() ? HeapBytes() : storage_; }
  // The bytes, with room for characters up to position n (n <= capacity): the text moves
  // to its heap block, keeping every byte, when the inline storage is too small.
  std::uint8_t* Room(std::size_t n) {
    if (OnHeap() || n <= kInlineCapacity) return Bytes();
    auto* block = new std::uint8_t[StorageSize()]();
    std::memcpy(block, storage_, kInlineCapacity + 1);
    SetHeap(block);
    return block;
  }

  std::uint8_t capacity_;
  std::uint8_t storage_[kInlineCapacity + 1];
};

static_assert(sizeof(ShortString) == 64);
static_assert(1 + 2 * sizeof(void*) <= ShortString::kInlineCapacity + 1);
static_assert(ShortString::kInlineCapacity < 0xFF);

}  // namespace qlz

// ShortString: a length-prefixed text of code page 437 bytes with a declared capacity
// of at most 255 characters. Positions inside a text count from 1.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace qlz {

class ShortString {
 public:
  static constexpr int kMaxCapacity = 255;

  ShortString() = default;
  explicit ShortString(int capacity) : capacity_(ClampCapacity(capacity)) {}
  // The text is cut to the capacity.
  ShortString(std::string_view text, int capacity = kMaxCapacity)
      : capacity_(ClampCapacity(capacity)) {
    Assign(text);
  }
  ShortString(const char* text) : ShortString(std::string_view(text)) {}  // NOLINT

  // Copies keep the source's capacity; assignment keeps the target's capacity and cuts the
  // text to it, as assigning to a fixed-size text variable does.
  ShortString(const ShortString&) = default;
  ShortString& operator=(const ShortString& other) {
    if (this != &other) Assign(other.View());
    return *this;
  }
  ShortString& operator=(std::string_view text) {
    Assign(text);
    return *this;
  }
  ShortString& operator=(const char* text) { return *this = std::string_view(text); }

  void Assign(std::string_view text) {
    const auto n = std::min<std::size_t>(text.size(), static_cast<std::size_t>(capacity_));
    // The source may be (part of) this text itself.
    if (n > 0) std::memmove(bytes_.data() + 1, text.data(), n);
    bytes_[0] = static_cast<std::uint8_t>(n);
  }

  int Length() const { return bytes_[0]; }
  int Capacity() const { return capacity_; }
  bool Empty() const { return bytes_[0] == 0; }

  // 1-based character access; the caller keeps 1 <= i <= Length() (or Capacity() for At).
  std::uint8_t operator[](int i) const { return bytes_[static_cast<std::size_t>(i)]; }
  std::uint8_t& At(int i) { return bytes_[static_cast<std::size_t>(i)]; }

  // Sets the length byte; characters past the old length are whatever the buffer holds.
  void SetLength(int n) { bytes_[0] = static_cast<std::uint8_t>(std::clamp(n, 0, capacity_)); }

  // Appends what fits within the capacity; returns false when something was cut.
  bool Append(std::string_view text) {
    const int room = capacity_ - Length();
    const int n = std::min(room, static_cast<int>(text.size()));
    std::copy_n(text.begin(), n, bytes_.begin() + 1 + Length());
    bytes_[0] = static_cast<std::uint8_t>(Length() + n);
    return n == static_cast<int>(text.size());
  }
  bool Append(char c) { return Append(std::string_view(&c, 1)); }

  // Pointer to character 1.
  const char* Data() const { return reinterpret_cast<const char*>(bytes_.data() + 1); }
  char* Data() { return reinterpret_cast<char*>(bytes_.data() + 1); }
  std::string_view View() const { return {Data(), static_cast<std::size_t>(Length())}; }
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
  static int ClampCapacity(int capacity) { return std::clamp(capacity, 0, kMaxCapacity); }

  int capacity_ = kMaxCapacity;
  std::array<std::uint8_t, 256> bytes_{};
};

}  // namespace qlz

#include "text/short_string.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace qlz {
namespace {

// Capacities on both sides of what the object holds inline, up to the largest.
constexpr int kCapacities[] = {0, 1, 8, 60, 61, 62, 63, 79, 254, 255};

TEST(ShortString, EveryCapacityHoldsExactlyItsCapacity) {
  const std::string long_text(300, 'x');
  for (int capacity : kCapacities) {
    SCOPED_TRACE(capacity);
    ShortString s(capacity);
    EXPECT_EQ(s.Capacity(), capacity);
    EXPECT_TRUE(s.Empty());
    s = long_text;
    EXPECT_EQ(s.Length(), capacity);
    // Filling every position up to the capacity through At, then growing the length
    // over them, reads back what was written.
    for (int i = 1; i <= capacity; ++i) s.At(i) = static_cast<std::uint8_t>('a' + i % 26);
    s.SetLength(0);
    s.SetLength(capacity + 5);  // clamped
    ASSERT_EQ(s.Length(), capacity);
    for (int i = 1; i <= capacity; ++i) ASSERT_EQ(s[i], 'a' + i % 26) << i;
    // Appending stops at the capacity and says so.
    ShortString t("ab", capacity);
    EXPECT_EQ(t.Append(std::string(static_cast<std::size_t>(capacity), 'c')), capacity == 0);
    EXPECT_EQ(t.Length(), capacity);
  }
}

TEST(ShortString, CopiesAreIndependentAndAssignmentKeepsTheTargetCapacity) {
  for (int capacity : kCapacities) {
    SCOPED_TRACE(capacity);
    const std::string text = std::string(static_cast<std::size_t>(capacity), 'q');
    ShortString original(text, capacity);
    ShortString copy(original);
    EXPECT_EQ(copy.Capacity(), capacity);
    EXPECT_EQ(copy, text);
    if (capacity > 0) {
      copy.At(1) = 'Z';
      EXPECT_EQ(original[1], 'q');
    }
    // Assignment cuts to the target whichever storage either side has.
    ShortString small(5);
    small = original;
    EXPECT_EQ(small.View(), text.substr(0, 5));
    ShortString large(255);
    large = original;
    EXPECT_EQ(large.Capacity(), 255);
    EXPECT_EQ(large, text);
    // Self-assignment and assignment from a piece of the text itself.
    const ShortString& alias = original;
    original = alias;
    EXPECT_EQ(original, text);
    ShortString mixed("0123456789", 255);
    ShortString piece("0123456789", capacity);
    mixed = mixed.View().substr(3);
    piece = piece.View().substr(piece.Empty() ? 0 : 1);
    EXPECT_EQ(mixed, "3456789");
    EXPECT_EQ(
        piece.View(),
        std::string("123456789").substr(0, static_cast<std::size_t>(std::max(capacity - 1, 0))));
  }
}

// A text of a large capacity grows past what the object holds inline: by appending (its
// own characters too), by writing positions and setting the length, and by assignment;
// copies taken on the way stay as they were.
TEST(ShortString, GrowingPastTheInlinePartKeepsEveryCharacter) {
  ShortString grown;
  std::string expected;
  std::vector<std::pair<ShortString, std::string>> copies;
  for (int i = 0; i < 300; ++i) {
    const char c = static_cast<char>('a' + i % 26);
    EXPECT_EQ(grown.Append(c), i < 255);
    if (i < 255) expected += c;
    if (i % 20 == 0) copies.emplace_back(grown, expected);
    ASSERT_EQ(grown.View(), expected) << i;
  }
  for (const auto& [copy, text] : copies) EXPECT_EQ(copy.View(), text);

  // Its own 55 characters appended: the text moves to the heap on the way.
  const std::string half = "0123456789" + std::string(45, '-');
  ShortString doubled(half);
  EXPECT_TRUE(doubled.Append(doubled.View()));
  EXPECT_EQ(doubled.View(), half + half);

  ShortString padded("ab", 100);
  for (int i = 3; i <= 100; ++i) padded.At(i) = '.';
  padded.SetLength(100);
  EXPECT_EQ(padded.View(), "ab" + std::string(98, '.'));
  padded.SetLength(2);
  padded.SetLength(70);  // the characters written before come back
  EXPECT_EQ(padded.View(), "ab" + std::string(68, '.'));

  ShortString assigned(200);
  assigned = std::string(150, 'z');
  assigned = assigned.View().substr(100);
  EXPECT_EQ(assigned.View(), std::string(50, 'z'));
}

// A stored image (length byte, characters) gives what assigning its text gives, whatever
// the capacity, the text held before and the bytes readable after the image; a new text
// keeps zeros after its characters either way.
TEST(ShortString, AssigningAStoredImageAssignsItsText) {
  for (int capacity : kCapacities) {
    for (const int length : {0, 1, 15, 16, 47, 60, 62, 63, 200, 255}) {
      const auto n = static_cast<std::uint8_t>(length);
      for (const std::size_t after : {std::size_t{0}, std::size_t{100}}) {
        SCOPED_TRACE(::testing::Message() << capacity << " " << length << " +" << after);
        std::uint8_t image[1 + 255 + 100];
        std::fill(std::begin(image), std::end(image), 0xEE);
        image[0] = n;
        for (std::size_t i = 1; i <= n; ++i) image[i] = static_cast<std::uint8_t>('a' + i % 26);
        const std::string_view text(reinterpret_cast<const char*>(image + 1), n);
        for (const bool fresh : {true, false}) {
          ShortString stored(capacity);
          ShortString assigned(capacity);
          if (!fresh) stored = assigned = std::string(300, 'Q');
          stored.AssignStored(image, 1u + n + after);
          assigned.Assign(text);
          ASSERT_EQ(stored.View(), assigned.View());
          if (fresh) {
            // Up to the capacity of the storage the text is in.
            const int room = stored.Length() > ShortString::kInlineCapacity
                                 ? capacity
                                 : std::min(capacity, ShortString::kInlineCapacity);
            for (int i = stored.Length() + 1; i <= room; ++i) ASSERT_EQ(stored[i], 0) << i;
          }
        }
      }
    }
  }
}

TEST(ShortString, DefaultIsTheLargestCapacity) {
  ShortString s;
  EXPECT_EQ(s.Capacity(), 255);
  s = std::string(255, 'y');
  EXPECT_EQ(s.Length(), 255);
  EXPECT_EQ(ShortString(std::string(400, 'y')).Length(), 255);
}

}  // namespace
}  // namespace qlz

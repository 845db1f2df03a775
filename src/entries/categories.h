// The fixed two-level category table. A Category word is group * 256 + subcategory;
// 0 means no category.
#pragma once

#include <cstdint>
#include <string_view>

#include "text/short_string.h"

namespace qlz {

constexpr int kCategoryGroupCount = 4;
constexpr int kMaxSubcategories = 18;
constexpr int kCategoryNameCapacity = 21;

struct CategoryGroup {
  std::string_view Name;
  std::uint8_t Count;
  std::string_view Subcategories[kMaxSubcategories];  // 1..Count at index 0..Count-1
};

// Groups 1 to 4 at index 0 to 3.
extern const CategoryGroup CategoryTable[kCategoryGroupCount];

constexpr std::uint16_t MakeCategory(int group, int subcategory) {
  return static_cast<std::uint16_t>(group * 256 + subcategory);
}
constexpr int CategoryGroupOf(std::uint16_t category) {
  return category >> 8;
}
constexpr int SubcategoryOf(std::uint16_t category) {
  return category & 0xFF;
}

// True when the word names a listed subcategory (0 is not one).
bool IsListedCategory(std::uint16_t category);
// Group name, ":  ", subcategory name; empty for 0 and for words naming nothing listed.
ShortString CategoryLabel(std::uint16_t category);

}  // namespace qlz

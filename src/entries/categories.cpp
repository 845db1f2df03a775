/*
 * Holds the two-level category table and turns a category word into display text. CategoryLabel
 * asks IsListedCategory first, since only a listed word gives indexes that are valid in the table.
 * The table is constant, so lookups share no changing state.
 */
#include "entries/categories.h"

namespace qlz {

// A name's position is its number in the category word, so inserting or reordering names changes
// what existing words mean. Each count must match its names; slots past it are empty.
const CategoryGroup CategoryTable[kCategoryGroupCount] = {
    {"Applications",
     18,
     {"Career Planning", "Computer-Aided Design", "Databases", "Desktop Publishing",
      "Desktop Tools", "Drawing Programs", "Finance", "Genealogy", "Graphics", "Health Management",
      "Home Use", "Mailing Programs", "Programming Tools", "Religion", "Spreadsheets",
      "Telecommunication", "Word Processing", "Miscellaneous"}},
    {"Education",
     16,
     {"Arts/Humanities", "Children/Pre-school", "Computer Science", "English", "Foreign Language",
      "Geography", "History", "Mathematics", "Music", "Reading", "Science", "Social Studies",
      "Spelling", "Teaching Tools", "Tutorials", "Miscellaneous"}},
    {"Entertainment",
     14,
     {"Adventure Games", "Arcade Games", "Board & Dice Games", "Card Games", "Graphics/Animation",
      "Joke/Trick/Novelty", "Logic Games", "Music/Sound", "Simulators", "Sports Games",
      "Strategy Games", "War Games", "Word Games", "Miscellaneous"}},
    {"Utilities",
     13,
     {"DOS", "Disk Management", "Joystick", "Keyboard", "Memory Managers", "Menu Programs",
      "Monitor/Display", "Mouse", "Printer", "Programming", "Security/Anti-virus",
      "Telecommunication", "Miscellaneous"}},
};

bool IsListedCategory(std::uint16_t category) {
  const int group = CategoryGroupOf(category);
  const int sub = SubcategoryOf(category);
  // The group test must come first because it guards the table index. Word 1042 is group 4,
  // subcategory 18, and fails since Utilities lists 13.
  return group >= 1 && group <= kCategoryGroupCount && sub >= 1 &&
         sub <= CategoryTable[group - 1].Count;
}

ShortString CategoryLabel(std::uint16_t category) {
  ShortString label;
  // A damaged file may hold any word; it gets no label rather than a made-up one.
  if (!IsListedCategory(category)) return label;
  // Word 772 is group 3, subcategory 4: "Entertainment:  Card Games".
  const CategoryGroup& group = CategoryTable[CategoryGroupOf(category) - 1];
  label.Append(group.Name);
  label.Append(":  ");
  label.Append(group.Subcategories[SubcategoryOf(category) - 1]);
  return label;
}

}  // namespace qlz

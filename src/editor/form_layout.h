// The layout of the entry form: 18 fields, each with its place on the screen, its kind and
// its four neighbours. The form editor moves by this table; the viewer paints entries into
// it and the match highlighting finds the text fields through it.
#pragma once

#include <cstdint>

#include "widgets/leave_directions.h"

namespace qlz {

enum class FieldKind : std::uint8_t { Text = 0, Toggle = 1, Category = 2, OptionBar = 3 };

struct FormField {
  // Text fields: the EntryRecord text field 1..12; toggles: the flag 0 Mono, 1 CGA, 2 EGA,
  // 3 VGA; unused for the category field and the option bar.
  std::uint8_t FieldNumber;
  std::uint8_t Row;
  std::uint8_t Column;
  std::uint8_t Width;
  FieldKind Kind;
  // Neighbours by form position 1..18, 0 = none; also the field widget's LeaveDirections.
  std::uint8_t Up;
  std::uint8_t Right;
  std::uint8_t Down;
  std::uint8_t Left;
};

constexpr int kFormFieldCount = 18;
constexpr int kTitlePos = 1;
constexpr int kPublisherPos = 4;
constexpr int kCategoryPos = 5;
constexpr int kKeywordsPos = 6;
constexpr int kFirstDescriptionPos = 14;
constexpr int kLastDescriptionPos = 17;
constexpr int kOptionBarPos = 18;

// Position p (1..18) is FormLayout[p - 1].
inline constexpr FormField FormLayout[kFormFieldCount] = {
    {1, 3, 17, 60, FieldKind::Text, 18, 0, 2, 0},       // 1 Title
    {4, 5, 17, 60, FieldKind::Text, 1, 0, 3, 0},        // 2 Author
    {2, 6, 17, 60, FieldKind::Text, 2, 0, 4, 0},        // 3 Issue
    {5, 7, 17, 60, FieldKind::Text, 3, 0, 5, 0},        // 4 Publisher
    {0, 9, 17, 60, FieldKind::Category, 4, 0, 6, 0},    // 5 Category
    {3, 10, 17, 60, FieldKind::Text, 5, 0, 7, 0},       // 6 Keywords
    {6, 12, 17, 32, FieldKind::Text, 6, 10, 8, 0},      // 7 DOS
    {7, 13, 17, 32, FieldKind::Text, 7, 10, 9, 12},     // 8 Memory
    {8, 14, 17, 32, FieldKind::Text, 8, 11, 14, 13},    // 9 Hardware
    {0, 13, 56, 1, FieldKind::Toggle, 6, 12, 11, 8},    // 10 Mono
    {1, 14, 56, 1, FieldKind::Toggle, 10, 13, 14, 9},   // 11 CGA
    {2, 13, 67, 1, FieldKind::Toggle, 6, 8, 13, 10},    // 12 EGA
    {3, 14, 67, 1, FieldKind::Toggle, 12, 9, 14, 11},   // 13 VGA
    {9, 16, 17, 60, FieldKind::Text, 9, 0, 15, 0},      // 14 Description 1
    {10, 17, 17, 60, FieldKind::Text, 14, 0, 16, 0},    // 15 Description 2
    {11, 18, 17, 60, FieldKind::Text, 15, 0, 17, 0},    // 16 Description 3
    {12, 19, 17, 60, FieldKind::Text, 16, 0, 18, 0},    // 17 Description 4
    {0, 23, 2, 76, FieldKind::OptionBar, 17, 0, 1, 0},  // 18 option bar
};

constexpr const FormField& FormFieldAt(int pos) {
  return FormLayout[pos - 1];
}

constexpr LeaveDirections LeaveOf(const FormField& f) {
  return LeaveDirections{f.Up, f.Right, f.Down, f.Left};
}

}  // namespace qlz

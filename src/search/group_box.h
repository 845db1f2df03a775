// The boxed group headers of the grouped lists (the match list by letter or issue, the
// keyword index by letter): a box of three rows whose top edge joins the bottom edge of
// the box just above it, the group's first item beside its bottom edge.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "screen/text_screen.h"

namespace qlz {

struct GroupBox {
  int Column;
  std::string_view Top;
  std::string_view Join;
  std::string_view Bottom;
};

// The box of a letter ("│ A ║") and of an issue ("│ QLZ 12 ║") at column.
constexpr GroupBox LetterBox(int column) {
  return {column, "\xDA\xC4\xC4\xC4\xB7", "\xC3\xC4\xC4\xC4\xB6", "\xD4\xCD\xCD\xCD\xBC"};
}
constexpr GroupBox IssueBox(int column) {
  return {column, "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xB7",
          "\xC3\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xB6", "\xD4\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBC"};
}

// Draws the box holding label for a group that begins at row of a page of rows
// first_row..last_row; row becomes the row of the group's first item. A box that would
// begin on last_row has no room for an item: row goes past last_row and the result is
// false. A box on first_row moves up onto the marker row above it.
inline bool OpenGroupBox(TextScreen& screen, const GroupBox& box, std::string_view label,
                         int first_row, int last_row, std::uint8_t& row,
                         std::uint8_t& last_box_bottom) {
  if (row == last_row) {
    row = static_cast<std::uint8_t>(last_row + 1);
    return false;
  }
  if (row == first_row) row = static_cast<std::uint8_t>(first_row - 1);
  screen.WriteChars(row, box.Column, row == last_box_bottom ? box.Join : box.Top);
  ++row;
  std::string middle = "\xB3 ";
  middle += label;
  middle += "\xBA";
  screen.WriteChars(row, box.Column, middle);
  last_box_bottom = static_cast<std::uint8_t>(row + 1);
  screen.WriteChars(last_box_bottom, box.Column, box.Bottom);
  return true;
}

}  // namespace qlz

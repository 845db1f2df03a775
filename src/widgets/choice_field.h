// A field whose value takes one of a few fixed forms; the user steps through the choices
// with Space, Backspace or a letter instead of typing.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "screen/cell.h"
#include "widgets/edit_line.h"
#include "widgets/leave_directions.h"
#include "widgets/ui.h"

namespace qlz {

struct ChoiceFieldOptions {
  // The field at (Row, Col), Width cells wide.
  int Row = 1;
  int Col = 1;
  int Width = 0;
  // The values; value v shows choice text number v - Min of Choices, cut to ItemSize - 1
  // characters and padded with blanks to Width.
  std::uint8_t Min = 0;
  std::uint8_t Max = 0;
  std::span<const std::string_view> Choices;
  int ItemSize = 0;
  LeaveDirections Leave = kNoLeave;
  KeyList EndKeys{};
  // The field's colour after the choice and during it.
  std::uint8_t NormalAttr = 0;
  std::uint8_t EditAttr = 0;
};

// Ends on a key of EndKeys or an arrow the Leave directions allow and gives it back.
// Changed tells whether the value on leaving differs from the value on entering. A value
// outside Min..Max on entry becomes Min.
FieldResult ChoiceField(Ui& ui, std::uint8_t& value, const ChoiceFieldOptions& options);

}  // namespace qlz

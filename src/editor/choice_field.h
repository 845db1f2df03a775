// A field whose value takes one of a few fixed forms; the user steps through the choices
// with Space, Backspace or a letter instead of typing.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "screen/cell.h"
#include "widgets/leave_directions.h"
#include "widgets/ui.h"

namespace qlz {

// value (min..max) shows choice text number value - min of choices, each cut to
// item_size - 1 characters and padded with blanks to width. Ends on a key of end_keys or an
// arrow its LeaveDirections allow; key receives it. changed is set to true when the value
// on leaving differs from the value on entering, and never set to false here. A value
// outside min..max on entry becomes min.
void ChoiceField(Ui& ui, int row, int col, std::uint8_t& value, int width, std::uint8_t min,
                 std::uint8_t max, std::span<const std::string_view> choices, int item_size,
                 const LeaveDirections& leave, const KeyList& end_keys, KeyCode& key, bool& changed,
                 std::uint8_t normal_attr, std::uint8_t edit_attr);

}  // namespace qlz

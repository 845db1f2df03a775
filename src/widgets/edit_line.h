// The line editor: one text in a field of fixed width, with insert and overwrite, word
// movement, deletion to either end, a filter on typed characters and caller-given end
// keys. Also the word-wrap step of the description lines.
#pragma once

#include <bitset>
#include <cstdint>

#include "screen/cell.h"
#include "text/short_string.h"
#include "widgets/leave_directions.h"
#include "widgets/ui.h"

namespace qlz {

// A set of the 256 code page 437 characters.
using CharSet = std::bitset<256>;

namespace detail {
CharSet MakePrintableChars();
CharSet MakeFileNameChars();
CharSet MakeWordSeparators();
}  // namespace detail

// Characters 32 to 254.
inline const CharSet PrintableChars = detail::MakePrintableChars();
// Characters 33 to 254 except " * + , / ; < = > ? [ ] ^ | and 127.
inline const CharSet FileNameChars = detail::MakeFileNameChars();
// The characters allowed in a typed path: the file name characters and the separator.
CharSet PathChars();
// Blank ! ) , . : ; ? ] : they delimit words for word movement and WrapTail.
inline const CharSet WordSeparators = detail::MakeWordSeparators();

// The key given back when AutoAdvance ends an edit on a full field.
constexpr KeyCode FieldFullKey = 0xFFFF;
// Shown in the field's cells after the end of the text while editing.
constexpr std::uint8_t FillerChar = 0xFA;
// The most characters a field holds.
constexpr int kMaxFieldLength = 80;

// Start-up: records NormalCursorShape (0x0B0C on a monochrome adapter, otherwise the shape
// the display had). The exit path calls RestoreNormalCursorShape.
void InitLineEditor(Ui& ui);
void RestoreNormalCursorShape(Ui& ui);

// Edits text in the field at (row, col), max_len (1..80) cells wide. text's capacity is at
// least max_len; it receives the result (trailing blanks removed) only when the edit
// changed it, and changed tells so. key receives the key that ended the edit: an end key,
// an arrow its LeaveDirections allow, or FieldFullKey. Afterwards the field shows text
// padded with blanks in done_attr.
void EditLine(Ui& ui, int row, int col, ShortString& text, int max_len, bool upper_case,
              const CharSet& allowed, const LeaveDirections& leave, const KeyList& end_keys,
              KeyCode& key, bool& changed, std::uint8_t done_attr, std::uint8_t edit_attr);

// Moves the text after the last word separator at or after position
// length - max_tail of line to the front of next_line (cut to 255 characters); the
// separator stays at the end of line. With no separator there, the last max_tail + 1
// characters move (the whole line when max_tail >= its length).
void WrapTail(ShortString& line, ShortString& next_line, int max_tail);

}  // namespace qlz

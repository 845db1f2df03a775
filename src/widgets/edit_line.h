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

// How an input field ended: the key that ended it, and whether the value changed.
struct FieldResult {
  KeyCode Key = 0;
  bool Changed = false;
};

struct EditLineOptions {
  // The field at (Row, Col), MaxLen (1..80) cells wide.
  int Row = 1;
  int Col = 1;
  int MaxLen = 1;
  // Typed letters are upper-cased.
  bool UpperCase = false;
  // The characters that may be typed; others beep.
  CharSet Allowed = PrintableChars;
  LeaveDirections Leave = kNoLeave;
  KeyList EndKeys{};
  // The field's colour after the edit and during it.
  std::uint8_t DoneAttr = 0;
  std::uint8_t EditAttr = 0;
};

// Edits text in the field. text's capacity is at least MaxLen; it receives the result
// (trailing blanks removed) only when the edit changed it, and Changed tells so. Key is the
// key that ended the edit: an end key, an arrow the Leave directions allow, or FieldFullKey.
// Afterwards the field shows text padded with blanks in DoneAttr.
FieldResult EditLine(Ui& ui, ShortString& text, const EditLineOptions& options);

// Moves the text after the last word separator at or after position
// length - max_tail of line to the front of next_line (cut to 255 characters); the
// separator stays at the end of line. With no separator there, the last max_tail + 1
// characters move (the whole line when max_tail >= its length).
void WrapTail(ShortString& line, ShortString& next_line, int max_tail);

}  // namespace qlz

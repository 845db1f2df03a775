// Message boxes, yes/no questions. One box may be open at a time; it saves what it
// covers (with its shadow) and puts it back when closed.
#pragma once

#include <cstdint>
#include <string_view>

#include "widgets/ui.h"

namespace qlz {

enum class MessageKind : std::uint8_t {
  Close = 0,             // removes the open box
  PleaseWait = 1,        // "Please Wait..."; stays open
  PressAnyKey = 2,       // beep, waits for a key, closes itself
  YesNoPrompt = 3,       // "Press Y or N:"; stays open
  EscPrompt = 4,         // "Press ESC to abort:"; stays open
  PressAnyKeyQuiet = 5,  // as PressAnyKey without the beep
  NoPrompt = 6,          // no prompt; stays open
};

// Opens a box of one or two centred lines (line2 may be empty) at row 10, or closes the
// open one with MessageKind::Close (texts and attr are then ignored). attr colours frame,
// interior and texts: Colors[11] for errors, notices and questions, Colors[12] for
// "Please Wait" notices.
void MessageBox(Ui& ui, std::string_view line1, std::string_view line2, MessageKind kind,
                std::uint8_t attr);

// An error or notice to acknowledge: the box in the error colour (Colors[11]), closed by any
// key after a beep.
void ShowError(Ui& ui, std::string_view line1, std::string_view line2);

// Boxed question: true for Y/y, false for N/n or Esc; no other key answers it. The box is
// closed again before it returns.
bool AskYesNo(Ui& ui, std::string_view line1, std::string_view line2, std::uint8_t attr);

// The question followed by " (Y/N)  " centred on row, characters only (the row's
// attributes stay). Answered as AskYesNo; the question stays on the screen.
bool AskYesNoInline(Ui& ui, int row, std::string_view question);

}  // namespace qlz

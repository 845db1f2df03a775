// Termination, crash and resize signals. The end and resize handlers only set flags; the
// key loop of the terminal looks at them and does the work (ending the program in order,
// redrawing). A crash handler puts the terminal back with async-signal-safe calls alone.
#pragma once

#include <termios.h>

#include <string_view>

namespace qlz {

// Catches every signal that would end the program and can be caught (HUP, INT, TERM,
// QUIT, USR1, USR2, ALRM, VTALRM, PROF, XCPU, XFSZ) as an end request and SIGWINCH as a
// resize, without restarting interrupted reads, so a blocking wait wakes up. SIGPIPE is
// ignored.
void InstallSignalFlags();
// True once after the first end request: the key loop then ends the program.
bool TakeEndRequest();
// True from the first end request on, however often signals come: the program is on its
// way out and shows no more dialogs (a retry prompt gives up as Esc would).
bool EndRequested();
// The same request from the program itself, when the terminal is gone.
void RequestEnd();
// True once after each resize.
bool TakeResize();

// On SEGV, BUS, ABRT, FPE and ILL: writes bytes to out_fd and sets the terminal modes of
// tty_fd back to modes (when given), then lets the signal take its default course. The
// bytes are copied (at most 255 are kept).
void InstallCrashRestore(int out_fd, std::string_view bytes, int tty_fd, const termios* modes);

}  // namespace qlz

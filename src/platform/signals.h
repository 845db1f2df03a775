// Termination, crash, resize and stop signals. The end, resize, stop and continue
// handlers only set flags; the key loop of the terminal looks at them and does the work
// (ending the program in order, redrawing, giving the terminal back and taking it again). A crash
// handler puts the terminal back with async-signal-safe calls alone.
#pragma once

#include <termios.h>

#include <string_view>

namespace qlz {

// Catches every signal that would end the program and can be caught (HUP, INT, TERM,
// QUIT, USR1, USR2, ALRM, VTALRM, PROF, XCPU, XFSZ) as an end request, SIGWINCH as a
// resize, SIGTSTP as a request to suspend and SIGCONT as a continue, without restarting
// interrupted reads, so a blocking wait wakes up. SIGPIPE is ignored.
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

// Stop and continue. SIGTSTP (and Ctrl-Z, through RequestSuspend) asks the key loop to put
// the terminal back and stop the process; SIGCONT, however the process was stopped, asks
// it to take the terminal again and redraw.
void RequestSuspend();
// True once after each request to suspend.
bool TakeSuspend();
// True once after each SIGCONT.
bool TakeContinue();
// Stops the process as SIGTSTP would have, once the terminal is put back; returns when
// it is continued. A process that job control cannot stop (an orphaned group) goes on.
void StopProcess();

// On SEGV, BUS, ABRT, FPE and ILL: writes bytes to out_fd and sets the terminal modes of
// tty_fd back to modes (when given), then lets the signal take its default course. The
// bytes are copied (at most 255 are kept).
void InstallCrashRestore(int out_fd, std::string_view bytes, int tty_fd, const termios* modes);

}  // namespace qlz

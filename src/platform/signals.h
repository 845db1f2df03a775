// Termination and resize signals. The handlers only set flags; the key loop of the
// terminal looks at them and does the work (ending the program, redrawing).
#pragma once

namespace qlz {

// Catches SIGINT, SIGTERM and SIGHUP as an end request and SIGWINCH as a resize, without
// restarting interrupted reads, so a blocking wait wakes up. SIGPIPE is ignored.
void InstallSignalFlags();
// True once after each end request / resize.
bool TakeEndRequest();
bool TakeResize();

}  // namespace qlz

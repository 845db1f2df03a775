// Every way out of the program goes through here, so the open catalog is committed and
// closed and the terminal restored whether the user leaves, a prompt aborts the program,
// a signal arrives or the terminal goes away.
#pragma once

#include <functional>

namespace qlz {

// Work done first on the way out: committing and closing the open catalog.
void SetCatalogCloser(std::function<void()> closer);
// Work done next: putting the terminal back as it was.
void SetTerminalRestorer(std::function<void()> restorer);

// Runs the catalog closer, then the terminal restorer (each at most once), then ends
// the process with the given code.
[[noreturn]] void EndProgram(int code);

// Runs both without ending the process (the normal end of main).
void RunShutdown();

}  // namespace qlz

#include "platform/signals.h"

#include <csignal>

namespace qlz {
namespace {

// Signal handlers can only talk to the program through objects like these.
volatile std::sig_atomic_t end_requested = 0;
volatile std::sig_atomic_t resized = 0;

extern "C" void OnEndSignal(int) {
  end_requested = 1;
}
extern "C" void OnResizeSignal(int) {
  resized = 1;
}

void Catch(int sig, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: poll and read return EINTR
  sigaction(sig, &action, nullptr);
}

}  // namespace

void InstallSignalFlags() {
  Catch(SIGINT, OnEndSignal);
  Catch(SIGTERM, OnEndSignal);
  Catch(SIGHUP, OnEndSignal);
  Catch(SIGWINCH, OnResizeSignal);
  std::signal(SIGPIPE, SIG_IGN);
}

bool TakeEndRequest() {
  if (end_requested == 0) return false;
  end_requested = 0;
  return true;
}

bool TakeResize() {
  if (resized == 0) return false;
  resized = 0;
  return true;
}

}  // namespace qlz

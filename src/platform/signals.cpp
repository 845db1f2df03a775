#include "platform/signals.h"

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>

namespace qlz {
namespace {

// Signal handlers can only talk to the program through objects like these.
volatile std::sig_atomic_t end_requested = 0;
volatile std::sig_atomic_t end_taken = 0;
volatile std::sig_atomic_t resized = 0;
volatile std::sig_atomic_t suspend_requested = 0;
volatile std::sig_atomic_t continued = 0;

// What the crash handler writes and sets; filled before the handler is installed.
struct CrashRestore {
  int out_fd = -1;
  int tty_fd = -1;
  bool has_modes = false;
  termios modes{};
  char bytes[256] = {};
  std::size_t length = 0;
};
CrashRestore crash_restore;
// The crash handler runs here, so that a stack overflow can still be reported.
alignas(16) char crash_stack[64 * 1024];

constexpr int kEndSignals[] = {SIGHUP,  SIGINT,    SIGTERM, SIGQUIT, SIGUSR1, SIGUSR2,
                               SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ};
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL};

extern "C" void OnEndSignal(int) {
  end_requested = 1;
}
extern "C" void OnResizeSignal(int) {
  resized = 1;
}
extern "C" void OnStopSignal(int) {
  suspend_requested = 1;
}
extern "C" void OnContinueSignal(int) {
  continued = 1;
}
extern "C" void OnCrashSignal(int sig) {
  const CrashRestore& c = crash_restore;
  if (c.out_fd >= 0) {
    std::size_t done = 0;
    while (done < c.length) {
      const ssize_t n = ::write(c.out_fd, c.bytes + done, c.length - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
  }
  if (c.has_modes) ::tcsetattr(c.tty_fd, TCSANOW, &c.modes);
  // The handler was reset on entry: the signal, raised again, ends the program as it
  // would have (a fault simply happens again on return).
  ::raise(sig);
}

void Catch(int sig, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;  // no SA_RESTART: poll and read return EINTR
  sigaction(sig, &action, nullptr);
}

}  // namespace

void InstallSignalFlags() {
  for (const int sig : kEndSignals) Catch(sig, OnEndSignal, 0);
  Catch(SIGWINCH, OnResizeSignal, 0);
  Catch(SIGTSTP, OnStopSignal, 0);
  Catch(SIGCONT, OnContinueSignal, 0);
  std::signal(SIGPIPE, SIG_IGN);
}

bool TakeEndRequest() {
  if (end_requested == 0 || end_taken != 0) return false;
  end_taken = 1;
  return true;
}

bool EndRequested() {
  return end_requested != 0;
}

void RequestEnd() {
  end_requested = 1;
}

bool TakeResize() {
  if (resized == 0) return false;
  resized = 0;
  return true;
}

void RequestSuspend() {
  suspend_requested = 1;
}

bool TakeSuspend() {
  if (suspend_requested == 0) return false;
  suspend_requested = 0;
  return true;
}

bool TakeContinue() {
  if (continued == 0) return false;
  continued = 0;
  return true;
}

void StopProcess() {
  // The default action stops the process; the handler is back once it continues.
  Catch(SIGTSTP, SIG_DFL, 0);
  sigset_t stop_only, old_mask;
  sigemptyset(&stop_only);
  sigaddset(&stop_only, SIGTSTP);
  pthread_sigmask(SIG_UNBLOCK, &stop_only, &old_mask);
  ::raise(SIGTSTP);
  pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
  Catch(SIGTSTP, OnStopSignal, 0);
}

void InstallCrashRestore(int out_fd, std::string_view bytes, int tty_fd, const termios* modes) {
  CrashRestore& c = crash_restore;
  c.length = std::min(bytes.size(), sizeof c.bytes - 1);
  std::memcpy(c.bytes, bytes.data(), c.length);
  c.out_fd = out_fd;
  c.tty_fd = tty_fd;
  c.has_modes = modes != nullptr;
  if (modes != nullptr) c.modes = *modes;
  stack_t stack{};
  stack.ss_sp = crash_stack;
  stack.ss_size = sizeof crash_stack;
  sigaltstack(&stack, nullptr);
  for (const int sig : kCrashSignals)
    Catch(sig, OnCrashSignal, static_cast<int>(SA_RESETHAND | SA_ONSTACK));
}

}  // namespace qlz

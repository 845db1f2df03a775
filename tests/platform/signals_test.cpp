#include "platform/signals.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>

namespace qlz {
namespace {

// Run in a child process each, so that the handlers stay out of the test program.

TEST(SignalsDeathTest, EveryEndingSignalIsOneEndRequestThatStays) {
  for (const int sig : {SIGHUP, SIGINT, SIGTERM, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM,
                        SIGPROF, SIGXCPU, SIGXFSZ}) {
    EXPECT_EXIT(
        {
          InstallSignalFlags();
          bool ok = !EndRequested() && !TakeEndRequest();
          std::raise(sig);
          ok = ok && EndRequested() && TakeEndRequest();
          // A second signal asks nothing new; the request stays for every later look.
          std::raise(sig);
          ok = ok && !TakeEndRequest() && EndRequested();
          std::_Exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "")
        << sig;
  }
}

TEST(SignalsDeathTest, ACrashWritesTheRestoreBytesAndEndsByItsSignal) {
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  EXPECT_EXIT(
      {
        InstallCrashRestore(pipe_fds[1], "restored", -1, nullptr);
        std::raise(SIGSEGV);
        std::_Exit(0);
      },
      ::testing::KilledBySignal(SIGSEGV), "");
  ::close(pipe_fds[1]);
  char buffer[16] = {};
  const ssize_t n = ::read(pipe_fds[0], buffer, sizeof buffer);
  ::close(pipe_fds[0]);
  EXPECT_EQ(std::string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0u), "restored");
}

}  // namespace
}  // namespace qlz

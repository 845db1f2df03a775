#include "platform/posix_printer.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/posix_file_system.h"
#include "text/cp437.h"

extern char** environ;

namespace qlz {
namespace {

// The pipe buffer of a FIFO printed to: the smallest a pipe has, one memory page.
constexpr int kFifoBuffer = 4096;

// Writes all of text to fd. A reader that went away gives EPIPE, never a SIGPIPE that
// would end the program: the signal is blocked for the write and a SIGPIPE it raised is
// taken back before the mask is restored.
IoResult WriteAll(int fd, std::string_view text) {
  sigset_t pipe_only, old_mask;
  sigemptyset(&pipe_only);
  sigaddset(&pipe_only, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_only, &old_mask);
  sigset_t pending;
  sigpending(&pending);
  const bool was_pending = sigismember(&pending, SIGPIPE) == 1;

  IoResult result = io::Ok;
  const char* p = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      if (error == EPIPE && !was_pending) {
        const timespec no_wait{};
        sigtimedwait(&pipe_only, nullptr, &no_wait);
      }
      result = IoResultOfErrno(error, true);
      break;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
  return result;
}

IoResult CloseFd(int fd) {
  // After an interrupted close the descriptor is gone on this host; retrying could close
  // another one.
  if (::close(fd) != 0 && errno != EINTR) return IoResultOfErrno(errno, true);
  return io::Ok;
}

class QueueJob : public PrintJob {
 public:
  explicit QueueJob(bool lf_only) : lf_only_(lf_only) {}
  ~QueueJob() override {
    if (pipe_ >= 0) ::close(pipe_);
    Reap();
  }

  IoResult Write(std::string_view text) override {
    if (failed_ != io::Ok) return failed_;
    if (text.empty()) return io::Ok;
    if (pid_ < 0) {
      failed_ = Start();
      if (failed_ != io::Ok) return failed_;
    }
    failed_ = WriteAll(pipe_, TextToUtf8(text, lf_only_));
    return failed_;
  }

  IoResult Close() override {
    if (pid_ < 0) return failed_;
    const IoResult closed = CloseFd(pipe_);
    pipe_ = -1;
    const int status = Reap();
    if (failed_ != io::Ok) return failed_;
    if (closed != io::Ok) return closed;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? io::Ok : io::WriteFault;
  }

 private:
  IoResult Start() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return IoResultOfErrno(errno, true);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[0], 0);
    // lp's own report ("request id is ...") and its complaints would land on the screen.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // This program ignores SIGPIPE, and an ignored signal stays ignored across exec: lp
    // gets the default action back, and no blocked signals.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults, none;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    char program[] = "lp";
    char quiet[] = "-s";
    char* argv[] = {program, quiet, nullptr};
    pid_t pid = -1;
    const int error = posix_spawnp(&pid, program, &actions, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[0]);
    if (error != 0) {
      ::close(ends[1]);
      return IoResultOfErrno(error, true);
    }
    pid_ = pid;
    pipe_ = ends[1];
    return io::Ok;
  }

  // Waits for lp to end; its status, or -1 when there is none.
  int Reap() {
    if (pid_ < 0) return -1;
    int status = -1;
    while (::waitpid(pid_, &status, 0) < 0) {
      if (errno != EINTR) {
        status = -1;
        break;
      }
    }
    pid_ = -1;
    return status;
  }

  bool lf_only_;
  pid_t pid_ = -1;
  int pipe_ = -1;
  IoResult failed_ = io::Ok;
};

class DeviceJob : public PrintJob {
 public:
  DeviceJob(int fd, OutputEncoding encoding) : fd_(fd), encoding_(encoding) {}
  ~DeviceJob() override {
    if (fd_ >= 0) ::close(fd_);
  }

  IoResult Write(std::string_view text) override {
    if (failed_ != io::Ok) return failed_;
    failed_ = encoding_ == OutputEncoding::Cp437CrLf ? WriteAll(fd_, text)
                                                     : WriteAll(fd_, EncodeOutput(text, encoding_));
    // A serial or parallel line takes the bytes into its output queue at once: waiting
    // until they are sent keeps the report in step with the printer.
    if (failed_ == io::Ok && ::isatty(fd_) == 1) {
      while (::tcdrain(fd_) != 0 && errno == EINTR) {
      }
    }
    return failed_;
  }

  IoResult Close() override {
    if (fd_ < 0) return failed_;
    const IoResult closed = CloseFd(fd_);
    fd_ = -1;
    return failed_ != io::Ok ? failed_ : closed;
  }

 private:
  int fd_;
  OutputEncoding encoding_;
  IoResult failed_ = io::Ok;
};

}  // namespace

std::unique_ptr<PrintJob> QueuePrinter::Open(IoResult& result) {
  result = io::Ok;
  return std::make_unique<QueueJob>(lf_only_);
}

std::unique_ptr<PrintJob> DevicePrinter::Open(IoResult& result) {
  // Opened without waiting: a FIFO nobody reads, or a serial line without carrier, fails
  // here instead of holding the program up for good. Writes wait again.
  const int fd = ::open(path_.c_str(),
                        O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
  if (fd < 0) {
    result = IoResultOfErrno(errno, true);
    return nullptr;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    result = IoResultOfErrno(errno, true);
    ::close(fd);
    return nullptr;
  }
  // A pipe holds 64 KB by default, which a slow reader takes seconds to drain: the report
  // would run that far ahead of the device. The smallest buffer keeps it about a page
  // ahead. (A shrink the pipe refuses leaves it as it was.)
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode)) ::fcntl(fd, F_SETPIPE_SZ, kFifoBuffer);
  result = io::Ok;
  return std::make_unique<DeviceJob>(fd, encoding_);
}

std::unique_ptr<Printer> MakeSystemPrinter(const std::vector<std::string>& args,
                                           OutputEncoding encoding) {
  std::string destination;
  for (const std::string& arg : args) {
    if (arg.size() >= 2 && (arg[0] == 'P' || arg[0] == 'p') && arg[1] == '=') {
      destination = arg.substr(2);
    }
  }
  if (destination.empty()) return std::make_unique<QueuePrinter>(encoding);
  return std::make_unique<DevicePrinter>(destination, encoding);
}

std::string PrinterTextToUtf8(std::string_view cp437) {
  return TextToUtf8(cp437, false);
}

}  // namespace qlz

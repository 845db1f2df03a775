// The real terminal on a pseudo-terminal: keys as xterm, tmux, screen and the Linux
// console send them, the glyphs it writes, the size notice, and the terminal modes put
// back on every way out.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "screen/cell.h"

#ifndef QLZ_PROBE_PATH
#error "QLZ_PROBE_PATH must name the probe program"
#endif

namespace qlz {
namespace {

using Clock = std::chrono::steady_clock;

// The probe running on a pseudo-terminal. Everything it writes to the terminal is kept
// in output; its key reports arrive on a pipe.
class Probe {
 public:
  Probe(const char* term, int rows, int cols, bool stdin_null = false,
        const char* locale = "C.UTF-8") {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(cols);
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) return;
    termios modes{};
    tcgetattr(slave_, &modes);
    modes_before_ = modes;
    int report[2];
    if (pipe(report) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      setsid();
      ioctl(slave_, TIOCSCTTY, 0);
      const int in = stdin_null ? open("/dev/null", O_RDONLY) : slave_;
      dup2(in, 0);
      dup2(slave_, 1);
      dup2(slave_, 2);
      dup2(report[1], 3);
      setenv("TERM", term, 1);
      setenv("LC_ALL", locale, 1);
      unsetenv("ESCDELAY");
      execl(QLZ_PROBE_PATH, QLZ_PROBE_PATH, static_cast<char*>(nullptr));
      _exit(127);
    }
    close(report[1]);
    report_ = report[0];
  }
  ~Probe() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
    if (report_ >= 0) close(report_);
  }

  // Collects terminal output and report lines until a report line arrives or the time is
  // up; returns the line without its newline, or "" on time-out or end.
  std::string NextReport(int timeout_ms = 3000) {
    const auto until = Clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
      const auto newline = reports_.find('\n');
      if (newline != std::string::npos) {
        std::string line = reports_.substr(0, newline);
        reports_.erase(0, newline + 1);
        return line;
      }
      if (!Wait(until)) return "";
    }
  }
  // Collects output until it contains text (from byte `from` on) or the time is up.
  bool WaitForOutput(const std::string& text, int timeout_ms = 3000, std::size_t from = 0) {
    const auto until = Clock::now() + std::chrono::milliseconds(timeout_ms);
    while (output_.find(text, from) == std::string::npos) {
      if (!Wait(until)) return false;
    }
    return true;
  }
  void Send(const std::string& bytes) {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void Resize(int rows, int cols) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(cols);
    ioctl(master_, TIOCSWINSZ, &size);  // the kernel sends SIGWINCH to the probe
  }
  void Signal(int sig) { kill(pid_, sig); }
  // Waits until the probe has read everything sent to it; false on time-out.
  bool WaitInputRead(int timeout_ms = 3000) {
    // The pseudo-terminal hands written bytes to the reading side a little later: wait
    // (briefly) until they have arrived there, or have been read already, before asking
    // whether they are still unread.
    const auto arrived = Clock::now() + std::chrono::milliseconds(200);
    for (;;) {
      int waiting = 0;
      if (ioctl(slave_, FIONREAD, &waiting) != 0) return false;
      if (waiting > 0 || Clock::now() >= arrived) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const auto until = Clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
      int waiting = 0;
      if (ioctl(slave_, FIONREAD, &waiting) != 0) return false;
      if (waiting == 0) return true;
      if (!Wait(std::min(until, Clock::now() + std::chrono::milliseconds(5))) &&
          Clock::now() >= until)
        return false;
    }
  }
  // Waits for the probe to end (draining its output); the exit status, or -1.
  int Finish(int timeout_ms = 3000) {
    const auto until = Clock::now() + std::chrono::milliseconds(timeout_ms);
    while (Clock::now() < until) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        Drain();
        return status;
      }
      Wait(Clock::now() + std::chrono::milliseconds(20));
    }
    return -1;
  }
  bool started() const { return pid_ > 0 && master_ >= 0; }
  const std::string& output() const { return output_; }
  termios ModesNow() const {
    termios modes{};
    tcgetattr(slave_, &modes);
    return modes;
  }
  const termios& modes_before() const { return modes_before_; }

 private:
  // One round of reading whatever is there; false once the time is up.
  bool Wait(Clock::time_point until) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
    if (left.count() <= 0) return false;
    pollfd fds[2] = {{master_, POLLIN, 0}, {report_, POLLIN, 0}};
    if (poll(fds, 2, static_cast<int>(left.count())) <= 0) return Clock::now() < until;
    char buffer[4096];
    if (fds[0].revents & POLLIN) {
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n > 0) output_.append(buffer, static_cast<std::size_t>(n));
    }
    if (fds[1].revents & (POLLIN | POLLHUP)) {
      const ssize_t n = read(report_, buffer, sizeof buffer);
      if (n > 0) reports_.append(buffer, static_cast<std::size_t>(n));
      if (n == 0) return false;
    }
    return true;
  }
  void Drain() {
    pollfd fd{master_, POLLIN, 0};
    char buffer[4096];
    while (poll(&fd, 1, 50) > 0 && (fd.revents & POLLIN)) {
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      output_.append(buffer, static_cast<std::size_t>(n));
    }
  }

  int master_ = -1;
  int slave_ = -1;
  int report_ = -1;
  pid_t pid_ = -1;
  bool exited_ = false;
  termios modes_before_{};
  std::string output_;
  std::string reports_;
};

std::string Hex(KeyCode key) {
  char hex[8];
  std::snprintf(hex, sizeof hex, "%04X", key);
  return hex;
}

bool TerminfoKnows(const char* term) {
  const std::string command = std::string("infocmp ") + term + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

struct KeyCase {
  const char* bytes;
  KeyCode key;
};

// What every terminal sends for the keys of the table, per terminal family.
const std::vector<KeyCase> kCommonKeys = {
    {"\x1B[A", keys::Up},
    {"\x1B[B", keys::Down},
    {"\x1B[C", keys::Right},
    {"\x1B[D", keys::Left},
    {"\x1B[2~", keys::Ins},
    {"\x1B[3~", keys::Del},
    {"\x1B[5~", keys::PgUp},
    {"\x1B[6~", keys::PgDn},
    {"\x1B[15~", keys::F5},
    {"\x1B[17~", keys::F6},
    {"\x1B[19~", keys::F8},
    {"\x1B[20~", keys::F9},
    {"\x1B[21~", keys::F10},
    {"\t", keys::Tab},
    {"\x1B[Z", keys::ShiftTab},
    {"\r", keys::Enter},
    {"\n", keys::CtrlEnter},
    {"\x7F", keys::Backspace},
    {"\x08", keys::Backspace},
    {" ", keys::Space},
    {"\x03", 0x2E03},
    {"y", 0x1579},
    {"\xC3\xA9", 0x0082},
    {"\xC2\xA3", 0x009C},
    {"\xC3\xBC", 0x0081},
    // "→" is code page 437 byte 0x1A, as Ctrl-Z is, but a character: it never suspends.
    {"\xE2\x86\x92", 0x001A},
};

void ExpectKeys(const char* term, const std::vector<KeyCase>& family) {
  if (!TerminfoKnows(term)) GTEST_SKIP() << "no terminfo entry for " << term;
  Probe probe(term, 25, 80);
  ASSERT_TRUE(probe.started());
  ASSERT_EQ(probe.NextReport(), "R") << probe.output();
  std::vector<KeyCase> cases = kCommonKeys;
  cases.insert(cases.end(), family.begin(), family.end());
  for (const KeyCase& c : cases) {
    probe.Send(c.bytes);
    EXPECT_EQ(probe.NextReport(), Hex(c.key))
        << term << " bytes " << ::testing::PrintToString(std::string(c.bytes));
  }
  // A lone Esc arrives alone after the short delay, and is not glued to the next key.
  probe.Send("\x1B");
  EXPECT_EQ(probe.NextReport(1000), Hex(keys::Esc));
  probe.Send("a");
  EXPECT_EQ(probe.NextReport(), Hex(0x1E61));
  // A character the code page lacks is dropped with a bell; the key after it arrives.
  probe.Send(
      "\xE2\x82\xAC"
      "b");
  EXPECT_EQ(probe.NextReport(), Hex(0x3062));
  probe.Send("\x11");
  EXPECT_EQ(probe.Finish(), 0);
  EXPECT_NE(probe.output().find('\a'), std::string::npos);
}

TEST(PtyTerminalTest, XtermKeys) {
  ExpectKeys("xterm-256color", {{"\x1BOP", keys::F1},
                                {"\x1BOQ", keys::F2},
                                {"\x1BOS", keys::F4},
                                {"\x1B[H", keys::Home},
                                {"\x1B[F", keys::End},
                                {"\x1BOH", keys::Home},
                                {"\x1BOA", keys::Up},
                                {"\x1B[1;5D", keys::CtrlLeft},
                                {"\x1B[1;5C", keys::CtrlRight},
                                {"\x1B[1;5H", keys::CtrlHome},
                                {"\x1B[1;5F", keys::CtrlEnd},
                                {"\x1B[27;5;13~", keys::CtrlEnter}});
}

TEST(PtyTerminalTest, TmuxKeys) {
  ExpectKeys("tmux-256color", {{"\x1BOP", keys::F1},
                               {"\x1B[1~", keys::Home},
                               {"\x1B[4~", keys::End},
                               {"\x1BOA", keys::Up},
                               {"\x1B[1;5D", keys::CtrlLeft},
                               {"\x1B[1;5F", keys::CtrlEnd},
                               {"\x1B[13;5u", keys::CtrlEnter}});
}

TEST(PtyTerminalTest, ScreenKeys) {
  ExpectKeys("screen-256color", {{"\x1BOP", keys::F1},
                                 {"\x1B[1~", keys::Home},
                                 {"\x1B[4~", keys::End},
                                 {"\x1B[1;5C", keys::CtrlRight},
                                 {"\x1B[1;5H", keys::CtrlHome},
                                 {"\x1B[27;5;13~", keys::CtrlEnter}});
}

TEST(PtyTerminalTest, LinuxConsoleKeys) {
  ExpectKeys("linux", {{"\x1B[[A", keys::F1},
                       {"\x1B[[B", keys::F2},
                       {"\x1B[[D", keys::F4},
                       {"\x1B[1~", keys::Home},
                       {"\x1B[4~", keys::End}});
}

// A paste of characters the code page lacks rings the bell once, not once per character,
// and Alt-b (Esc b) arrives as Alt-B.
TEST(PtyTerminalTest, PastedDropsRingOnceAndAltArrives) {
  Probe probe("xterm-256color", 25, 80);
  ASSERT_TRUE(probe.started());
  ASSERT_EQ(probe.NextReport(), "R");
  ASSERT_TRUE(probe.WaitForOutput("PROBE"));
  const std::size_t mark = probe.output().size();
  std::string paste;
  for (int i = 0; i < 300; ++i) paste += "\xE2\x82\xAC";
  probe.Send(paste + "\x1B" + "b" + "c");
  EXPECT_EQ(probe.NextReport(), Hex(0x3000));
  EXPECT_EQ(probe.NextReport(), Hex(0x2E63));
  probe.Send("\x11");
  EXPECT_EQ(probe.Finish(), 0);
  const std::string after = probe.output().substr(mark);
  EXPECT_EQ(std::count(after.begin(), after.end(), '\a'), 1);
}

TEST(PtyTerminalTest, GlyphsAreUnicodeNeverTheLineDrawingSet) {
  Probe probe("xterm-256color", 30, 100);
  ASSERT_TRUE(probe.started());
  ASSERT_EQ(probe.NextReport(), "R");
  // The frame, é, £ and the light shade as UTF-8, with the alternate character set unused.
  EXPECT_TRUE(probe.WaitForOutput("\xE2\x95\x94"));  // ╔
  EXPECT_TRUE(probe.WaitForOutput("PROBE \xC3\xA9\xC2\xA3\xE2\x96\x91"));
  EXPECT_TRUE(probe.WaitForOutput("\x1B[>4;1m"))
      << ::testing::PrintToString(probe.output().substr(0, 300));
  probe.Send("\x11");
  EXPECT_EQ(probe.NextReport(), "T \xE2\x94\x8C\xE2\x94\x80\xE2\x94\x90\xC3\xA9");
  EXPECT_EQ(probe.Finish(), 0);
  EXPECT_EQ(probe.output().find("\x1B(0"), std::string::npos);
  EXPECT_EQ(probe.output().find('\x0E'), std::string::npos);
}

TEST(PtyTerminalTest, AsciiStandInsOutsideUtf8) {
  Probe probe("xterm-256color", 25, 80, false, "C");
  ASSERT_TRUE(probe.started());
  ASSERT_EQ(probe.NextReport(), "R");
  EXPECT_TRUE(probe.WaitForOutput("PROBE eL#"));
  EXPECT_TRUE(probe.WaitForOutput("+-"));  // the double frame; runs may be sent as repeats
  probe.Send("\x11");
  // Text printed after the full screen (the exit screen) takes the same stand-ins.
  EXPECT_EQ(probe.NextReport(), "T +-+e");
  EXPECT_EQ(probe.Finish(), 0);
  for (char ch : probe.output()) EXPECT_LT(static_cast<unsigned char>(ch), 0x80);
}

TEST(PtyTerminalTest, CursorShapes) {
  Probe probe("xterm-256color", 25, 80);
  ASSERT_TRUE(probe.started());
  ASSERT_EQ(probe.NextReport(), "R");
  struct Step {
    const char* key;
    const char* report;
    const char* sequence;  // sent when the shape takes effect
  };
  const Step steps[] = {
      {"\x1BOQ", "3C00", "\x1B[2 q"},   // F2: block
      {"\x1BOR", "3D00", "\x1B[?25l"},  // F3: hidden
      {"\x1BOS", "3E00", "\x1B[4 q"},   // F4: normal (underline)
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.report);
    const std::size_t mark = probe.output().size();
    probe.Send(step.key);
    ASSERT_EQ(probe.NextReport(), step.report);
    probe.Send("a");  // by the time this key is read the new shape has been flushed
    ASSERT_EQ(probe.NextReport(), "1E61");
    EXPECT_TRUE(probe.WaitForOutput(step.sequence, 1000));
    EXPECT_NE(probe.output().find(step.sequence, mark), std::string::npos);
  }
  probe.Send("\x11");
  EXPECT_EQ(probe.Finish(), 0);
}

TEST(PtyTerminalTest, ColoursFollowTheTerminal) {
  // The probe's frame is 0x1E (yellow on blue) and its text 0x4F (white on red): blue and
  // red trade places, and bright foregrounds are colours 90-97 or bold on 8 colours.
  struct Case {
    const char* term;
    std::vector<const char*> present;
    std::vector<const char*> absent;
  };
  const Case cases[] = {
      {"xterm-256color", {"\x1B[93m", "\x1B[44m", "\x1B[97m", "\x1B[41m"}, {}},
      {"linux",
       // bold comes through the console's combined attribute sequence
       {"\x1B[33", "\x1B[44m", "\x1B[37", "\x1B[41m", "\x1B[0;10;1m"},
       {"\x1B[93m", "\x1B[97m"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term);
    if (!TerminfoKnows(c.term)) continue;
    Probe probe(c.term, 25, 80);
    ASSERT_TRUE(probe.started());
    ASSERT_EQ(probe.NextReport(), "R");
    probe.Send("\x11");
    EXPECT_EQ(probe.Finish(), 0);
    for (const char* seq : c.present)
      EXPECT_NE(probe.output().find(seq), std::string::npos)
          << ::testing::PrintToString(std::string(seq));
    for (const char* seq : c.absent)
      EXPECT_EQ(probe.output().find(seq), std::string::npos)
          << ::testing::PrintToString(std::string(seq));
  }
}

TEST(PtyTerminalTest, SmallTerminalWaitsForResize) {
  Probe probe("xterm-256color", 24, 80);
  ASSERT_TRUE(probe.started());
  ASSERT_EQ(probe.NextReport(), "R");
  EXPECT_TRUE(probe.WaitForOutput("at least 80 x 25"));
  EXPECT_EQ(probe.output().find("PROBE"), std::string::npos);
  probe.Send("x");  // dropped while the notice shows
  ASSERT_TRUE(probe.WaitInputRead());
  probe.Resize(25, 80);
  EXPECT_TRUE(probe.WaitForOutput("PROBE"));
  probe.Send("z");
  EXPECT_EQ(probe.NextReport(), Hex(0x2C7A));
  probe.Send("\x11");
  EXPECT_EQ(probe.Finish(), 0);
}

void ExpectModesRestored(const Probe& probe) {
  const termios now = probe.ModesNow();
  const termios& before = probe.modes_before();
  EXPECT_EQ(now.c_lflag & (ICANON | ECHO | ISIG), before.c_lflag & (ICANON | ECHO | ISIG));
  EXPECT_EQ(now.c_iflag & (ICRNL | IXON), before.c_iflag & (ICRNL | IXON));
  EXPECT_EQ(now.c_oflag & OPOST, before.c_oflag & OPOST);
  // modifyOtherKeys is switched off again after it was switched on.
  const auto on = probe.output().find("\x1B[>4;1m");
  const auto off = probe.output().rfind("\x1B[>4m");
  ASSERT_NE(on, std::string::npos);
  ASSERT_NE(off, std::string::npos);
  EXPECT_GT(off, on);
}

TEST(PtyTerminalTest, RestoresModesOnSignals) {
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(sig);
    Probe probe("xterm-256color", 25, 80);
    ASSERT_TRUE(probe.started());
    ASSERT_EQ(probe.NextReport(), "R");
    EXPECT_NE(probe.ModesNow().c_lflag & ICANON, probe.modes_before().c_lflag & ICANON)
        << "the probe should have switched to raw mode";
    probe.Signal(sig);
    const int status = probe.Finish();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    ExpectModesRestored(probe);
  }
}

// Ctrl-Z gives the terminal back (the normal screen) and takes it again when the process
// goes on; the probe leads its own session, so job control cannot stop it and it goes on
// at once. A SIGCONT from outside retakes the terminal and redraws all of it. Either way
// the key typed next arrives.
TEST(PtyTerminalTest, CtrlZAndContinueTakeTheTerminalBack) {
  Probe probe("xterm-256color", 25, 80);
  ASSERT_TRUE(probe.started());
  ASSERT_EQ(probe.NextReport(), "R");
  std::size_t mark = probe.output().size();
  probe.Send(
      "\x1A"
      "a");
  EXPECT_EQ(probe.NextReport(), Hex(0x1E61));
  std::string after = probe.output().substr(mark);
  const std::size_t left = after.find("\x1B[?1049l");
  ASSERT_NE(left, std::string::npos) << ::testing::PrintToString(after);
  EXPECT_NE(after.find("\x1B[?1049h", left), std::string::npos) << ::testing::PrintToString(after);
  EXPECT_NE(probe.ModesNow().c_lflag & ICANON, probe.modes_before().c_lflag & ICANON);

  mark = probe.output().size();
  probe.Signal(SIGCONT);
  EXPECT_TRUE(probe.WaitForOutput("PROBE", 3000, mark));
  after = probe.output().substr(mark);
  EXPECT_NE(after.find("\x1B[?1049h"), std::string::npos) << ::testing::PrintToString(after);
  probe.Send("b");
  EXPECT_EQ(probe.NextReport(), Hex(0x3062));
  probe.Send("\x11");
  EXPECT_EQ(probe.Finish(), 0);
}

TEST(PtyTerminalTest, EndOfInputEndsCleanly) {
  Probe probe("xterm-256color", 25, 80, /*stdin_null=*/true);
  ASSERT_TRUE(probe.started());
  const auto started = Clock::now();
  const int status = probe.Finish();
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_LT(Clock::now() - started, std::chrono::seconds(2));
  ExpectModesRestored(probe);
}

}  // namespace
}  // namespace qlz

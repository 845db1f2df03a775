#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/fake_lp.h"
#include "platform/posix_printer.h"
#include "platform/scratch_dir.h"

namespace qlz::testing {
namespace {

// Returns the first failure of open, write and close. The job is closed even after a failed write,
// and the result of closing counts because a queue's exit status is known only at the end.
IoResult Print(Printer& printer, const std::string& text) {
  IoResult result = io::Ok;
  std::unique_ptr<PrintJob> job = printer.Open(result);
  if (!job) return result;
  const IoResult written = job->Write(text);
  const IoResult closed = job->Close();
  return written != io::Ok ? written : closed;
}

// "Café" in code page 437, a page break, and box and block glyphs.
const std::string kCp437Text = "Caf\x82 \xC9\xCD\xBB\r\n\fp. 2 \xB0\xDB\r\n";
// Carriage returns, line feeds and the form feed pass through unchanged; only the characters above
// 0x7F are translated.
const std::string kUtf8Text = "Caf\u00e9 \u2554\u2550\u2557\r\n\fp. 2 \u2591\u2588\r\n";

TEST(PrinterTest, QueueGetsUtf8OnStandardInputWithFixedArguments) {
  FakeLp lp;
  QueuePrinter printer;
  EXPECT_EQ(Print(printer, kCp437Text), io::Ok);
  EXPECT_EQ(lp.Args(), "-s\n");
  EXPECT_EQ(lp.Input(), kUtf8Text);
}

TEST(PrinterTest, QueueFailuresFailThePrintout) {
  {
    FakeLp lp;
    // The whole text is delivered and the exit status alone makes the printout fail.
    lp.ExitWith(1);
    QueuePrinter printer;
    EXPECT_NE(Print(printer, kCp437Text), io::Ok);
    EXPECT_EQ(lp.Input(), kUtf8Text);
  }
  {
    // No lp anywhere on PATH.
    ScratchDir empty;
    const std::string old_path = std::getenv("PATH");
    setenv("PATH", empty.Dir().c_str(), 1);
    QueuePrinter printer;
    EXPECT_NE(Print(printer, kCp437Text), io::Ok);
    setenv("PATH", old_path.c_str(), 1);
  }
}

TEST(PrinterTest, EmptyPrintoutNeverStartsTheQueue) {
  FakeLp lp;
  lp.ExitWith(1);  // as lp does for an empty standard input
  QueuePrinter printer;
  EXPECT_EQ(Print(printer, ""), io::Ok);
  // The result alone would not show whether lp was skipped or its exit status ignored, so this
  // asks directly.
  EXPECT_FALSE(lp.Ran());
}

TEST(PrinterTest, QueueThatStopsReadingFailsWithoutEndingTheProgram) {
  ScratchDir dir;
  // This lp exits without reading its input, leaving the writer with a pipe that nobody reads.
  dir.Write("lp", "#!/bin/sh\nexit 0\n");
  std::filesystem::permissions(dir.File("lp"), std::filesystem::perms::owner_all);
  const std::string old_path = std::getenv("PATH");
  setenv("PATH", (dir.Dir() + ":" + old_path).c_str(), 1);
  QueuePrinter printer;
  // More than a pipe holds, so the writer meets the closed pipe.
  EXPECT_NE(Print(printer, std::string(1 << 20, 'x')), io::Ok);
  setenv("PATH", old_path.c_str(), 1);
}

TEST(PrinterTest, QueueStartsWithTheDefaultBrokenPipeAction) {
  // The program ignores SIGPIPE; lp must not inherit that.
  ScratchDir dir;
  // The script first reads all its input so that the write succeeds, then saves the mask of
  // ignored signals of its own shell, whose process id is $$.
  dir.Write("lp", "#!/bin/sh\ncat >/dev/null\ngrep SigIgn /proc/$$/status > '" +
                      dir.File("ignored") + "'\n");
  std::filesystem::permissions(dir.File("lp"), std::filesystem::perms::owner_all);
  const std::string old_path = std::getenv("PATH");
  setenv("PATH", (dir.Dir() + ":" + old_path).c_str(), 1);
  // An ignored signal stays ignored across exec, unlike one with a handler, so the child has to
  // reset it.
  void (*const old_action)(int) = std::signal(SIGPIPE, SIG_IGN);
  QueuePrinter printer;
  EXPECT_EQ(Print(printer, "x\r\n"), io::Ok);
  std::signal(SIGPIPE, old_action);
  setenv("PATH", old_path.c_str(), 1);
  const std::string line = dir.Read("ignored");
  ASSERT_EQ(line.rfind("SigIgn:", 0), 0u) << line;
  // Skips the seven characters of "SigIgn:" and reads the mask as hexadecimal. Signal n is bit
  // n-1, so SIGPIPE, 13 on Linux, would show as 0x1000.
  const unsigned long long ignored = std::stoull(line.substr(7), nullptr, 16);
  EXPECT_EQ(ignored & (1ull << (SIGPIPE - 1)), 0u) << line;
}

TEST(PrinterTest, DeviceOptionAppendsTheBytesUnchanged) {
  ScratchDir dir;
  dir.Write("printout", "earlier\r\n");
  // The option is found among other arguments, and its letter may be in either case.
  const std::unique_ptr<Printer> printer = MakeSystemPrinter({"C", "P=" + dir.File("printout")});
  EXPECT_EQ(Print(*printer, kCp437Text), io::Ok);
  EXPECT_EQ(dir.Read("printout"), "earlier\r\n" + kCp437Text);
  // A file that is not there yet is created.
  const std::unique_ptr<Printer> fresh = MakeSystemPrinter({"p=" + dir.File("new")});
  EXPECT_EQ(Print(*fresh, kCp437Text), io::Ok);
  EXPECT_EQ(dir.Read("new"), kCp437Text);
  // A device that cannot be opened fails at once.
  const std::unique_ptr<Printer> missing = MakeSystemPrinter({"P=" + dir.File("no/such")});
  EXPECT_NE(Print(*missing, kCp437Text), io::Ok);
}

// --utf8: every glyph in UTF-8, LF line ends, the form feed kept; the queue too.
TEST(PrinterTest, Utf8OutputHasGlyphsAndLfLineEnds) {
  const std::string utf8_lf = "Caf\u00e9 \u2554\u2550\u2557\n\fp. 2 \u2591\u2588\n";
  ScratchDir dir;
  const std::unique_ptr<Printer> device =
      MakeSystemPrinter({"P=" + dir.File("printout")}, OutputEncoding::Utf8Lf);
  EXPECT_EQ(Print(*device, kCp437Text), io::Ok);
  EXPECT_EQ(dir.Read("printout"), utf8_lf);
  FakeLp lp;
  const std::unique_ptr<Printer> queue = MakeSystemPrinter({}, OutputEncoding::Utf8Lf);
  EXPECT_EQ(Print(*queue, kCp437Text), io::Ok);
  EXPECT_EQ(lp.Input(), utf8_lf);
}

// A FIFO nobody reads fails at once instead of holding the program up.
TEST(PrinterTest, FifoWithoutAReaderFailsAtOnce) {
  ScratchDir dir;
  ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
  const std::unique_ptr<Printer> printer = MakeSystemPrinter({"P=" + dir.File("fifo")});
  EXPECT_NE(Print(*printer, kCp437Text), io::Ok);
}

TEST(PrinterTest, WithoutTheOptionTheQueuePrints) {
  FakeLp lp;
  // An option with nothing after "P=" counts as absent.
  for (const auto& args : {std::vector<std::string>{}, std::vector<std::string>{"M", "P="}}) {
    const std::unique_ptr<Printer> printer = MakeSystemPrinter(args);
    EXPECT_EQ(Print(*printer, "x\r\n"), io::Ok);
    EXPECT_EQ(lp.Input(), "x\r\n");
  }
}

}  // namespace
}  // namespace qlz::testing

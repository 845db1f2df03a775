#include "reports/report_command.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/fake_lp.h"
#include "platform/posix_printer.h"
#include "platform/scratch_dir.h"
#include "reports/report_rig.h"
#include "reports/report_sinks.h"
#include "text/text_ops.h"

namespace qlz::testing {
namespace {

// Keys from the type field to a disk file report named name: Complete or Summary, Disk
// file, the name after what the field holds, F4, W.
void ScriptDiskReport(ReportRig& rig, bool complete, const std::string& name) {
  // The choice keys act on the field the cursor is in, so the order matters: the type first, Down
  // to the destination, then Down again to the file name.
  rig.Keys({KeyOfChar(complete ? 'c' : 's'), keys::Down, KeyOfChar('d'), keys::Down});
  rig.Type(name);
  rig.Keys({keys::F4, KeyOfChar('w')});
}

// Where (row, col) starts in a screen kept by the terminal at a key read.
std::size_t At(int row, int col) {
  // A kept screen takes 85 characters a row, and column 1 of row 1 sits at offset 3. For (20, 13)
  // that gives 19 * 85 + 3 + 12 = 1630.
  return static_cast<std::size_t>((row - 1) * 85 + 3 + (col - 1));
}

// Counts the direct entries of dir, subdirectories included but not what is inside them.
std::size_t FilesIn(const std::string& dir) {
  return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir),
                                                std::filesystem::directory_iterator()));
}

TEST(ReportDialogTest, AnnouncesEntriesAndPagesOfEachType) {
  static EntrySummary summary;
  // A summary page holds 7 entries and a complete page 3, both rounded up: 2500 / 7 gives 358
  // pages and 2500 / 3 gives 834. The counts 7 and 8 sit on either side of a full summary page,
  // and 0 must give no pages at all.
  const struct {
    int count;
    const char* pages;
  } cases[] = {
      {0, "0 for summary, or 0 for complete."},        {1, "1 for summary, or 1 for complete."},
      {7, "1 for summary, or 3 for complete."},        {8, "2 for summary, or 3 for complete."},
      {2500, "358 for summary, or 834 for complete."},
  };
  for (const auto& c : cases) {
    ReportRig rig;
    // Just the number of matches matters here, so the list repeats one pointer.
    rig.matches.assign(static_cast<std::size_t>(c.count), &summary);
    rig.Keys({keys::Esc});
    rig.Command();
    const std::string count = std::to_string(c.count);
    // The blanks pad the expected text to the full width read, so leftover characters after the
    // number fail the check too.
    EXPECT_EQ(rig.terminal.RowText(7, 22, 6), count + Blanks(6 - int(count.size())));
    EXPECT_EQ(rig.terminal.RowText(8, 22, 40),
              c.pages + Blanks(40 - int(std::string(c.pages).size())));
  }
  // With no matches and no key but Esc, the dialog shows its starting values: a summary report
  // sent to the printer.
  ReportRig rig;
  rig.Keys({keys::Esc});
  rig.Command();
  EXPECT_NE(rig.terminal.RowText(5).find("Print a Report"), std::string::npos);
  EXPECT_EQ(rig.terminal.RowText(11, 22, 10), "Summary   ");
  EXPECT_EQ(rig.terminal.RowText(13, 22, 10), "Printer   ");
  EXPECT_EQ(rig.terminal.RowText(25, 3, 18), "Press F1 for help.");
  EXPECT_EQ(rig.terminal.RowText(25, 23, 51),
            "Press SPACE to choose a complete or summary report.");
}

TEST(ReportDialogTest, FileNameStartsAsTheCatalogDirectoryUpTo47Characters) {
  // The two lengths straddle the limit. A directory of 47 characters fills the start of the field;
  // one of 48 is left out altogether, not cut short.
  for (const int length : {47, 48}) {
    ReportRig rig;
    // Two slashes and length - 2 letters make exactly length characters.
    const std::string dir = "/" + std::string(static_cast<std::size_t>(length - 2), 'd') + "/";
    rig.session->path.Dir = dir;
    rig.Keys({keys::Esc});
    rig.Command();
    EXPECT_EQ(rig.terminal.RowText(15, 22, 55), length == 47 ? dir + Blanks(55 - 47) : Blanks(55));
  }
}

TEST(ReportDialogTest, CompleteDiskReportHasTheGoldenBytesAndChangesNothingElse) {
  ReportRig rig;
  rig.LoadNumbered(7);
  const std::string catalog = rig.dir.Read("SAMPLE.QLX");
  const std::vector<const EntrySummary*> matches = rig.matches;
  ScriptDiskReport(rig, true, "REPORT.TXT");
  rig.Command();
  EXPECT_EQ(rig.terminal.PendingKeys(), 0u);
  EXPECT_EQ(rig.dir.Read("REPORT.TXT"), CompleteReportOfSeven(kSampleTitle));
  EXPECT_EQ(rig.dir.Read("SAMPLE.QLX"), catalog);
  EXPECT_EQ(rig.matches, matches);
  EXPECT_EQ(rig.session->index.EntryCount, 7);
  // The question before writing: centred on row 20, the cursor on its last blank.
  const Snapshot& at_question = rig.terminal.snapshots.back();
  EXPECT_EQ(rig.terminal.Seen().back().find("Press W to write this disk file or press ESC "
                                            "to cancel:  "),
            At(20, 13))
      << rig.terminal.Seen().back();
  EXPECT_EQ(at_question.cursor_row, 20);
  EXPECT_EQ(at_question.cursor_col, 69);
}

TEST(ReportDialogTest, RefusedNamesLeaveTheExistingFileUntouched) {
  ReportRig rig;
  rig.LoadNumbered(2);
  rig.dir.Write("OLD.TXT", "kept bytes\r\n");
  const std::size_t files_before = FilesIn(rig.dir.Dir());
  // Disk file with the field emptied, then the name of the existing file, then leave.
  rig.Keys({keys::Down, KeyOfChar('d'), keys::Down, keys::CtrlHome, keys::F4, keys::Space});
  rig.Type(rig.dir.File("OLD.TXT"));
  rig.Keys({keys::F4, keys::Space, keys::Esc});
  rig.Command();
  EXPECT_EQ(rig.terminal.PendingKeys(), 0u);
  EXPECT_TRUE(rig.terminal.Showed("You must enter a filename to write this report to disk.   "));
  EXPECT_TRUE(
      rig.terminal.Showed("Please enter a filename, or select \"Printer\" as the destination."));
  EXPECT_TRUE(rig.terminal.Showed("You specified a file which already exists."));
  EXPECT_TRUE(rig.terminal.Showed("Please enter a new filename for this report."));
  EXPECT_FALSE(rig.terminal.Showed("Press W to write"));
  EXPECT_EQ(rig.dir.Read("OLD.TXT"), "kept bytes\r\n");
  EXPECT_EQ(FilesIn(rig.dir.Dir()), files_before);

  // The name is checked as the path it expands to: ~/ is the home directory.
  ReportRig home;
  home.LoadNumbered(2);
  home.dir.Write("OLD.TXT", "kept bytes\r\n");
  const char* saved = std::getenv("HOME");
  const std::string saved_home = saved != nullptr ? saved : "";
  ::setenv("HOME", home.dir.Dir().c_str(), 1);
  home.Keys({keys::Down, KeyOfChar('d'), keys::Down, keys::CtrlHome});
  home.Type("~/OLD.TXT");
  home.Keys({keys::F4, keys::Space, keys::Esc});
  home.Command();
  if (saved != nullptr) {
    ::setenv("HOME", saved_home.c_str(), 1);
  } else {
    ::unsetenv("HOME");
  }
  EXPECT_EQ(home.terminal.PendingKeys(), 0u);
  EXPECT_TRUE(home.terminal.Showed("You specified a file which already exists."));
  EXPECT_FALSE(home.terminal.Showed("Press W to write"));
  EXPECT_EQ(home.dir.Read("OLD.TXT"), "kept bytes\r\n");
}

// A disk file report to name (relative to the scratch directory) that cannot be created:
// the message, then the file name field again, where one more character is typed.
void ExpectNotCreated(ReportRig& rig, const std::string& name) {
  rig.LoadNumbered(2);
  // Unlike a name that already exists, this failure comes after the question has been answered
  // with W.
  ScriptDiskReport(rig, false, name);
  rig.Keys({keys::Space});
  rig.Type("X");
  rig.Keys({keys::Esc});
  rig.Command();
  EXPECT_EQ(rig.terminal.PendingKeys(), 0u);
  EXPECT_TRUE(rig.terminal.Showed("The disk file you specified could not be created."));
  EXPECT_TRUE(rig.terminal.Showed("Try entering a new filename.                     "));
  // The field must hold the full path as it was, with the X at its end; the extra 1 in the width
  // is for that X.
  EXPECT_EQ(rig.terminal.RowText(15, 22, int(rig.dir.Dir().size() + name.size()) + 1),
            rig.dir.Dir() + name + "X");
  EXPECT_FALSE(std::filesystem::exists(rig.dir.File(name)));
}

TEST(ReportDialogTest, FileInAMissingDirectoryCannotBeCreated) {
  ReportRig rig;
  ExpectNotCreated(rig, "missing/R.TXT");
}

TEST(ReportDialogTest, FileInAReadOnlyDirectoryCannotBeCreated) {
  const auto read_only_directory = [] {
    ReportRig rig;
    std::filesystem::create_directory(rig.dir.File("ro"));
    ::chmod(rig.dir.File("ro").c_str(), 0555);
    ExpectNotCreated(rig, "ro/R.TXT");
    ::chmod(rig.dir.File("ro").c_str(), 0755);
  };
  if (::geteuid() != 0) {
    read_only_directory();
    return;
  }
  // Root writes into any directory: the case runs in a child process that has given up
  // root for the unprivileged user and group 65534 (nobody, nogroup) first.
  EXPECT_EXIT(
      {
        if (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
            ::setresuid(65534, 65534, 65534) != 0 || ::geteuid() == 0) {
          std::fputs("could not give up root\n", stderr);
          std::_Exit(2);
        }
        read_only_directory();
        std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "");
}

// The complete report of NumberedEntry(1..count), written out from the hand-made lines.
std::string CompleteReportOf(int count) {
  // Rounds up to whole pages of three: 7 entries give (7 + 2) / 3 = 3.
  const int pages = (count + 2) / 3;
  std::string text;
  for (int k = 1; k <= count; ++k) {
    // Entries 1, 4, 7 and so on open a page, and (k + 2) / 3 numbers it: entry 4 is on page 2. The
    // form feed goes before a page other than the first, so the report does not end with one.
    if (k % 3 == 1) {
      if (k > 1) text += "\f";
      char figures[32];
      std::snprintf(figures, sizeof figures, "P.%4d of%4d", (k + 2) / 3, pages);
      text += Text(HeaderLines(kSampleTitle, figures));
    }
    text += Text(CompleteLines(k));
    // The third entry on a page gets no empty lines after it. A last entry that is not the third
    // still does, as entry 7 of 7 shows.
    if (k % 3 != 0) text += Text(kThreeEmpty);
  }
  return text;
}

TEST(ReportDialogTest, DiskErrorKeepsThePagesWrittenAndShowsTheDialogAgain) {
  // Checks the builder against the golden text first, since the 2500-entry case below has nothing
  // else to be compared with.
  EXPECT_EQ(CompleteReportOf(7), CompleteReportOfSeven(kSampleTitle));
  const struct {
    FaultOp op;
    int n;
    int entries;
  } cases[] = {
      {FaultOp::Write, 3, 2500},  // the third block of pages does not go out
      {FaultOp::Write, 1, 7},     // the one block, handed on at the close
      {FaultOp::Close, 1, 7},     // everything written, but the close fails
  };
  for (const auto& c : cases) {
    ReportRig rig;
    rig.LoadNumbered(c.entries);
    rig.files.FailNth(c.op, c.n, io::DiskFull);
    ScriptDiskReport(rig, true, "REPORT.TXT");
    // Space dismisses the error message and Esc leaves the dialog that comes back.
    rig.Keys({keys::Space, keys::Esc});
    rig.Command();
    EXPECT_EQ(rig.terminal.PendingKeys(), 0u);
    EXPECT_TRUE(
        rig.terminal.Showed("A disk error occurred before the file could be completely written."));
    const std::string written = rig.dir.Read("REPORT.TXT");
    const std::string full = CompleteReportOf(c.entries);
    if (c.op == FaultOp::Close) {
      EXPECT_EQ(written, full);
    } else if (c.n == 1) {
      EXPECT_EQ(written, "");
    } else {
      // Whole pages only: the file is the report up to a form feed, two blocks long.
      ASSERT_GE(written.size(), 2 * PageBufferSink::kBlockSize);
      // These two are ASSERTs because the next lines use the size as an index into full.
      ASSERT_LT(written.size(), full.size());
      // The form feed belongs to the page that follows it, so the text already written stops just
      // before one.
      EXPECT_EQ(full[written.size()], '\f');
      EXPECT_EQ(written, full.substr(0, written.size()));
    }
    // The dialog again, with the values as they were.
    const std::string& last = rig.terminal.Seen().back();
    EXPECT_NE(last.find("Print a Report"), std::string::npos);
    EXPECT_NE(last.find("Complete  "), std::string::npos);
    EXPECT_NE(last.find(rig.dir.File("REPORT.TXT")), std::string::npos);
  }
}

// A block that could not be written fails the report for good: later blocks that go out
// do not make it a success.
TEST(ReportSinkTest, TheFirstFailureStands) {
  ReportRig rig;
  IoResult opened = io::Ok;
  FileSink sink(rig.files.Create(rig.dir.File("R.TXT"), CreateMode::Exclusive, opened));
  ASSERT_EQ(opened, io::Ok);
  rig.files.FailNth(FaultOp::Write, 1, io::DiskFull);
  const std::string block(PageBufferSink::kBlockSize, 'a');
  sink.Write(block);
  sink.EndPage();
  EXPECT_FALSE(sink.Good());
  sink.Write(block);
  sink.EndPage();
  sink.Write("tail");
  EXPECT_FALSE(sink.Close());
  EXPECT_FALSE(sink.Good());
  EXPECT_EQ(sink.Failure(), io::DiskFull);
}

TEST(ReportDialogTest, CancelInTheProgressBoxKeepsWhatWasWritten) {
  ReportRig rig;
  rig.LoadNumbered(7);
  ScriptDiskReport(rig, false, "REPORT.TXT");
  // A key typed while the report runs is swallowed (at entry 1); Esc is seen at entry 3.
  rig.terminal.PressKeyLater(KeyOfChar('q'), 0);
  rig.terminal.PressKeyLater(keys::Esc, 1);
  // The y confirms the cancel, and Esc then leaves the dialog, which is shown again.
  rig.Keys({KeyOfChar('y'), keys::Esc});
  rig.Command();
  EXPECT_EQ(rig.terminal.PendingKeys(), 0u);
  const int running = rig.terminal.FirstShowing("Writing report to disk...");
  ASSERT_GE(running, 0);
  // The question appears on the second screen kept after the first one with the progress box.
  EXPECT_EQ(rig.terminal.FirstShowing("Are you sure you want to cancel this report?"), running + 2);
  // The heading still says 1 of 1, as all seven summary entries would have fitted on one page. The
  // two entries finished before the cancel stay in the file.
  EXPECT_EQ(rig.dir.Read("REPORT.TXT"),
            Text(HeaderLines(kSampleTitle, "P.   1 of   1") + SummaryLines(1) + kOneEmpty +
                 SummaryLines(2) + kOneEmpty));
  EXPECT_NE(rig.terminal.Seen().back().find("Print a Report"), std::string::npos);
}

TEST(ReportDialogTest, PrinterReportAfterTheQuestion) {
  ReportRig rig;
  rig.LoadNumbered(8);
  // Esc at the question prints nothing and leaves the dialog as it was; P prints.
  rig.Keys({keys::F4, keys::Esc, keys::F4, KeyOfChar('x'), KeyOfChar('p')});
  rig.Command();
  EXPECT_EQ(rig.terminal.PendingKeys(), 0u);
  EXPECT_EQ(rig.printer.opens, 1);
  std::vector<std::string> first = HeaderLines(kSampleTitle, "P.   1 of   2");
  for (int k = 1; k <= 7; ++k) first = first + SummaryLines(k) + kOneEmpty;
  EXPECT_EQ(rig.printer.printed,
            Text(first) + "\f" +
                Text(HeaderLines(kSampleTitle, "P.   2 of   2") + SummaryLines(8) + kOneEmpty));
  const std::string& asked = rig.terminal.Seen()[1];
  EXPECT_EQ(asked.find("Press P to print this report or press ESC to cancel:  "), At(20, 14))
      << asked;
  EXPECT_EQ(rig.terminal.snapshots[1].cursor_col, 67);
  // After Esc the rows under the question are the dialog's again.
  EXPECT_EQ(rig.terminal.Seen()[2].substr(At(19, 1), 3 * 85),
            rig.terminal.Seen()[0].substr(At(19, 1), 3 * 85));
}

TEST(ReportDialogTest, PrinterFailuresShowThePrinterMessage) {
  // Either opening or closing the printer fails. A failure at the close must be reported as well,
  // although the report has been sent by then.
  for (const bool at_open : {true, false}) {
    ReportRig rig;
    rig.LoadNumbered(3);
    (at_open ? rig.printer.open_result : rig.printer.close_result) = io::WriteFault;
    rig.Keys({keys::F4, KeyOfChar('p'), keys::Space, keys::Esc});
    rig.Command();
    EXPECT_EQ(rig.terminal.PendingKeys(), 0u);
    EXPECT_TRUE(
        rig.terminal.Showed("A printer error occurred before the report could be completed."));
    EXPECT_NE(rig.terminal.Seen().back().find("Print a Report"), std::string::npos);
  }
}

TEST(ReportDialogTest, PrintQueueGetsTheReportAsUtf8) {
  FakeLp lp;
  ReportRig rig;
  rig.LoadNumbered(1);
  rig.term = "caf\x82";  // "café"
  QueuePrinter queue;
  ReportDialogState state;
  ReportContext context{
      {rig.ui, *rig.session, rig.choices}, queue, {rig.mode, rig.term, rig.matches}};
  EXPECT_TRUE(RunReport(context, state));
  EXPECT_EQ(lp.Input(), Text(HeaderLines("\"SAMPLE.QLX\" (Title contains \"caf\u00e9\")",
                                         Blanks(1) + "P.   1 of   1") +
                             SummaryLines(1) + kOneEmpty));
  lp.ExitWith(1);
  rig.Keys({keys::Space});
  EXPECT_FALSE(RunReport(context, state));
  EXPECT_TRUE(
      rig.terminal.Showed("A printer error occurred before the report could be completed."));
}

TEST(ReportDialogTest, EntryThatCannotBeReadStopsTheReport) {
  ReportRig rig;
  rig.LoadNumbered(3);
  EntrySummary gone;
  // The second of three matches is replaced by an entry that was not loaded from the catalog, so
  // the report fails after one good entry.
  rig.matches[1] = &gone;
  ReportDialogState state;
  state.destination = 1;
  state.file_name = rig.dir.File("R.TXT");
  rig.Keys({keys::Space});
  EXPECT_FALSE(RunReport(rig.Context(), state));
  EXPECT_TRUE(rig.terminal.Showed("An error occurred while reading the catalog file."));
  EXPECT_TRUE(rig.terminal.Showed("The report could not be successfully completed.  "));
  // What was written before the failure stays in the file: the heading and entry 1, with nothing
  // of entry 3.
  EXPECT_EQ(rig.dir.Read("R.TXT"),
            Text(HeaderLines(kSampleTitle, "P.   1 of   1") + SummaryLines(1) + kOneEmpty));
}

TEST(ReportDialogTest, EmptyListWritesAnEmptyFile) {
  ReportRig rig;
  ReportDialogState state;
  state.destination = 1;
  state.file_name = rig.dir.File("R.TXT");
  // No entries were loaded and no keys are scripted, so the run must finish without asking or
  // reporting anything.
  EXPECT_TRUE(RunReport(rig.Context(), state));
  // Existence is checked apart from the contents: with no entries the file is still created,
  // without even a heading.
  EXPECT_TRUE(std::filesystem::exists(rig.dir.File("R.TXT")));
  EXPECT_EQ(rig.dir.Read("R.TXT"), "");
}

TEST(ReportDialogTest, FileNamesAreHostPaths) {
  ReportRig rig;
  const std::string cwd = rig.files.CurrentDirectory();
  const std::string home = rig.files.HomeDirectory();
  // A relative name goes under the current directory, whose text already ends in a slash, as the
  // home directory's does.
  EXPECT_EQ(ReportFilePath(rig.files, "R.TXT"), cwd + "R.TXT");
  EXPECT_EQ(ReportFilePath(rig.files, "~/out/R.TXT"), home + "out/R.TXT");
  // The a/.. part is dropped from the path; the test does not create /tmp/a.
  EXPECT_EQ(ReportFilePath(rig.files, "/tmp/a/../R.TXT"), "/tmp/R.TXT");
  // The field holds code page 437; the host name is UTF-8.
  EXPECT_EQ(ReportFilePath(rig.files, "/tmp/caf\x82.txt"), "/tmp/caf\u00e9.txt");
}

TEST(PrintEntryTest, PrintsTheCompleteLayoutAndThreeEmptyLines) {
  ReportRig rig;
  EntryRecord entry = NumberedEntry(5);
  entry.Mono = 0;
  entry.VGA = 1;
  entry.CGA = 1;
  entry.EGA = 0;
  std::vector<std::string> lines = CompleteLines(5);
  lines[10] = "     Memory:  512K" + Blanks(34) + "___ Mono   ___ EGA";
  lines[11] = "   Hardware:  mouse" + Blanks(33) + "_X_ CGA    _X_ VGA";
  rig.screen.FillRect(1, 1, 25, 80, 0x17, 'b');
  rig.screen.SetCursor(5, 10);
  rig.screen.SetCursorShape(0x0607);
  const CellBlock before = rig.screen.SaveRect(23, 1, 3, 80);
  rig.Keys({KeyOfChar('x'), KeyOfChar('p')});
  PrintEntry(rig.ui, rig.printer, entry);
  EXPECT_EQ(rig.printer.printed, Text(lines + kThreeEmpty));
  EXPECT_EQ(rig.printer.printed.find('\f'), std::string::npos);
  // While it asked: the bar's text, the cursor hidden in the corner.
  EXPECT_NE(rig.terminal.Seen()[0].find("Press P to print this entry or press ESC to cancel."),
            std::string::npos);
  EXPECT_EQ(rig.terminal.snapshots[0].cursor_row, 25);
  EXPECT_EQ(rig.terminal.snapshots[0].cursor_col, 80);
  EXPECT_EQ(rig.terminal.snapshots[0].shape, kHiddenCursor);
  // Afterwards: the rows and the cursor as before.
  const CellBlock after = rig.screen.SaveRect(23, 1, 3, 80);
  EXPECT_TRUE(std::equal(before.cells, before.cells + 240, after.cells));
  EXPECT_EQ(rig.screen.GetCursor(), (5 << 8) | 10);
  EXPECT_EQ(rig.screen.GetCursorShape(), 0x0607);
}

TEST(PrintEntryTest, EscPrintsNothingAndPrinterFailuresGiveThePrinterMessage) {
  ReportRig rig;
  rig.Keys({keys::Esc});
  PrintEntry(rig.ui, rig.printer, NumberedEntry(1));
  EXPECT_EQ(rig.printer.opens, 0);
  EXPECT_FALSE(rig.terminal.Showed("A printer error occurred"));
  for (const bool at_open : {true, false}) {
    ReportRig failing;
    (at_open ? failing.printer.open_result : failing.printer.close_result) = io::WriteFault;
    failing.Keys({KeyOfChar('P'), keys::Space});
    PrintEntry(failing.ui, failing.printer, NumberedEntry(1));
    EXPECT_EQ(failing.terminal.PendingKeys(), 0u);
    EXPECT_EQ(failing.printer.opens, 1);
    EXPECT_TRUE(
        failing.terminal.Showed("A printer error occurred before the report could be completed."));
  }
}

// No lp anywhere on PATH: the entry goes nowhere, and the user is told so.
TEST(PrintEntryTest, NoPrintQueueGivesThePrinterMessage) {
  ScratchDir empty;
  const std::string old_path = std::getenv("PATH");
  setenv("PATH", empty.Dir().c_str(), 1);
  ReportRig rig;
  QueuePrinter queue;
  rig.Keys({KeyOfChar('p'), keys::Space});
  PrintEntry(rig.ui, queue, NumberedEntry(1));
  setenv("PATH", old_path.c_str(), 1);
  EXPECT_EQ(rig.terminal.PendingKeys(), 0u);
  EXPECT_TRUE(
      rig.terminal.Showed("A printer error occurred before the report could be completed."));
}

// The golden report with every CR LF as LF and each code page 437 byte as its glyph: here
// only the search text's "é" (0x82) lies outside ASCII.
TEST(ReportDialogTest, Utf8DiskReportIsTheGoldenReportConverted) {
  ReportRig rig;
  rig.LoadNumbered(7);
  rig.term = "caf\x82";
  ScriptDiskReport(rig, true, "REPORT.TXT");
  ReportContext context = rig.Context();
  context.encoding = OutputEncoding::Utf8Lf;
  ReportCommand(context);
  EXPECT_EQ(rig.terminal.PendingKeys(), 0u);
  std::string expected = CompleteReportOfSeven("\"SAMPLE.QLX\" (Title contains \"caf\x82\")");
  std::string converted;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    if (expected.compare(i, 2, "\r\n") == 0) continue;  // the LF follows
    converted += expected[i] == '\x82' ? std::string("\u00e9") : std::string(1, expected[i]);
  }
  const std::string written = rig.dir.Read("REPORT.TXT");
  EXPECT_EQ(written, converted);
  EXPECT_EQ(std::count(written.begin(), written.end(), '\f'), 2);
  EXPECT_EQ(written.find('\r'), std::string::npos);
}

// A printer FIFO that a reader empties at 20 KB/s, as a slow printer would. The report
// keeps step with it: Esc is acted on within half a second, the bar is full only once the
// last page has gone into the pipe, and an Esc typed while the last page goes out is
// swallowed instead of being left for the screen below.
TEST(ReportDialogTest, PrinterReportKeepsStepWithASlowReader) {
  using Clock = std::chrono::steady_clock;
  ScratchDir dir;
  const std::string fifo = dir.File("printer");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  constexpr int kEntries = 140;  // 20 full summary pages
  ReportRig rig;
  rig.LoadNumbered(kEntries);
  // What the terminal saw: the bytes the reader had when the bar was first full, and when
  // the cancel question first showed. esc_due hands the report an Esc (and the N that
  // answers the question, if one comes) at its next keyboard test.
  std::atomic<std::size_t> received{0};
  std::atomic<bool> esc_due{false};
  long received_at_full_bar = -1;
  Clock::time_point question_at{};
  rig.terminal.on_present = [&] {
    if (received_at_full_bar < 0 && rig.terminal.CellAt(14, 55).ch == 0xDB) {
      received_at_full_bar = static_cast<long>(received.load());
    }
    if (question_at == Clock::time_point{} &&
        rig.terminal.ScreenText().find("Are you sure you want to cancel this report?") !=
            std::string::npos) {
      question_at = Clock::now();
    }
  };
  // The report polls once per entry; a poll after those is made once the last page has
  // gone out, and an Esc typed while it went out is there to be seen.
  int polls = 0;
  bool esc_after_last_page = false;
  rig.terminal.before_poll = [&] {
    if (esc_due.exchange(false)) rig.terminal.PressKeys({keys::Esc, KeyOfChar('n')});
    if (++polls == kEntries + 1) {
      rig.terminal.PressKey(keys::Esc);
      esc_after_last_page = true;
    }
  };
  std::string expected;
  for (int page = 1; page <= 20; ++page) {
    std::vector<std::string> lines =
        HeaderLines(kSampleTitle, "P." + LongToTextWidth(page, 4).Str() + " of  20");
    for (int k = page * 7 - 6; k <= page * 7; ++k) lines = lines + SummaryLines(k) + kOneEmpty;
    if (page > 1) expected += "\f";
    expected += Text(lines);
  }

  // The reader: 1000 bytes every 50 ms. It asks for an Esc once a third is through.
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  std::atomic<bool> report_done{false};
  std::atomic<Clock::rep> first_esc_at{0};
  std::string got;
  std::thread slow([&] {
    char block[1000];
    bool asked = false;
    for (;;) {
      const ssize_t n = ::read(reader, block, sizeof block);
      if (n > 0) got.append(block, static_cast<std::size_t>(n));
      if (n == 0 && report_done) break;
      received = got.size();
      if (!asked && got.size() > expected.size() / 3) {
        asked = true;
        first_esc_at = Clock::now().time_since_epoch().count();
        esc_due = true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  });

  DevicePrinter printer(fifo);
  ReportDialogState state;
  ReportContext context{
      {rig.ui, *rig.session, rig.choices}, printer, {rig.mode, rig.term, rig.matches}};
  const bool completed = RunReport(context, state);
  report_done = true;
  slow.join();
  ::close(reader);

  EXPECT_TRUE(completed);
  EXPECT_EQ(got, expected);
  ASSERT_NE(question_at, Clock::time_point{});
  const auto reaction = question_at - Clock::time_point(Clock::duration(first_esc_at.load()));
  EXPECT_LT(reaction, std::chrono::milliseconds(500));
  // When the bar was full, everything but what the pipe holds had reached the reader.
  EXPECT_GE(received_at_full_bar, static_cast<long>(expected.size()) - 4096);
  // The Esc after the last page: no question for it, and nothing left for the list.
  EXPECT_TRUE(esc_after_last_page);
  EXPECT_EQ(rig.terminal.FirstShowing("Are you sure you want to cancel this report?",
                                      rig.terminal.FirstShowing("Are you sure")),
            -1);
  EXPECT_EQ(rig.terminal.PendingKeys(), 0u);
}

}  // namespace
}  // namespace qlz::testing

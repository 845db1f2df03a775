/*
 * Runs the whole program through RunProgram with a placed file system, a scripted terminal and
 * string streams, then checks exit code, printed text, screens and farewell rows. Keys are queued
 * before the run, because RunProgram returns only once the script has led it to an end; the queue
 * must therefore match the order in which screens ask for keys. Screens that waited for a key are
 * examined through the terminal's snapshots, while the exit screen is read from the terminal's
 * final cells. Failures before the terminal starts are told apart by exit code, stream and the
 * count of terminal starts.
 */
#include "shell/program.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "catalog/catalog_format.h"
#include "shell/main_menu.h"
#include "shell_test_support.h"

namespace qlz {
namespace {

using testing::PlacedFileSystem;
using testing::RecordingTerminal;

// An empty directory of its own for one test, removed afterwards.
class TempDir {
 public:
  // The seed does not tell tests of one run apart, so each directory needs its own name. Removing
  // the path first clears what an interrupted run with the same seed may have left behind.
  explicit TempDir(const std::string& name)
      : path_(std::filesystem::temp_directory_path() /
              (name + "-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()))) {
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  // Ends in a slash so that callers can append a file name directly.
  std::string Dir() const { return path_.string() + "/"; }

 private:
  std::filesystem::path path_;
};

struct ProgramRun {
  ProgramResult result;
  std::string out;
  std::string errors;
  int terminal_starts = 0;
};

// Runs the program once and gathers what it produced. The terminal stays the caller's: the factory
// only lends its address and counts the call, so terminal_starts remains 0 when the program gives
// up earlier. The catalog argument travels apart from the other arguments.
ProgramRun RunWith(PlacedFileSystem& files, RecordingTerminal& terminal,
                   std::vector<std::string> args, std::string catalog = "") {
  ProgramRun run;
  std::ostringstream out;
  std::ostringstream errors;
  ProgramSetup setup{files,
                     std::move(args),
                     [&](std::string&) -> Terminal* {
                       ++run.terminal_starts;
                       return &terminal;
                     },
                     out,
                     errors,
                     std::string(),
                     std::move(catalog)};
  run.result = RunProgram(setup);
  run.out = out.str();
  run.errors = errors.str();
  return run;
}

// Both directories exist but are empty, so neither place can supply the library. No key is queued,
// since the run has to end before any screen is shown.
TEST(ProgramTest, MissingLibraryPrintsTheMessageAndDrawsNothing) {
  TempDir current("qlz-shell-cwd");
  TempDir program("qlz-shell-bin");
  PlacedFileSystem files(current.Dir(), program.Dir());
  RecordingTerminal terminal;
  const ProgramRun run = RunWith(files, terminal, {});
  EXPECT_EQ(run.out,
            "\n"
            "An error occurred while trying to load the supplementary file \"VUZODUZA.TSL\".\n"
            "Please copy this file from your Quarterlyzine orignal diskette into the\n"
            "current directory.\n"
            "\n");
  // A program that could not start reports the failure.
  EXPECT_EQ(run.result.exit_code, 1);
  EXPECT_EQ(run.terminal_starts, 0);
  EXPECT_EQ(terminal.PresentCount(), 0);
  EXPECT_TRUE(run.result.farewell.empty());
}

TEST(ProgramTest, LibraryBesideTheProgramIsFound) {
  TempDir current("qlz-shell-cwd2");
  // The current directory is empty, so the library can only come from the program's directory.
  PlacedFileSystem files(current.Dir(), testing::BuildDirectory());
  RecordingTerminal terminal;
  terminal.PressKey(keys::Space);  // information screen
  terminal.TypeText("LL");
  terminal.PressKey(keys::Enter);  // item 9
  const ProgramRun run = RunWith(files, terminal, {});
  EXPECT_TRUE(run.out.empty());
  EXPECT_EQ(run.terminal_starts, 1);
  EXPECT_EQ(run.result.exit_code, 0);
  EXPECT_EQ(terminal.PendingKeys(), 0u);
}

// True when some screen the program showed while waiting for a key has text on row.
bool Showed(const RecordingTerminal& terminal, int row, std::string_view text) {
  for (const testing::Snapshot& shot : terminal.snapshots) {
    if (shot.RowText(row).find(text) != std::string::npos) return true;
  }
  return false;
}

// Every screen the program waited on, for a failure message.
std::string Screens(const RecordingTerminal& terminal) {
  // Streamed into a failing expectation, so this text is only built when the check fails.
  std::string text;
  for (const testing::Snapshot& shot : terminal.snapshots) {
    text += "----\n";
    for (int row = 1; row <= 25; ++row) text += shot.RowText(row) + "\n";
  }
  return text;
}

// Builds a catalog image in memory: the header, two bytes holding 2 and 0, then the records for
// Alpha and Beta. The 2 has to match the number of titles in the loop.
std::string TwoEntryCatalog() {
  const CatalogHeader header = BuildCatalogHeader(ProgramLine, "from the command line");
  std::string bytes(reinterpret_cast<const char*>(header.data()), header.size());
  // The explicit length keeps the zero byte, which would otherwise end the string after one
  // character.
  bytes += std::string("\x02\x00", 2);
  for (const char* title : {"Alpha", "Beta"}) {
    EntryRecord e;
    e.Field(TitleField) = title;
    std::uint8_t payload[kMaxEncodedEntry];
    const int n = EncodeEntry(e, payload);
    // Each record starts with its payload length in one byte and a zero after it, so the encoded
    // entry must stay below 256 bytes. The kind byte is not counted in n.
    bytes += static_cast<char>(n);
    bytes += '\0';
    bytes += static_cast<char>(kEntryRecordKind);
    bytes.append(reinterpret_cast<const char*>(payload), static_cast<std::size_t>(n));
  }
  return bytes;
}

TEST(ProgramTest, CatalogArgumentIsLoadedAfterTheInformationScreen) {
  TempDir current("qlz-shell-arg");
  {
    // The inner scope closes the stream, so the bytes are written out before the program opens the
    // file.
    std::ofstream out(current.Dir() + "games.qlx", std::ios::binary);
    out << TwoEntryCatalog();
  }
  PlacedFileSystem files(current.Dir(), testing::BuildDirectory());
  RecordingTerminal terminal;
  terminal.PressKey(keys::Space);  // information screen
  // Typed after the load: its progress panel polls the keyboard once per record.
  terminal.PressKeyLater(0x1E41, 1000);  // A: statistics
  // Second A: the highlight goes from item 1 to 4 with the first and to 6 with this one. Enter
  // opens the statistics and Esc leaves them.
  terminal.TypeText("A");
  terminal.PressKey(keys::Enter);
  terminal.PressKey(keys::Esc);
  terminal.TypeText("L");  // from item 6 the next L is item 9
  terminal.PressKey(keys::Enter);
  const ProgramRun run = RunWith(files, terminal, {"M"}, "games.qlx");
  EXPECT_EQ(run.result.exit_code, 0);
  EXPECT_TRUE(Showed(terminal, 13, "2 catalog entries")) << Screens(terminal);
  // The argument was relative; the panel is expected to show it with the current directory in
  // front.
  EXPECT_TRUE(Showed(terminal, 5, current.Dir() + "games.qlx"));
  EXPECT_TRUE(Showed(terminal, 7, "from the command line"));
  EXPECT_EQ(terminal.PendingKeys(), 0u);
}

// A failed load does not end the program: the menu still comes up, and leaving it normally gives
// exit code 0.
TEST(ProgramTest, CatalogArgumentThatFailsToLoadShowsTheLoadMessage) {
  TempDir current("qlz-shell-arg2");
  PlacedFileSystem files(current.Dir(), testing::BuildDirectory());
  RecordingTerminal terminal;
  terminal.PressKey(keys::Space);
  terminal.PressKeyLater(keys::Space, 1000);  // the message
  terminal.TypeText("AA");                    // statistics is refused: nothing is open
  terminal.PressKey(keys::Enter);
  terminal.PressKey(keys::Space);
  terminal.TypeText("L");
  terminal.PressKey(keys::Enter);
  const ProgramRun run = RunWith(files, terminal, {}, current.Dir() + "MISSING.QLX");
  EXPECT_EQ(run.result.exit_code, 0);
  // The message of the load command, on the plain background below the title: what the
  // information screen showed there is gone.
  const testing::Snapshot* message = nullptr;
  // Without a break the last matching screen wins. The pointer stays valid because the run is over
  // and snapshots no longer grows.
  for (const testing::Snapshot& shot : terminal.snapshots) {
    for (int row = 1; row <= 25; ++row) {
      if (shot.RowText(row).find("An error occurred while trying to access drive") !=
          std::string::npos)
        message = &shot;
    }
  }
  ASSERT_NE(message, nullptr);
  for (int row = 19; row <= 24; ++row) {
    // Taking 78 characters from index 1 leaves out columns 1 and 80, where the frame stands.
    EXPECT_EQ(message->RowText(row).substr(1, 78), std::string(78, ' ')) << row;
  }
  EXPECT_EQ(terminal.PendingKeys(), 0u);
}

TEST(ProgramTest, CatalogArgumentNoLocationHoldsIsRefusedBeforeTheTerminal) {
  TempDir current("qlz-shell-arg3");
  PlacedFileSystem files(current.Dir(), testing::BuildDirectory());
  // An 11-character base name, a path with no file name, and a four-character extension. Exit code
  // 2 sets these apart from the 1 of a failed start.
  for (const char* arg : {"toolongname.qlx", "dir/", "x/GAMES.QLXX"}) {
    RecordingTerminal terminal;
    const ProgramRun run = RunWith(files, terminal, {}, arg);
    EXPECT_EQ(run.result.exit_code, 2) << arg;
    EXPECT_EQ(run.terminal_starts, 0) << arg;
    EXPECT_NE(run.errors.find(std::string("qlzindex: ") + arg + ": "), std::string::npos)
        << run.errors;
    EXPECT_NE(run.errors.find("Usage: qlzindex"), std::string::npos) << run.errors;
  }
}

TEST(ProgramTest, NoTerminalIsAFailureWithItsReason) {
  TempDir current("qlz-shell-noterm");
  PlacedFileSystem files(current.Dir(), testing::BuildDirectory());
  std::ostringstream out;
  std::ostringstream errors;
  // Set up by hand because the factory in RunWith never fails. The library is in place, so the
  // failure can only come from the terminal, and the empty output confirms that the library
  // message was not printed.
  ProgramSetup setup{files,
                     {},
                     [](std::string& error) -> Terminal* {
                       error = "The standard output is not a terminal.";
                       return nullptr;
                     },
                     out,
                     errors,
                     std::string(),
                     std::string()};
  const ProgramResult result = RunProgram(setup);
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(errors.str(), "qlzindex: The standard output is not a terminal.\n");
  EXPECT_TRUE(out.str().empty());
}

// The parameter is the one program argument; an empty string means that none is passed.
class ExitScreenTest : public ::testing::TestWithParam<const char*> {};

TEST_P(ExitScreenTest, KeepsTheFramedTitleWithTheTelephoneLine) {
  PlacedFileSystem files(testing::BuildDirectory(), "/nonexistent/");
  RecordingTerminal terminal;
  terminal.PressKey(keys::Space);
  terminal.TypeText("LL");
  terminal.PressKey(keys::Enter);
  std::vector<std::string> args;
  if (*GetParam() != '\0') args.emplace_back(GetParam());
  const ProgramRun run = RunWith(files, terminal, args);
  ASSERT_EQ(run.result.exit_code, 0);

  // The frame around rows 1-11, in the screen ground colour of the menu's own frame.
  const std::uint8_t ground = terminal.snapshots.front().At(1, 2).attr;
  const struct {
    int row, col;
    std::uint8_t ch;
  } corners[] = {{1, 1, 0xDA}, {1, 80, 0xBF}, {11, 1, 0xC0}, {11, 80, 0xD9},
                 {6, 1, 0xB3}, {6, 80, 0xB3}, {11, 40, 0xC4}};
  for (const auto& c : corners) {
    // Read from the terminal itself, since the exit screen is drawn after the last key and no
    // snapshot holds it.
    EXPECT_EQ(terminal.CellAt(c.row, c.col).ch, c.ch) << c.row << "," << c.col;
    EXPECT_EQ(terminal.CellAt(c.row, c.col).attr, ground) << c.row << "," << c.col;
  }
  // The telephone line, centred on row 10.
  const std::string row10 = terminal.RowText(10);
  const std::size_t at = row10.find(shell_text::kTelephone);
  ASSERT_NE(at, std::string::npos) << row10;
  // Index 0 is the frame, leaving 78 cells inside. A 41-character text found at index 19 has 18
  // blanks on its left and 79 - 60 = 19 on its right, which passes. The values are unsigned, so
  // the smaller is taken from the larger.
  const std::size_t left = at - 1;  // blanks between the frame and the text
  const std::size_t right = 80 - 1 - (at + shell_text::kTelephone.size());
  EXPECT_LE(left > right ? left - right : right - left, 1u);
  // The title stays inside the frame.
  EXPECT_NE(terminal.RowText(2).substr(1, 78), std::string(78, ' '));
  // Everything below is blank light grey on black, with the cursor under the frame.
  for (int row = 12; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) {
      // Stops at the first wrong cell; otherwise a bad clear could report all 1120 cells.
      ASSERT_EQ(terminal.CellAt(row, col), (Cell{' ', 7})) << row << "," << col;
    }
  }
  EXPECT_EQ(terminal.CursorRow(), 12);
  EXPECT_EQ(terminal.CursorCol(), 1);

  // The same rows, to print once the terminal is put back (in the terminal's glyphs).
  ASSERT_EQ(run.result.farewell.size(), 11u);
  for (std::size_t i = 0; i < 11; ++i)
    EXPECT_EQ(run.result.farewell[i], terminal.RowText(static_cast<int>(i) + 1));
  // Searching backwards from position 0 tests for a prefix: the row must begin with the corner and
  // the top edge.
  EXPECT_EQ(run.result.farewell[0].rfind("\xDA\xC4", 0), 0u);
}

INSTANTIATE_TEST_SUITE_P(ColourAndMono, ExitScreenTest, ::testing::Values("", "M"));

}  // namespace
}  // namespace qlz

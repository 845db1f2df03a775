#include "shell/program.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "shell/main_menu.h"
#include "shell_test_support.h"

namespace qlz {
namespace {

using testing::PlacedFileSystem;
using testing::RecordingTerminal;

// An empty directory of its own for one test, removed afterwards.
class TempDir {
 public:
  explicit TempDir(const std::string& name)
      : path_(std::filesystem::temp_directory_path() /
              (name + "-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()))) {
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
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

ProgramRun RunWith(PlacedFileSystem& files, RecordingTerminal& terminal,
                   std::vector<std::string> args) {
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
                     std::string()};
  run.result = RunProgram(setup);
  run.out = out.str();
  run.errors = errors.str();
  return run;
}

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
  EXPECT_EQ(run.result.exit_code, 0);
  EXPECT_EQ(run.terminal_starts, 0);
  EXPECT_EQ(terminal.PresentCount(), 0);
  EXPECT_TRUE(run.result.farewell.empty());
}

TEST(ProgramTest, LibraryBesideTheProgramIsFound) {
  TempDir current("qlz-shell-cwd2");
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
    EXPECT_EQ(terminal.CellAt(c.row, c.col).ch, c.ch) << c.row << "," << c.col;
    EXPECT_EQ(terminal.CellAt(c.row, c.col).attr, ground) << c.row << "," << c.col;
  }
  // The telephone line, centred on row 10.
  const std::string row10 = terminal.RowText(10);
  const std::size_t at = row10.find(shell_text::kTelephone);
  ASSERT_NE(at, std::string::npos) << row10;
  const std::size_t left = at - 1;  // blanks between the frame and the text
  const std::size_t right = 80 - 1 - (at + shell_text::kTelephone.size());
  EXPECT_LE(left > right ? left - right : right - left, 1u);
  // The title stays inside the frame.
  EXPECT_NE(terminal.RowText(2).substr(1, 78), std::string(78, ' '));
  // Everything below is blank light grey on black, with the cursor under the frame.
  for (int row = 12; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) {
      ASSERT_EQ(terminal.CellAt(row, col), (Cell{' ', 7})) << row << "," << col;
    }
  }
  EXPECT_EQ(terminal.CursorRow(), 12);
  EXPECT_EQ(terminal.CursorCol(), 1);

  // The same rows, to print once the terminal is put back (in the terminal's glyphs).
  ASSERT_EQ(run.result.farewell.size(), 11u);
  for (std::size_t i = 0; i < 11; ++i)
    EXPECT_EQ(run.result.farewell[i], terminal.RowText(static_cast<int>(i) + 1));
  EXPECT_EQ(run.result.farewell[0].rfind("\xDA\xC4", 0), 0u);
}

INSTANTIATE_TEST_SUITE_P(ColourAndMono, ExitScreenTest, ::testing::Values("", "M"));

}  // namespace
}  // namespace qlz

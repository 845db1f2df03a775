/*
 * Exercises ScreenLibrary from finding its file to drawing its images and prompting when a read
 * fails. Sources are compiled in memory, written to scratch folders and opened through TestFiles,
 * which redirects the searched directories and injects read faults; results are read from cell
 * blocks or from a TextScreen over a MemoryTerminal. A library must be opened before its items are
 * loaded. Opening gives 0 for success, 1 for no file and 2 for a file that cannot be used, and
 * many tests damage or patch the file to tell these apart. Images kept in memory and images read
 * on demand are checked separately, because only the latter can fail after opening.
 */
#include "screen/screen_library.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/posix_file_system.h"
#include "platform/program_exit.h"
#include "screen/text_screen.h"
#include "support/fault_file_system.h"
#include "support/memory_terminal.h"
#include "tests/screen/library_sources.h"

namespace qlz {
namespace {

using namespace qlz::testing;
namespace fs = std::filesystem;

// Files on disk, with the current and the program directory pointing into the test's
// own folder.
class TestFiles : public FaultFileSystem {
 public:
  using FaultFileSystem::FaultFileSystem;
  // Both directories come from strings that a test may change between opens. SetUp gives them a
  // trailing slash, and a test that replaces one keeps that form.
  std::string CurrentDirectory() override { return cwd; }
  std::string ProgramDirectory() override { return program; }
  std::string cwd;
  std::string program;
};

// The library most tests share. Records 1, 2, 3 and 5 feed the colour scheme, and 4 is left out to
// test the defaults. Record 44 is the palette of all the images. Image 6 has mixed attributes, 7
// to 10 have sizes chosen for centring, and 26 and 27 lie beyond the resident part, so they are
// read from the file when needed.
const std::string& SmallSource() {
  static const std::string text =
      RecordSource(
          1, {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D},
          {0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2D}) +
      RecordSource(2, {0x31, 0x32, 0x33, 0x34}, {0x41, 0x42, 0x43, 0x44}) +
      RecordSource(3, {0x51, 0x52}, {0x61, 0x62}) +
      RecordSource(5, {0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77},
                   {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x08}) +
      RecordSource(44, {0x1F, 0x2E, 0x3D, 0x4C}, {0x07, 0x70, 0x0F, 0x01}) +
      ImageSource(6, 44, {"AB  ", "CDEE"}, {"0123", "3210"}) + SizedImage(7, 44, 40, 2) +
      SizedImage(8, 44, 80, 1) + SizedImage(9, 44, 78, 23) + SizedImage(10, 44, 79, 24) +
      ImageSource(26, 44, {"HELP", "PAGE"}, {}, '2') + ImageSource(27, 44, {"MORE"}, {}, '3');
  return text;
}

// Joins the rows without a separator, so the two rows of image 6 read "AB  CDEE". A block of width
// 0 gives an empty string.
std::string Chars(const CellBlock& block) {
  std::string s;
  for (int i = 0; i < block.width * block.height; ++i)
    s.push_back(static_cast<char>(block.cells[i].ch));
  return s;
}
std::vector<int> Attrs(const CellBlock& block) {
  std::vector<int> v;
  for (int i = 0; i < block.width * block.height; ++i) v.push_back(block.cells[i].attr);
  return v;
}

// Gives each test its own folder tree and a library wired to it. The order of the members matters:
// files_ refers to posix_, screen_ to terminal_, and library_ to both files_ and screen_, so each
// must be declared after what it uses.
class LibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep tests that run at the same time out of each other's
    // folders. Whatever an earlier run left under the same name is removed first.
    root_ = fs::path(::testing::TempDir()) /
            ("qlz_library_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    for (const char* dir : {"cwd", "prog", "share"}) fs::create_directories(root_ / dir);
    files_.cwd = (root_ / "cwd").string() + "/";
    files_.program = (root_ / "prog").string() + "/";
    files_.SetMountPoint("/media/floppy");
    library_.SetDataDirectory((root_ / "share").string());
    // Only compiled here, not written to disk. Until a test calls OpenSmall or Put, none of the
    // three folders holds a library.
    small_ = CompileText(SmallSource());
  }
  void TearDown() override { fs::remove_all(root_); }

  std::string PathIn(const char* dir) const { return (root_ / dir / "VUZODUZA.TSL").string(); }
  void Put(const char* dir, const std::vector<std::uint8_t>& bytes) const {
    std::ofstream out(PathIn(dir), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }
  // Changes bytes of the library in place while it is open.
  void Patch(std::size_t at, const std::vector<std::uint8_t>& bytes) const {
    // Opening for both reading and writing keeps the rest of the file; an output stream alone
    // would empty it. Only the bytes from the given offset on are replaced.
    std::fstream out(PathIn("cwd"), std::ios::binary | std::ios::in | std::ios::out);
    out.seekp(static_cast<std::streamoff>(at));
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }
  // Writes the good library to the current directory, which is searched first, and opens it. The
  // callback stays in use after opening: the library calls it when a later read of an on-demand
  // image fails.
  int OpenSmall(std::function<void()> on_failure = {}) {
    Put("cwd", small_);
    return library_.OpenScreenLibrary("VUZODUZA.TSL", std::move(on_failure));
  }

  fs::path root_;
  PosixFileSystem posix_;
  TestFiles files_{posix_};
  MemoryTerminal terminal_;
  TextScreen screen_{terminal_};
  ScreenLibrary library_{files_, screen_};
  std::vector<std::uint8_t> small_;
};

TEST_F(LibraryTest, OpensFromTheFirstPlaceThatHasTheFile) {
  // Each place holds a library whose record 2 tells them apart.
  auto marked = [](int mark) {
    return CompileText(RecordSource(2, {mark, 0, 0, 0}, {0, 0, 0, 0}));
  };
  struct Case {
    std::vector<const char*> dirs;
    const char* expected;
  } cases[] = {
      {{"cwd", "prog", "share"}, "cwd"},
      {{"prog", "share"}, "prog"},
      {{"share"}, "share"},
  };
  for (const Case& c : cases) {
    // Clears the copies of the previous case, since a leftover in an earlier place would be found
    // first.
    for (const char* dir : {"cwd", "prog", "share"}) fs::remove(PathIn(dir));
    for (const char* dir : c.dirs) Put(dir, marked(dir[0]));
    EXPECT_EQ(library_.OpenScreenLibrary("VUZODUZA.TSL", {}), 0) << c.expected;
    EXPECT_EQ(library_.LibraryPath(), PathIn(c.expected));
    // The mark is the first letter of the folder name, so the content read, and not just the
    // reported path, proves which copy was opened.
    EXPECT_EQ(library_.ReadDataRecord(2)[0], c.expected[0]);
    EXPECT_EQ(library_.LibraryName(), "VUZODUZA");
    // The drive is the mount point set in SetUp, whichever folder the file came from.
    EXPECT_EQ(library_.LibraryDrive(), "/media/floppy");
  }
}

TEST_F(LibraryTest, WithoutADataFolderSetItIsFoundFromTheProgramsFolder) {
  // An installed tree: PREFIX/bin/qlzindex and PREFIX/share/qlzindex/VUZODUZA.TSL.
  fs::create_directories(root_ / "prefix" / "bin");
  fs::create_directories(root_ / "prefix" / "share" / "qlzindex");
  const fs::path installed = root_ / "prefix" / "share" / "qlzindex" / "VUZODUZA.TSL";
  {
    std::ofstream out(installed, std::ios::binary);
    out.write(reinterpret_cast<const char*>(small_.data()),
              static_cast<std::streamsize>(small_.size()));
  }
  files_.program = (root_ / "prefix" / "bin").string() + "/";
  // A new object is needed because library_ already had its data directory set in SetUp.
  ScreenLibrary installed_library(files_, screen_);
  EXPECT_EQ(installed_library.OpenScreenLibrary("VUZODUZA.TSL", {}), 0);
  // Both paths are normalised first, so that a route through the program's folder and the direct
  // path compare equal.
  EXPECT_EQ(fs::weakly_canonical(installed_library.LibraryPath()), fs::weakly_canonical(installed));
  // A data folder set to nothing searches only the first two places.
  ScreenLibrary nowhere(files_, screen_);
  nowhere.SetDataDirectory("");
  // The installed tree still exists, yet the file is not found: setting an empty data directory
  // differs from never setting one.
  EXPECT_EQ(nowhere.OpenScreenLibrary("VUZODUZA.TSL", {}), 1);
}

TEST_F(LibraryTest, MissingEverywhereIsResultOne) {
  EXPECT_EQ(library_.OpenScreenLibrary("VUZODUZA.TSL", {}), 1);
  // An unreadable header is result 2, not 1.
  files_.FailNth(FaultOp::Read, 1, io::ReadFault);
  // OpenSmall does write the file this time, so the failing first read can only be reported as
  // unusable, not as missing.
  EXPECT_EQ(OpenSmall(), 2);
}

TEST_F(LibraryTest, DamagedFilesAreResultTwo) {
  // These offsets come from the good file, before any damage. At an image's offset stand its
  // width, its height and then its first attribute word. The first word of the file is
  // ResidentSize and the second is ScratchSize.
  const int off6 = ItemOffset(small_, 6);
  const int off7 = ItemOffset(small_, 7);
  const int resident = Word(small_, 0);
  using Bytes = std::vector<std::uint8_t>;
  struct Case {
    const char* what;
    std::function<void(Bytes&)> damage;
  } cases[] = {
      {"shorter than the header", [](Bytes& b) { b.resize(3); }},
      {"ResidentSize past the end of the file",
       [](Bytes& b) { SetWord(b, 0, static_cast<int>(b.size()) + 1); }},
      {"ResidentSize inside the header", [](Bytes& b) { SetWord(b, 0, 4); }},
      {"directory runs past the resident part",
       [](Bytes& b) { SetWord(b, 0, tsl::EntryOffset(3) + 2); }},
      {"item offset inside the directory",
       [](Bytes& b) { SetWord(b, static_cast<std::size_t>(tsl::EntryOffset(6)), 9); }},
      {"image offset past the end of the file",
       [](Bytes& b) {
         SetWord(b, static_cast<std::size_t>(tsl::EntryOffset(27)), static_cast<int>(b.size()));
       }},
      {"ScratchSize too small for the on-demand images", [](Bytes& b) { SetWord(b, 2, 0); }},
      {"palette is an image", [](Bytes& b) { ItemByte4(b, 6) = 7; }},
      {"palette is absent", [](Bytes& b) { ItemByte4(b, 6) = 43; }},
      {"record length 0", [](Bytes& b) { ItemByte4(b, 2) = 0; }},
      {"record length 17", [](Bytes& b) { ItemByte4(b, 2) = 17; }},
      {"record past the resident part",
       [&](Bytes& b) {
         SetWord(b, static_cast<std::size_t>(tsl::EntryOffset(44)), resident - 20);
       }},
      {"image width 0", [&](Bytes& b) { b[static_cast<std::size_t>(off6)] = 0; }},
      {"image width 81", [&](Bytes& b) { b[static_cast<std::size_t>(off6)] = 81; }},
      {"image height 26", [&](Bytes& b) { b[static_cast<std::size_t>(off6 + 1)] = 26; }},
      {"attribute counts beyond W x H",
       [&](Bytes& b) { SetWord(b, static_cast<std::size_t>(off6 + 2), 0xF0FF); }},
      {"attribute count 0", [&](Bytes& b) { SetWord(b, static_cast<std::size_t>(off6 + 2), 0); }},
      {"run word with its top bit set",
       [&](Bytes& b) {
         // The first run of image 6 (one cell) becomes 2049 cells.
         const auto at = static_cast<std::size_t>(off6 + 2);
         // The low byte of a run word and its top four bits form the count, and the four bits
         // between are the palette index. Setting the top bit therefore adds 8 * 256 = 2048 cells
         // to a run of 1.
         SetWord(b, at, Word(b, at) | 0x8000);
       }},
      {"character run of count 0",
       [&](Bytes& b) {
         // The run of 78 dots across the row end of image 7.
         for (std::size_t i = static_cast<std::size_t>(off7); i + 2 < b.size(); ++i) {
           // A character run is stored as 0, count, character. Image 7 is 40 by 2 with an X first
           // and a Z last, so 39 dots end row one and 39 begin row two, which makes a single run
           // of 78.
           if (b[i] == 0 && b[i + 1] == 78 && b[i + 2] == '.') {
             b[i + 1] = 0;
             return;
           }
         }
         FAIL() << "no run of 78 dots";
       }},
      {"last resident image runs past the resident part",
       [&](Bytes& b) { SetWord(b, 0, resident - 1); }},
  };
  for (const Case& c : cases) {
    // Each case starts from a fresh copy, so it carries one kind of damage only.
    Bytes bytes = small_;
    c.damage(bytes);
    Put("cwd", bytes);
    EXPECT_EQ(library_.OpenScreenLibrary("VUZODUZA.TSL", {}), 2) << c.what;
    // Nothing of the damaged file is used afterwards.
    EXPECT_EQ(library_.LoadImage(6).width, 0) << c.what;
    // A refused library behaves as if it had no items: images have width 0 and records are filled
    // with 7.
    EXPECT_EQ(library_.ReadDataRecord(1)[0], 7) << c.what;
  }
  // The undamaged file opens.
  Put("cwd", small_);
  EXPECT_EQ(library_.OpenScreenLibrary("VUZODUZA.TSL", {}), 0);
}

// Randomly damaged copies of a good file: whatever opens must load every item without
// touching memory outside the library's buffers (the sanitizer build checks that).
TEST_F(LibraryTest, RandomDamageNeverReadsOutOfBounds) {
  struct GiveUp {};
  // The fixed seed makes every run produce the same damage, so a failing round can be repeated
  // from its number.
  std::uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    // The low bits of such a generator repeat after short periods. Dropping eight of them leaves
    // 24 usable bits.
    return (seed >> 8) & 0xFFFFFF;
  };
  int opened = 0;
  for (int round = 0; round < 1500; ++round) {
    std::vector<std::uint8_t> bytes = small_;
    const int flips = 1 + static_cast<int>(next() % 4);
    for (int i = 0; i < flips; ++i) {
      // Mostly the header and the directory, where one byte changes the most.
      const std::size_t span = next() % 2 == 0 ? 200 : bytes.size();
      bytes[next() % span] = static_cast<std::uint8_t>(next());
    }
    // About one copy in eight is also cut short, to any length from 0 up to one byte less than it
    // had.
    if (next() % 8 == 0) bytes.resize(next() % bytes.size());
    Put("cwd", bytes);
    // A damaged on-demand image would be retried for ever, as nothing repairs the file. Throwing
    // from the failure callback gets out of that loop.
    const int result = library_.OpenScreenLibrary("VUZODUZA.TSL", [] { throw GiveUp{}; });
    ASSERT_TRUE(result == 0 || result == 2) << round;
    if (result != 0) continue;
    ++opened;
    // The range covers records, images and numbers with no item. The try block sits inside the
    // loop, so giving up on one image does not skip the rest.
    for (int n = 0; n <= 50; ++n) {
      try {
        const CellBlock block = library_.LoadImage(n);
        EXPECT_LE(block.width * block.height, kScreenCells);
        library_.ShowScreen(0, 0, n);
      } catch (const GiveUp&) {
      }
      library_.ReadDataRecord(n);
    }
  }
  // Some of the damage leaves the file usable, so the loading path was exercised.
  EXPECT_GT(opened, 0);
}

TEST(DecodeImageRuns, RunsCrossRowEnds) {
  // 3 x 2: attribute runs of 4 (index 1) and 2 (index 2); characters A, four x, B.
  const std::vector<std::uint8_t> bytes = {3, 2, 0x04, 0x01, 0x02, 0x02, 'A', 0, 4, 'x', 'B'};
  ImageRuns runs;
  std::size_t used = 0;
  // The attribute runs come first and end when their counts reach W x H; the characters follow at
  // once and must reach the same total. Nothing marks the border between the two, so a wrong sum
  // would shift everything after it. Here all 11 bytes are used.
  ASSERT_TRUE(DecodeImageRuns(bytes.data(), bytes.size(), runs, used));
  EXPECT_EQ(used, bytes.size());
  EXPECT_EQ(std::string(runs.ch, runs.ch + 6), "AxxxxB");
  EXPECT_EQ(std::vector<int>(runs.index, runs.index + 6), (std::vector<int>{1, 1, 1, 1, 2, 2}));

  // A full screen in one attribute run: 2000 = 7 * 256 + 208 uses the high count bits.
  std::vector<std::uint8_t> full = {80, 25, 208, 0x7A};
  // The count of a character run is a single byte, so 2000 cells need several runs: 7 * 255 =
  // 1785, and 215 more complete the screen.
  for (int i = 0; i < 7; ++i) full.insert(full.end(), {0, 255, '#'});
  full.insert(full.end(), {0, 215, '#'});
  ASSERT_TRUE(DecodeImageRuns(full.data(), full.size(), runs, used));
  EXPECT_EQ(runs.index[0], 0xA);
  EXPECT_EQ(runs.index[1999], 0xA);
  EXPECT_EQ(runs.ch[1999], '#');
}

TEST(DecodeImageRuns, RejectsMalformedBytes) {
  // Each case is a good image but for the one fault it names.
  auto with_chars = [](std::vector<std::uint8_t> head, int n) {
    // Appends exactly as many characters as the size asks for, so that such a case can be refused
    // only for its width or height.
    head.insert(head.end(), static_cast<std::size_t>(n), 'x');
    return head;
  };
  // In the two cases with a count of 0, the bytes that follow would fill both cells if the empty
  // run were merely skipped. They must be refused all the same.
  const std::vector<std::vector<std::uint8_t>> bad = {
      {},
      {2},
      {0, 1, 0x01, 0x00, 'a'},                   // W 0
      with_chars({81, 1, 0x51, 0x00}, 81),       // W 81
      with_chars({1, 26, 0x1A, 0x00}, 26),       // H 26
      {2, 1, 0x01, 0x00},                        // attribute counts stop short, bytes end
      {2, 1, 0x03, 0x00, 'a', 'b'},              // attribute count past W x H
      {2, 1, 0x00, 0x00, 0x02, 0x00, 'a', 'b'},  // attribute count 0
      {2, 1, 0x02, 0x80, 'a', 'b'},              // top bit of the run word: 2050 cells
      {2, 1, 0x02, 0x00, 'a'},                   // characters stop short
      {2, 1, 0x02, 0x00, 0, 3, 'a'},             // character run past W x H
      {2, 1, 0x02, 0x00, 0, 0, 'a', 'b', 'c'},   // character run of 0
      {2, 1, 0x02, 0x00, 'a', 0, 1},             // run cut off before its character
  };
  for (const auto& bytes : bad) {
    ImageRuns runs;
    std::size_t used = 0;
    EXPECT_FALSE(DecodeImageRuns(bytes.data(), bytes.size(), runs, used))
        << "bytes: " << ::testing::PrintToString(bytes);
  }
}

TEST_F(LibraryTest, LoadImageTakesTheColourOrTheMonoHalfOfItsPalette) {
  ASSERT_EQ(OpenSmall(), 0);
  const CellBlock color = library_.LoadImage(6);
  EXPECT_EQ(color.width, 4);
  EXPECT_EQ(color.height, 2);
  EXPECT_EQ(Chars(color), "AB  CDEE");
  // Each digit of the attribute rows picks a byte of record 44, so 0123 becomes 1F 2E 3D 4C and
  // 3210 the reverse. The monochrome half is indexed in the same way.
  EXPECT_EQ(Attrs(color), (std::vector<int>{0x1F, 0x2E, 0x3D, 0x4C, 0x4C, 0x3D, 0x2E, 0x1F}));

  // The choice is applied when an image is loaded, so it can change without reopening the library.
  library_.SetUseColor(false);
  const CellBlock mono = library_.LoadImage(6);
  EXPECT_EQ(Chars(mono), "AB  CDEE");
  EXPECT_EQ(Attrs(mono), (std::vector<int>{0x07, 0x70, 0x0F, 0x01, 0x01, 0x0F, 0x70, 0x07}));

  // Items that are not pictures of this library give nothing to draw.
  for (const int n : {0, 1, 11, 44, 300}) EXPECT_EQ(library_.LoadImage(n).width, 0) << n;
}

TEST_F(LibraryTest, DataRecordsAndColorScheme) {
  ASSERT_EQ(OpenSmall(), 0);
  using Record = std::array<std::uint8_t, 16>;
  // Record 2 stores four colour bytes; the result has 16 places in any case, and those without a
  // stored byte hold 7.
  EXPECT_EQ(library_.ReadDataRecord(2),
            (Record{0x31, 0x32, 0x33, 0x34, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7}));
  Record sevens;
  sevens.fill(7);
  EXPECT_EQ(library_.ReadDataRecord(4), sevens);
  EXPECT_EQ(library_.ReadDataRecord(99), sevens);

  ColorScheme scheme;
  library_.LoadColorScheme(scheme);
  // Records 1 to 5 go, in order, to Colors, ListColors, MenuColors, HelpColors and ChooserColors.
  EXPECT_EQ(scheme.Colors[0], 0x10);
  EXPECT_EQ(scheme.Colors[13], 0x1D);
  EXPECT_EQ(std::vector<int>(scheme.ListColors, scheme.ListColors + 4),
            (std::vector<int>{0x31, 0x32, 0x33, 0x34}));
  // Record 3 has two bytes, record 4 is absent: the rest stays 7.
  EXPECT_EQ(std::vector<int>(scheme.MenuColors, scheme.MenuColors + 4),
            (std::vector<int>{0x51, 0x52, 7, 7}));
  EXPECT_EQ(std::vector<int>(scheme.HelpColors, scheme.HelpColors + 4),
            (std::vector<int>{7, 7, 7, 7}));
  EXPECT_EQ(std::vector<int>(scheme.ChooserColors, scheme.ChooserColors + 7),
            (std::vector<int>{0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77}));

  // Switching the setting does not alter a scheme that is already filled. It has to be loaded
  // again to get the monochrome bytes.
  library_.SetUseColor(false);
  library_.LoadColorScheme(scheme);
  EXPECT_EQ(scheme.Colors[0], 0x20);
  EXPECT_EQ(scheme.ChooserColors[6], 0x08);
}

TEST_F(LibraryTest, OnDemandImageIsReadFromTheFile) {
  ASSERT_EQ(OpenSmall(), 0);
  const int off26 = ItemOffset(small_, 26);
  // Image 26 starts right where the resident part ends, so it is the first item that has to be
  // fetched from disk.
  ASSERT_EQ(off26, library_.ResidentSize());

  // The count is taken after opening, which reads the file too, so that only reads caused by
  // LoadImage are compared.
  const int reads = files_.Calls(FaultOp::Read);
  EXPECT_EQ(Chars(library_.LoadImage(6)), "AB  CDEE");
  EXPECT_EQ(files_.Calls(FaultOp::Read), reads) << "resident images need no read";

  const CellBlock help = library_.LoadImage(26);
  EXPECT_EQ(Chars(help), "HELPPAGE");
  // Image 26 is filled with digit 2, and byte 2 of the colour half of record 44 is 0x3D.
  EXPECT_EQ(help.cells[0].attr, 0x3D);
  EXPECT_GT(files_.Calls(FaultOp::Read), reads);

  // Changed on disk after opening: the new bytes are what shows, so nothing was cached.
  // Image 26 is 2 + 2 bytes of W, H and its one attribute word, then its characters.
  Patch(static_cast<std::size_t>(off26 + 4 + 1), {'A'});
  // The patched byte is the second character, the E of HELP. Image 27 lies apart from it and is
  // unchanged.
  EXPECT_EQ(Chars(library_.LoadImage(26)), "HALPPAGE");
  EXPECT_EQ(Chars(library_.LoadImage(27)), "MORE");
}

TEST_F(LibraryTest, FailedReadsRunTheFailureOperationAndRetry) {
  int failures = 0;
  // The library gets a small lambda that calls this variable by reference. Assigning a new
  // function here changes what happens on failure without reopening the library.
  std::function<void()> on_failure = [&] {
    ++failures;
    if (failures == 3) files_.Clear(FaultOp::Read);
  };
  ASSERT_EQ(OpenSmall([&] { on_failure(); }), 0);

  // The last argument makes the fault persist: reads keep failing until the third failure call
  // clears it, and the next attempt succeeds.
  files_.FailNth(FaultOp::Read, 1, io::DriveNotReady, true);
  EXPECT_EQ(Chars(library_.LoadImage(27)), "MORE");
  EXPECT_EQ(failures, 3);

  // A damaged image on disk is handled like a failed read: prompt, then read again.
  const int off26 = ItemOffset(small_, 26);
  // A width of 0 makes the image invalid although the read itself works. The callback writes the
  // true width of 4 back, so a single failure is enough.
  Patch(static_cast<std::size_t>(off26), {0});
  failures = 0;
  on_failure = [&] {
    ++failures;
    Patch(static_cast<std::size_t>(off26), {4});
  };
  EXPECT_EQ(Chars(library_.LoadImage(26)), "HELPPAGE");
  EXPECT_EQ(failures, 1);
}

TEST_F(LibraryTest, ShowScreenCentres) {
  ASSERT_EQ(OpenSmall(), 0);
  struct Case {
    // A row or column of 0 asks for centring, each on its own. The top row is (24 - height) div 2
    // + 1, counting 24 rows of the 25, and the left column is (80 - width) div 2 + 1. A height of
    // 1 gives row 12, and a width of 78 gives column 2.
    int row, col, image, top, left, height, width;
  } cases[] = {
      {10, 0, 7, 10, 21, 2, 40},  // 40 wide: column 21
      {0, 0, 7, 12, 21, 2, 40},   // 2 high: (24 - 2) div 2 + 1
      {0, 0, 8, 12, 1, 1, 80},    // 80 wide: column 1
      {0, 0, 9, 1, 2, 23, 78},    // 23 high and 78 wide are still centred
      {0, 0, 10, 1, 1, 24, 79},   // 24 high and 79 wide start at 1
      {5, 7, 6, 5, 7, 2, 4},      // given positions stay
  };
  for (const Case& c : cases) {
    // Blanks the screen between cases, leaving cells equal to Cell{}, so that the checks beside
    // the image find nothing from an earlier one.
    screen_.FillRect(1, 1, 25, 80, 7, ' ');
    library_.ShowScreen(c.row, c.col, c.image);
    const int bottom = c.top + c.height - 1;
    const int right = c.left + c.width - 1;
    if (c.image != 6) {
      // The sized images use palette index 1, which is 0x2E in the colour half of record 44.
      // Finding X and Z at opposite corners fixes both the position and the size.
      EXPECT_EQ(screen_.CellAt(c.top, c.left), (Cell{'X', 0x2E})) << c.image;
      EXPECT_EQ(screen_.CellAt(bottom, right).ch, 'Z') << c.image;
    } else {
      EXPECT_EQ(screen_.CellAt(c.top, c.left).ch, 'A');
      EXPECT_EQ(screen_.CellAt(bottom, right).ch, 'E');
    }
    // The cells just outside each edge must be untouched. Each check is skipped where the image
    // reaches the border of the screen and has no neighbour there.
    if (c.left > 1) {
      EXPECT_EQ(screen_.CellAt(c.top, c.left - 1), Cell{}) << c.image;
    }
    if (c.top > 1) {
      EXPECT_EQ(screen_.CellAt(c.top - 1, c.left), Cell{}) << c.image;
    }
    if (right < 80) {
      EXPECT_EQ(screen_.CellAt(bottom, right + 1), Cell{}) << c.image;
    }
    if (bottom < 25) {
      EXPECT_EQ(screen_.CellAt(bottom + 1, right), Cell{}) << c.image;
    }
  }
}

TEST(ShowMarkedText, SwitchesAttributesAndTakesNoCellForTheSwitch) {
  MemoryTerminal terminal;
  TextScreen screen(terminal);
  // Byte 2 switches between the two attributes. The literal is split after the first one because F
  // and 1 are hexadecimal digits and would otherwise be read as part of the escape.
  ShowMarkedText(screen, 3, 5, 0x1F, 0x4E,
                 "Press \x02"
                 "F1\x02 for Help.");
  const std::string shown = "Press F1 for Help.";
  for (int i = 0; i < static_cast<int>(shown.size()); ++i) {
    // "Press " fills indexes 0 to 5, so F1 stands at 6 and 7. Had a switch taken a cell, the text
    // after it would be shifted.
    const bool key = i == 6 || i == 7;
    EXPECT_EQ(screen.CellAt(3, 5 + i),
              (Cell{static_cast<std::uint8_t>(shown[static_cast<std::size_t>(i)]),
                    static_cast<std::uint8_t>(key ? 0x4E : 0x1F)}))
        << i;
  }
  EXPECT_EQ(screen.CellAt(3, 5 + static_cast<int>(shown.size())), Cell{});

  // Only switches, or nothing: not a cell changes.
  MemoryTerminal other_terminal;
  TextScreen other(other_terminal);
  for (const char* text : {"\x02", "\x02\x02\x02", ""}) {
    ShowMarkedText(other, 1, 1, 0x70, 0x0F, text);
    for (int c = 1; c <= 80; ++c) ASSERT_EQ(other.CellAt(1, c), Cell{}) << c;
  }

  // A row holds at most 80 cells.
  ShowMarkedText(other, 2, 1, 0x70, 0x0F, std::string(90, 'w'));
  // The ten characters too many are dropped, not wrapped to the next row.
  EXPECT_EQ(other.CellAt(2, 80), (Cell{'w', 0x70}));
  EXPECT_EQ(other.CellAt(3, 1), Cell{});
}

TEST(ParseDisplayOptions, AppliesSingleLettersInOrder) {
  struct Case {
    bool mono_adapter;
    std::vector<std::string> args;
    bool use_color;
    bool snow_check;
  } cases[] = {
      {false, {}, true, false},
      {true, {}, false, false},
      {false, {"M"}, false, false},
      {false, {"m"}, false, false},
      {true, {"c"}, true, true},
      {false, {"C", "M"}, false, true},
      {false, {"M", "C"}, true, true},
      {false, {"C", "e"}, true, false},
      {false, {"C", "F"}, true, false},
      {false, {"MONO"}, true, false},  // longer arguments are ignored
      {false, {"Cx", "X", "-m"}, true, false},
  };
  // M turns colour off and leaves the snow check alone, while C turns both on. A later E or F
  // turns only the snow check off again. Case does not matter, and a later letter overrides an
  // earlier one.
  for (const Case& c : cases) {
    MemoryTerminal terminal;
    // The adapter type has to be set before DetectVideo, and the options are applied last. That
    // way C can still choose colour on a monochrome adapter.
    terminal.SetMonochrome(c.mono_adapter);
    TextScreen screen(terminal);
    screen.DetectVideo();
    PosixFileSystem files;
    ScreenLibrary library(files, screen);
    library.ParseDisplayOptions(c.args);
    const std::string label = ::testing::PrintToString(c.args);
    EXPECT_EQ(library.UseColor(), c.use_color) << label;
    EXPECT_EQ(screen.snow_check(), c.snow_check) << label;
  }
}

TEST(MissingLibraryText, PutsTheMountPointWhereTheDriveLetterStood) {
  EXPECT_EQ(MissingLibraryText("VUZODUZA", "A"),
            "Disk with \"VUZODUZA\" is missing from drive A: or that file is corrupt.");
  // Non-ASCII path characters appear as their code page 437 bytes.
  EXPECT_EQ(MissingLibraryText("VUZODUZA",
                               "/m\xC3\xA9"
                               "dia"),
            "Disk with \"VUZODUZA\" is missing from drive /m\x82"
            "dia: or that file is corrupt.");
  // A long mount point is cut so the line fits inside the frame.
  const std::string cut = MissingLibraryText("VUZODUZA", "/" + std::string(100, 'd'));
  // The text before the mount point takes 43 characters and the text after it 26, which leaves 9
  // of the 78: the slash and eight letters.
  EXPECT_EQ(cut.size(), 78u);
  EXPECT_EQ(cut.substr(0, 45), "Disk with \"VUZODUZA\" is missing from drive /d");
  EXPECT_EQ(cut.substr(cut.size() - 26), ": or that file is corrupt.");
}

TEST_F(LibraryTest, PromptRetriesOnEnterAndIgnoresOtherKeys) {
  files_.SetMountPoint("/mnt/fd");
  ASSERT_EQ(OpenSmall([this] { PromptMissingLibrary(library_); }), 0);
  // This text lies under the prompt, and the cursor is put at a known place, so that both can be
  // checked once the prompt has gone.
  screen_.WriteText(12, 5, 0x1E, "keep me");
  screen_.SetCursor(3, 4);
  terminal_.PressKeys({0x1E61, keys::F1, keys::Space, keys::Enter});
  // Only one read fails, so the retry after Enter finds the file in order.
  files_.FailNth(FaultOp::Read, 1, io::DriveNotReady);

  EXPECT_EQ(Chars(library_.LoadImage(27)), "MORE");
  EXPECT_EQ(terminal_.KeysRead(), 4u);
  // One beep for each key read.
  EXPECT_EQ(terminal_.BeepCount(), 4);

  // What the terminal showed while the prompt waited for Enter.
  const std::string line =
      "Disk with \"VUZODUZA\" is missing from drive /mnt/fd: or that file is corrupt.";
  ASSERT_LE(line.size(), 78u);
  // The line is 43 + 7 + 26 = 76 characters long and starts in column 3. The assertion before this
  // matters because the subtraction is unsigned and would wrap for a line longer than 80.
  const int start = static_cast<int>((80 - line.size()) / 2 + 1);
  // The terminal still holds the picture from the time of the prompt, although screen_ has already
  // been restored. The prompt is therefore checked on terminal_ and the restored content on
  // screen_.
  EXPECT_EQ(terminal_.RowText(12, start, static_cast<int>(line.size())), line);
  const std::string keys_line =
      "Press Enter to retry file or press ESC to abort program and exit to DOS.";
  EXPECT_EQ(terminal_.RowText(13, static_cast<int>((80 - keys_line.size()) / 2 + 1),
                              static_cast<int>(keys_line.size())),
            keys_line);
  // The frame spans rows 11 to 14 and the full width in attribute 0x70, with 0x0F inside.
  EXPECT_EQ(terminal_.CellAt(11, 1), (Cell{0xDA, 0x70}));
  EXPECT_EQ(terminal_.CellAt(14, 80), (Cell{0xD9, 0x70}));
  EXPECT_EQ(terminal_.CellAt(12, 2), (Cell{' ', 0x0F}));
  EXPECT_EQ(terminal_.CellAt(12, start).attr, 0x0F);
  EXPECT_EQ(terminal_.CursorRow(), 13);
  EXPECT_EQ(terminal_.CursorCol(), 78);

  // Afterwards the rows under the prompt and the cursor are back.
  EXPECT_EQ(screen_.CellAt(12, 5), (Cell{'k', 0x1E}));
  EXPECT_EQ(screen_.CellAt(11, 1), Cell{});
  // The row is in the high byte and the column in the low byte, so this is row 3, column 4.
  EXPECT_EQ(screen_.GetCursor(), 0x0304);
}

TEST_F(LibraryTest, PromptEndsTheProgramOnEsc) {
  ASSERT_EQ(OpenSmall([this] { PromptMissingLibrary(library_); }), 0);
  screen_.WriteText(1, 1, 0x1E, "something on screen");
  // The first key is ignored, and Esc then ends the program.
  terminal_.PressKeys({0x1E61, keys::Esc});
  files_.FailNth(FaultOp::Read, 1, io::DriveNotReady);
  // The statement runs in a child process, so the exit does not end the test program. The expected
  // text also fixes the order: the catalog is closed before the terminal is restored. If LoadImage
  // returned, the child would not exit with code 0 by itself and the test would fail.
  EXPECT_EXIT(
      {
        SetCatalogCloser([] { std::fputs("catalog closed;", stderr); });
        SetTerminalRestorer([this] {
          // The terminal is examined, not screen_, so the blank screen must have been shown before
          // the restorer runs. The cursor has to be at row 1, column 1.
          bool blank = screen_.GetCursor() == 0x0101 && terminal_.BeepCount() == 2;
          for (int r = 1; r <= 25; ++r) {
            for (int c = 1; c <= 80; ++c) blank = blank && terminal_.CellAt(r, c) == Cell{};
          }
          std::fputs(blank ? "screen blank" : "screen not blank", stderr);
        });
        library_.LoadImage(27);
        std::fputs("returned", stderr);
      },
      ::testing::ExitedWithCode(0), "catalog closed;screen blank");
}

}  // namespace
}  // namespace qlz

#include "tools/tsl_build.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "platform/posix_file_system.h"
#include "screen/screen_library.h"
#include "support/memory_terminal.h"
#include "tests/screen/library_sources.h"

namespace qlz {
namespace {

using namespace qlz::testing;

// Returns the message of a failed compile, or a text no error matches when the sources compile, so
// that a comparison fails readably. The default options let partial sources through to the fault
// under test; with CompileOptions{} a source that lacks items 1-43 is refused.
std::string CompileError(const std::vector<SourceFile>& sources,
                         const CompileOptions& options = {false, 26}) {
  std::vector<std::uint8_t> out;
  std::string error;
  if (CompileSources(sources, out, error, options)) return "(compiled)";
  EXPECT_TRUE(out.empty());
  return error;
}

// Takes three lines of source, so an image appended to it has its image line at 4, 'picture' at 5
// and its first row at 6; the line numbers expected below count on this.
const std::string kPalette = RecordSource(44, {0x1F}, {0x07});

TEST(CompileSources, ErrorsNameTheFileAndLine) {
  struct Case {
    std::string text;
    std::string error;
  } cases[] = {
      {"recrod 1\n", "a.txt:1: expected 'record N' or 'image N palette P'"},
      {"# colours\nrecord 1\ncolor 01 02\nmono 01\n",
       "a.txt:4: the colour and monochrome variants of record 1 differ in length"},
      {"record 1\ncolor 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10\n",
       "a.txt:2: a record variant has 1 to 16 bytes"},
      {"record 1\ncolor 0G\n", "a.txt:2: bad hex byte '0G'"},
      {"record 1\ncolor 01\n", "a.txt:1: record 1 needs a 'color' and a 'mono' line"},
      {"record 1\ncolor 01\nimage 6 palette 44\n",
       "a.txt:3: record 1 needs a 'color' and a 'mono' line"},
      {"record 6\ncolor 01\nmono 01\n", "a.txt:1: records are numbered 1 to 5 and 44 to 255"},
      {kPalette + ImageSource(45, 44, {"a"}, {}), "a.txt:4: images are numbered 6 to 43"},
      {kPalette + ImageSource(6, 44, {"ab", "abc"}, {}),
       "a.txt:7: this row is 3 characters wide, the first row 2"},
      {kPalette + ImageSource(6, 44, {"a\xE2\x82\xAC"}, {}),
       "a.txt:6: the glyph U+20AC has no code page 437 character"},
      {kPalette + ImageSource(6, 44, {std::string(81, 'a')}, {}),
       "a.txt:6: a row is at most 80 characters wide"},
      {kPalette + ImageSource(6, 44, std::vector<std::string>(26, "a"), {}),
       "a.txt:31: an image has at most 25 rows"},
      {kPalette + "image 6 palette 44\n|a|\n", "a.txt:5: expected 'picture' after the image line"},
      {kPalette + "image 6 palette 44\npicture\nattrs fill 0\nend\n",
       "a.txt:6: image 6 has no rows"},
      {kPalette + ImageSource(6, 44, {"ab"}, {"0"}),
       "a.txt:8: an attribute row needs 2 hex digits, this has 1"},
      {kPalette + ImageSource(6, 44, {"ab"}, {"0x"}),
       "a.txt:8: attribute rows hold hex digits 0-F only"},
      {kPalette + ImageSource(6, 44, {"ab", "cd"}, {"00"}),
       "a.txt:10: image 6 has 2 picture rows but 1 attribute rows"},
      {kPalette + ImageSource(6, 44, {"ab"}, {"00", "00"}),
       "a.txt:9: more attribute rows than the 1 picture rows"},
      {kPalette + "image 6 palette 44\npicture\n|ab|\nattrs fill 0\nrecord 2\n",
       "a.txt:8: expected 'end' after the attributes of image 6"},
      {kPalette + "image 6 palette 44\npicture\n|ab|\nattrs fill 0\n",
       "a.txt:4: image 6 does not end with 'end'"},
      {kPalette + "image 6 palette 44\npicture\n|ab|\nattrs fill 0 1\nend\n",
       "a.txt:7: expected 'attrs' or 'attrs fill X' (X one hex digit)"},
      {ImageSource(6, 45, {"a"}, {}), "a.txt:1: palette 45 is not defined"},
      {ImageSource(6, 7, {"a"}, {}) + ImageSource(7, 7, {"a"}, {}),
       "a.txt:1: palette 7 is an image, not a record"},
      {RecordSource(2, {1, 2, 3, 4}, {1, 2, 3, 4}) + ImageSource(6, 2, {"ab"}, {"05"}),
       "a.txt:4: palette index 5 is past the 4 bytes of record 2"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CompileError({{"a.txt", c.text}}), c.error) << c.text;
  }
}

TEST(CompileSources, ErrorsAcrossFiles) {
  EXPECT_EQ(CompileError({{"a.txt", kPalette}, {"b.txt", "# again\n\n" + kPalette}}),
            "b.txt:3: item 44 is already defined at a.txt:1");
  // The program's library needs every item 1-43.
  const std::string error = CompileError({{"a.txt", kPalette}}, CompileOptions{});
  EXPECT_EQ(error,
            "screen library: item 1 is not defined in any source (items 1-43 are all needed)");
}

TEST(CompileSources, OffsetsStayWithinSixteenBits) {
  // Full screens that do not compress (no two neighbours equal) take 2004 bytes each, so
  // 38 of them run past 64 KB.
  std::string text = kPalette;
  std::vector<std::string> rows;
  for (int r = 0; r < 25; ++r) {
    std::string row;
    // 80 is even, so a row ends in b and the next starts with a: neighbours differ across row ends
    // too, and no run can form.
    for (int c = 0; c < 80; ++c) row.push_back((r * 80 + c) % 2 == 0 ? 'a' : 'b');
    rows.push_back(row);
  }
  // Each image is 2 bytes of size, one 2-byte attribute run and 2000 literal characters.
  for (int n = 6; n <= 43; ++n) text += ImageSource(n, 44, rows, {});
  const std::string error = CompileError({{"big.txt", text}});
  // The message names the line of the image that no longer fits.
  const std::size_t item_at = error.find(": item ");
  ASSERT_NE(item_at, std::string::npos) << error;
  // The number of the failing image is taken from the message instead of being fixed here; 7 is
  // the length of ': item ', and stoi stops at the first non-digit.
  const int n = std::stoi(error.substr(item_at + 7));
  const std::string image_line = "image " + std::to_string(n) + " palette";
  const std::size_t pos = text.find(image_line);
  ASSERT_NE(pos, std::string::npos);
  const auto line = 1 + std::count(text.begin(), text.begin() + static_cast<long>(pos), '\n');
  EXPECT_EQ(error.substr(0, item_at), "big.txt:" + std::to_string(line)) << error;
  EXPECT_NE(error.find("past the 16-bit offsets"), std::string::npos) << error;
}

TEST(CompileSources, LaysOutRecordsResidentImagesThenOnDemandImages) {
  std::vector<std::uint8_t> lib =
      CompileText(RecordSource(1, {0x1E}, {0x70}) + RecordSource(44, {0x1F, 0x2E}, {0x07, 0x70}) +
                  ImageSource(6, 44, {"ab"}, {"01"}) + ImageSource(26, 44, {"help"}, {}) +
                  ImageSource(27, 44, {"more help"}, {}));
  ASSERT_FALSE(lib.empty());
  const int resident = Word(lib, 0);
  EXPECT_EQ(ItemOffset(lib, 1), tsl::EntryOffset(45));  // right after a 44-entry directory
  // Record 1 is no image's palette, so it keeps its given length: one colour and one monochrome
  // byte.
  EXPECT_EQ(ItemOffset(lib, 44), ItemOffset(lib, 1) + 2);
  EXPECT_EQ(ItemByte4(lib, 44), 16);  // palettes padded
  const std::size_t palette = static_cast<std::size_t>(ItemOffset(lib, 44));
  EXPECT_EQ(lib[palette + 2], 7);
  // The monochrome half starts 16 bytes after the colour half, which makes the palette 32 bytes in
  // all.
  EXPECT_EQ(lib[palette + 16], 0x07);
  EXPECT_EQ(lib[palette + 17], 0x70);
  EXPECT_EQ(ItemOffset(lib, 6), ItemOffset(lib, 44) + 32);
  EXPECT_LT(ItemOffset(lib, 6), resident);
  EXPECT_EQ(ItemOffset(lib, 26), resident);
  EXPECT_GT(ItemOffset(lib, 27), ItemOffset(lib, 26));
  // ScratchSize: the larger of the two on-demand images (9 cells: W, H, a word, 9 chars).
  EXPECT_EQ(Word(lib, 2), 2 + 2 + 9);
  EXPECT_EQ(static_cast<int>(lib.size()), ItemOffset(lib, 27) + 13);
}

TEST(EncodeImageRuns, DecodesBackAndUsesTheRunFormat) {
  ImageRuns runs;
  runs.width = 80;
  runs.height = 25;
  for (int i = 0; i < kScreenCells; ++i) {
    runs.index[i] = static_cast<std::uint8_t>(i < 300 ? 5 : (i / 7) % 16);
    // 600 blanks are more than a one-byte count can hold, and the zeros and letters after them mix
    // forced runs with literals.
    runs.ch[i] = static_cast<std::uint8_t>(i < 600 ? ' ' : (i % 5 == 0 ? 0 : 'a' + i % 3));
  }
  const std::vector<std::uint8_t> bytes = EncodeImageRuns(runs);
  // A 300-cell run: count 300 = 1 * 256 + 44 in bits 12-15 and 0-7, index in bits 8-11.
  EXPECT_EQ(bytes[2], 44);
  EXPECT_EQ(bytes[3], 0x15);
  ImageRuns back;
  std::size_t used = 0;
  ASSERT_TRUE(DecodeImageRuns(bytes.data(), bytes.size(), back, used));
  EXPECT_EQ(used, bytes.size());
  EXPECT_TRUE(std::equal(runs.index, runs.index + kScreenCells, back.index));
  EXPECT_TRUE(std::equal(runs.ch, runs.ch + kScreenCells, back.ch));

  // Three equal characters stay literal, four become a run, character 0 is always a run.
  ImageRuns small;
  small.width = 10;
  small.height = 1;
  std::copy_n("aaabbbb\0cd", 10, small.ch);
  // 10 1 is the size and 10 0 a run of ten cells with index 0. Then come three literal a's, the
  // run 0 4 b, the run 0 1 0 and two literals. A zero byte opens a run, which is why character 0
  // itself cannot stand as a literal.
  EXPECT_EQ(EncodeImageRuns(small),
            (std::vector<std::uint8_t>{10, 1, 10, 0, 'a', 'a', 'a', 0, 4, 'b', 0, 1, 0, 'c', 'd'}));
}

TEST(DecompileLibrary, RefusesWhatASourceCannotSay) {
  std::string text;
  std::string error;
  EXPECT_FALSE(DecompileLibrary({1, 0}, text, error));
  EXPECT_FALSE(error.empty());

  std::vector<std::uint8_t> lib = CompileText(kPalette + ImageSource(6, 44, {"ab"}, {}));
  ASSERT_FALSE(lib.empty());
  lib[static_cast<std::size_t>(ItemOffset(lib, 6) + 4)] = 0;  // 'a' becomes a broken run
  EXPECT_FALSE(DecompileLibrary(lib, text, error));
  EXPECT_NE(error.find("item 6"), std::string::npos) << error;

  ImageRuns zero;
  zero.width = 1;
  zero.height = 1;
  lib = CompileText(kPalette + ImageSource(6, 44, {"a"}, {}));
  const std::vector<std::uint8_t> encoded = EncodeImageRuns(zero);  // one character 0
  lib.resize(static_cast<std::size_t>(ItemOffset(lib, 6)));
  lib.insert(lib.end(), encoded.begin(), encoded.end());
  // The new image has 7 bytes where the old one had 5. Image 6 is last and resident, so the
  // resident size in word 0 has to grow with the library, or the two would disagree.
  SetWord(lib, 0, static_cast<int>(lib.size()));
  EXPECT_FALSE(DecompileLibrary(lib, text, error));
  EXPECT_NE(error.find("character 0"), std::string::npos) << error;
}

// Gives an empty vector when the file cannot be opened, so callers check for that first.
std::vector<std::uint8_t> ReadBuiltLibrary() {
  std::ifstream in(QLZ_BUILT_LIBRARY, std::ios::binary);
  std::vector<std::uint8_t> bytes;
  char c = 0;
  while (in.get(c)) bytes.push_back(static_cast<std::uint8_t>(c));
  return bytes;
}

TEST(BuiltLibrary, DecompilesToSourcesThatCompileToTheSameBytes) {
  const std::vector<std::uint8_t> built = ReadBuiltLibrary();
  ASSERT_FALSE(built.empty()) << QLZ_BUILT_LIBRARY;
  std::string text;
  std::string error;
  ASSERT_TRUE(DecompileLibrary(built, text, error)) << error;
  std::vector<std::uint8_t> again;
  ASSERT_TRUE(CompileSources({{"decompiled.txt", text}}, again, error)) << error;
  // Bytes are compared, not text: comments and short palettes in a source leave no trace in the
  // library.
  EXPECT_EQ(again, built);
}

TEST(BuiltLibrary, OpensWithEveryPictureAndTheHelpPagesOnDemand) {
  const std::vector<std::uint8_t> built = ReadBuiltLibrary();
  ASSERT_FALSE(built.empty());
  PosixFileSystem files;
  MemoryTerminal terminal;
  TextScreen screen(terminal);
  ScreenLibrary library(files, screen);
  ASSERT_EQ(library.OpenScreenLibrary(QLZ_BUILT_LIBRARY, {}), 0);
  for (int n = 6; n <= 43; ++n) {
    // Comparing the two conditions covers both sides at once: images 6 to 25 lie inside the
    // resident part, 26 to 43 at or beyond its end.
    EXPECT_EQ(ItemOffset(built, n) >= library.ResidentSize(), n >= 26) << n;
    EXPECT_GT(library.LoadImage(n).width, 0) << n;
  }
  ColorScheme scheme;
  library.LoadColorScheme(scheme);
  EXPECT_EQ(scheme.Colors[11], library.ReadDataRecord(1)[11]);
}

}  // namespace
}  // namespace qlz

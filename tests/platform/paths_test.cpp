/*
 * Runs the path helpers over tables of inputs and compares the resulting strings exactly. The
 * expansion cases hand in the current and home directories themselves, so the outcome does not
 * depend on where the test runs. The splitting cases fill three bounded strings, first with plain
 * capacities, then with capacities from HostCapacity for multi-byte text. The last test needs the
 * disk: it builds a directory and a symlink to it, and removes both at the end.
 */
#include "platform/paths.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace qlz {
namespace {

struct ExpandCase {
  const char* path;
  const char* expected;
};

// Dots and doubled slashes are resolved after joining: "../other/./x.qlx" under /work/cats/ drops
// cats and gives /work/other/x.qlx, while ".." at the root stays there. A trailing slash survives,
// so "" gives "/work/cats/" but "." gives "/work/cats". Letter case is kept.
TEST(ExpandPath, ResolvesAgainstCurrentAndHome) {
  const ExpandCase cases[] = {
      {"CAT.QLX", "/work/cats/CAT.QLX"},
      {"sub/", "/work/cats/sub/"},
      {"", "/work/cats/"},
      {".", "/work/cats"},
      {"..", "/work"},
      {"../other/./x.qlx", "/work/other/x.qlx"},
      {"/abs//dir/../f", "/abs/f"},
      {"/../..", "/"},
      {"/", "/"},
      {"~/data/A.QLX", "/home/ann/data/A.QLX"},
      {"~", "/home/ann"},
      {"~ann/x", "/work/cats/~ann/x"},  // only a leading "~/" means home
      {"MixedCase/Name.Qlx", "/work/cats/MixedCase/Name.Qlx"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ExpandPath(c.path, "/work/cats/", "/home/ann/"), c.expected) << "path: " << c.path;
  }
}

// The extension starts at the first dot after the last slash and keeps that dot, so "a.b.c" splits
// into "a" and ".b.c".
struct SplitCase {
  const char* path;
  const char* dir;
  const char* name;
  const char* ext;
};

TEST(SplitPath, CutsEachPartToItsLimit) {
  // 72 characters, more than kSplitDirMax, so the cut also takes the closing slash.
  const std::string long_dir = "/" + std::string(70, 'd') + "/";
  const SplitCase cases[] = {
      {"/data/NEW.TXT", "/data/", "NEW", ".TXT"},
      {"/data/", "/data/", "", ""},
      {"/data/LONGERNAME.QLX", "/data/", "LONGERNA", ".QLX"},
      {"/data/a.b.c", "/data/", "a", ".b.c"},
      {"/data/x.extension", "/data/", "x", ".ext"},
      {"/data/.hidden", "/data/", "", ".hid"},
      {"plain", "", "plain", ""},
      {"/d.ir/name", "/d.ir/", "name", ""},
  };
  for (const auto& c : cases) {
    ShortString dir(kDirCapacity), name(kNameCapacity), ext(kExtCapacity);
    SplitPath(c.path, dir, name, ext);
    EXPECT_EQ(dir.View(), c.dir) << "path: " << c.path;
    EXPECT_EQ(name.View(), c.name) << "path: " << c.path;
    EXPECT_EQ(ext.View(), c.ext) << "path: " << c.path;
  }
  ShortString dir(kDirCapacity), name(kNameCapacity), ext(kExtCapacity);
  SplitPath(long_dir + "F.QLX", dir, name, ext);
  EXPECT_EQ(dir.Length(), kSplitDirMax);
  EXPECT_EQ(dir.View(), long_dir.substr(0, kSplitDirMax));
  // The name is still found after the last slash of the full path, even though the directory was
  // cut short.
  EXPECT_EQ(name.View(), "F");
}

// The limits count characters, not the bytes of their UTF-8, and a part never ends inside
// a character, even where the output holds fewer bytes than its characters need.
TEST(SplitPath, LimitsCountCharacters) {
  const std::string e_acute = "\xC3\xA9";
  // Five characters but 2+2+3+3+3 = 13 bytes: a limit of eight bytes would cut this name, a limit
  // of eight characters does not.
  const std::string five = e_acute + "\xC2\xBD\xE2\x96\x91\xE2\x96\x92\xE2\x96\x93";  // é½░▒▓
  std::string nine, eight, long_dir = "/";
  for (int i = 0; i < 9; ++i) nine += "\xC3\x89";  // É
  // Sixteen bytes are eight characters of two bytes each.
  eight = nine.substr(0, 16);
  for (int i = 0; i < 70; ++i) long_dir += e_acute;
  long_dir += "/";
  struct Case {
    std::string path, dir, name, ext;
  };
  // In the last case the name is 8 characters in 9 bytes, and the extension ".QéXY" is cut to its
  // first four characters, ".QéX".
  const Case cases[] = {
      {"/data/" + five + ".QLX", "/data/", five, ".QLX"},
      {"/data/" + nine + ".QLX", "/data/", eight, ".QLX"},
      {"/data/ABCDEFG\xC3\x89.Q" + e_acute + "XY", "/data/", "ABCDEFG\xC3\x89",
       ".Q" + e_acute + "X"},
  };
  for (const auto& c : cases) {
    ShortString dir(HostCapacity(kDirCapacity)), name(HostCapacity(kNameCapacity)),
        ext(HostCapacity(kExtCapacity));
    SplitPath(c.path, dir, name, ext);
    EXPECT_EQ(dir.View(), c.dir) << "path: " << c.path;
    EXPECT_EQ(name.View(), c.name) << "path: " << c.path;
    EXPECT_EQ(ext.View(), c.ext) << "path: " << c.path;
  }
  ShortString dir(HostCapacity(kDirCapacity)), name(HostCapacity(kNameCapacity)),
      ext(HostCapacity(kExtCapacity));
  SplitPath(long_dir + "F.QLX", dir, name, ext);
  EXPECT_EQ(HostTextLength(dir.View()), static_cast<std::size_t>(kSplitDirMax));
  // The slash takes one byte and the 66 letters two each: 133 bytes for 67 characters.
  EXPECT_EQ(dir.View(), long_dir.substr(0, 1 + 66 * 2));
  // An output of 8 bytes takes the whole characters that fit: é½░ (7 bytes).
  ShortString small(kNameCapacity);
  SplitPath("/data/" + five, dir, small, ext);
  EXPECT_EQ(small.View(), five.substr(0, 7));
}

// The last four characters must be the extension, dot included, with at least one character in
// front.
TEST(HasCatalogExtension, AnyLetterCaseWithANameBeforeIt) {
  EXPECT_TRUE(HasCatalogExtension("A.QLX"));
  EXPECT_TRUE(HasCatalogExtension("games.qlx"));
  EXPECT_TRUE(HasCatalogExtension("x.QlX"));
  EXPECT_FALSE(HasCatalogExtension(".QLX"));
  EXPECT_FALSE(HasCatalogExtension("A.QLXX"));
  EXPECT_FALSE(HasCatalogExtension("AQLX"));
  EXPECT_FALSE(HasCatalogExtension("A.QLZ"));
}

TEST(CanonicalDirectory, TwoSpellingsOfOneDirectoryAgree) {
  namespace fs = std::filesystem;
  // The process id keeps test programs running at the same time out of each other's directory.
  const fs::path base = fs::temp_directory_path() / ("qlz_paths_" + std::to_string(::getpid()));
  fs::create_directories(base / "real");
  fs::create_symlink(base / "real", base / "link");
  const std::string real = (base / "real").string();
  const std::string via_link = (base / "link").string() + "/";
  const std::string via_dots = (base / "real" / ".." / "real").string() + "/";
  EXPECT_EQ(CanonicalDirectory(via_link), CanonicalDirectory(real));
  EXPECT_EQ(CanonicalDirectory(via_dots), CanonicalDirectory(real));
  EXPECT_EQ(CanonicalDirectory(real).back(), '/');
  // A parent and its child must differ, which an answer that ignored its input would fail.
  EXPECT_NE(CanonicalDirectory(base.string()), CanonicalDirectory(real));
  // A directory that does not exist comes back as given.
  EXPECT_EQ(CanonicalDirectory("/no/such/dir"), "/no/such/dir/");
  EXPECT_EQ(ResolvedPath(via_link), ResolvedPath(real));
  // The two calls differ in the closing slash and on failure: for a missing directory ResolvedPath
  // gives an empty string, so a caller can tell, while CanonicalDirectory falls back to the given
  // text.
  EXPECT_EQ(ResolvedPath(real) + "/", CanonicalDirectory(real));
  EXPECT_EQ(ResolvedPath("/no/such/dir"), "");
  fs::remove_all(base);
}

}  // namespace
}  // namespace qlz

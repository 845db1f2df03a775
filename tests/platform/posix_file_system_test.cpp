#include "platform/posix_file_system.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "platform/scratch_dir.h"

namespace qlz {
namespace {

using testing::ScratchDir;

TEST(IoResultOfErrnoTest, MapsHostErrorsToNumbers) {
  struct Case {
    int error;
    // Decides between the two faults for EIO: the same error number gives WriteFault when writing
    // and ReadFault when reading.
    bool writing;
    IoResult expected;
  };
  const Case cases[] = {
      {0, true, io::Ok},
      {EROFS, true, io::WriteProtected},
      {ENOMEDIUM, false, io::DriveNotReady},
      {ENXIO, true, io::DriveNotReady},
      {ENODEV, false, io::DriveNotReady},
      {EIO, true, io::WriteFault},
      {EIO, false, io::ReadFault},
      {EREMOTEIO, false, io::HardwareFailure},
      {ENOSPC, true, io::DiskFull},
      {EDQUOT, true, io::DiskFull},
      {EFBIG, true, io::DiskFull},
      {EACCES, false, io::AccessDenied},
      {ENOENT, false, io::FileNotFound},
      {ENOTDIR, false, io::PathNotFound},
      {EEXIST, true, io::FileExists},
      {EMFILE, false, io::TooManyOpenFiles},
      {EINVAL, false, io::OtherError},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IoResultOfErrno(c.error, c.writing), c.expected)
        << "errno " << c.error << (c.writing ? " writing" : " reading");
  }
}

class PosixFileTest : public ::testing::Test {
 protected:
  ScratchDir dir_;
  PosixFileSystem fs_;
};

TEST_F(PosixFileTest, PositionedWritesAndReads) {
  // Starts as a failure, so the Ok checked below must have been set by Create.
  IoResult r = io::OtherError;
  auto file = fs_.Create(dir_.File("a.bin"), CreateMode::Exclusive, r);
  ASSERT_EQ(r, io::Ok);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->Path(), dir_.File("a.bin"));
  ASSERT_EQ(file->Write("abcdef", 6), io::Ok);
  EXPECT_EQ(file->Position(), 6u);
  // Overwriting two bytes at offset 2 turns "abcdef" into "abXYef". Reading four from offset 1
  // then gives "bXYe" and leaves the position at 5, with a single byte remaining.
  ASSERT_EQ(file->Seek(2), io::Ok);
  ASSERT_EQ(file->Write("XY", 2), io::Ok);
  char buf[4] = {};
  ASSERT_EQ(file->Seek(1), io::Ok);
  ASSERT_EQ(file->Read(buf, 4), io::Ok);
  EXPECT_EQ(std::string(buf, 4), "bXYe");
  EXPECT_EQ(file->Position(), 5u);
  // Asking for more than is left is a short read.
  EXPECT_EQ(file->Read(buf, 4), io::ReadPastEnd);
  // A value no call here can return, which shows that ReadSome stores the count.
  std::size_t got = 99;
  // Seeking first makes the next count independent of where the short read left the position. From
  // offset 4 two bytes remain, so ReadSome reports Ok with 2, then Ok with 0 at the end; Read
  // treats the same shortage as an error.
  ASSERT_EQ(file->Seek(4), io::Ok);
  ASSERT_EQ(file->ReadSome(buf, 4, got), io::Ok);
  EXPECT_EQ(got, 2u);
  ASSERT_EQ(file->ReadSome(buf, 4, got), io::Ok);
  EXPECT_EQ(got, 0u);
  std::uint64_t size = 0;
  ASSERT_EQ(file->Size(size), io::Ok);
  EXPECT_EQ(size, 6u);
  ASSERT_EQ(file->Truncate(3), io::Ok);
  ASSERT_EQ(file->Sync(), io::Ok);
  ASSERT_EQ(file->Close(), io::Ok);
  EXPECT_EQ(dir_.Read("a.bin"), "abX");
  // A closed file refuses everything.
  EXPECT_EQ(file->Write("z", 1), io::FileNotOpen);
  EXPECT_EQ(file->Read(buf, 1), io::FileNotOpen);
}

TEST_F(PosixFileTest, CreateModes) {
  dir_.Write("old.qlx", "previous contents");
  // Starts as Ok in the tests of failures, so the error number must come from the call.
  IoResult r = io::Ok;
  EXPECT_FALSE(fs_.Create(dir_.File("old.qlx"), CreateMode::Exclusive, r));
  EXPECT_EQ(r, io::FileExists);
  EXPECT_EQ(dir_.Read("old.qlx"), "previous contents");

  auto file = fs_.Create(dir_.File("old.qlx"), CreateMode::Truncate, r);
  ASSERT_TRUE(file);
  EXPECT_EQ(r, io::Ok);
  file->Close();
  // Nothing was written through the new file, so the old contents were dropped by Create itself.
  EXPECT_EQ(dir_.Read("old.qlx"), "");

  // A missing directory on the way is ENOENT to the host and so FileNotFound. PathNotFound needs
  // ENOTDIR, which comes when a part of the path exists but is an ordinary file, as "plain" is
  // below.
  EXPECT_FALSE(fs_.Create(dir_.File("no/such/dir.qlx"), CreateMode::Exclusive, r));
  EXPECT_EQ(r, io::FileNotFound);
  dir_.Write("plain", "x");
  EXPECT_FALSE(fs_.Create(dir_.File("plain/inner"), CreateMode::Truncate, r));
  EXPECT_EQ(r, io::PathNotFound);
}

// A name that is a symlink, or one more name of a file that has another, is never cut: the
// file it reaches may be anything of the user's, the catalog itself among them.
TEST_F(PosixFileTest, TruncateCutsOnlyAFileOfOneName) {
  dir_.Write("catalog", "every entry");
  ASSERT_EQ(::link(dir_.File("catalog").c_str(), dir_.File("hard").c_str()), 0);
  ASSERT_EQ(::symlink(dir_.File("catalog").c_str(), dir_.File("soft").c_str()), 0);
  for (const char* name : {"hard", "soft"}) {
    IoResult r = io::Ok;
    EXPECT_FALSE(fs_.Create(dir_.File(name), CreateMode::Truncate, r)) << name;
    EXPECT_EQ(r, io::AccessDenied) << name;
    EXPECT_EQ(dir_.Read("catalog"), "every entry") << name;
  }
}

TEST_F(PosixFileTest, OpenFailures) {
  IoResult r = io::Ok;
  EXPECT_FALSE(fs_.Open(dir_.File("missing"), OpenMode::Read, r));
  EXPECT_EQ(r, io::FileNotFound);
  // A directory is no file, for reading or writing.
  std::filesystem::create_directory(dir_.File("sub"));
  // The host itself lets a directory be opened for reading, so this refusal takes a check of what
  // was opened, beyond the result of the open call.
  EXPECT_FALSE(fs_.Open(dir_.File("sub"), OpenMode::Read, r));
  EXPECT_EQ(r, io::AccessDenied);
  EXPECT_FALSE(fs_.Open(dir_.File("sub"), OpenMode::ReadWrite, r));
  EXPECT_EQ(r, io::AccessDenied);
  // A named pipe would block a reader forever; it is refused at once.
  ASSERT_EQ(::mkfifo(dir_.File("pipe").c_str(), 0600), 0);
  EXPECT_FALSE(fs_.Open(dir_.File("pipe"), OpenMode::Read, r));
  EXPECT_EQ(r, io::AccessDenied);
}

// The mode given to Open decides: writing and truncating are refused with the contents untouched,
// and the file can still be closed normally.
TEST_F(PosixFileTest, ReadOnlyFileRefusesWrites) {
  dir_.Write("ro", "data");
  IoResult r = io::OtherError;
  auto file = fs_.Open(dir_.File("ro"), OpenMode::Read, r);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->Write("x", 1), io::AccessDenied);
  EXPECT_EQ(file->Truncate(0), io::AccessDenied);
  EXPECT_EQ(dir_.Read("ro"), "data");
  EXPECT_EQ(file->Close(), io::Ok);
}

// Asked without writing, with the rights of the user the program runs as: a folder and a
// file without write permission are refused to an unprivileged user (the test drops to
// uid 65534 when it runs as root), a missing name is not found.
TEST_F(PosixFileTest, WriteAccessAsksWithoutWriting) {
  dir_.Write("rw", "data");
  dir_.Write("ro", "data");
  ::mkdir(dir_.File("locked").c_str(), 0555);
  ::chmod(dir_.File("ro").c_str(), 0444);
  ::chmod(dir_.Dir().c_str(), 0755);
  EXPECT_EQ(fs_.WriteAccess(dir_.Dir()), io::Ok);
  EXPECT_EQ(fs_.WriteAccess(dir_.File("rw")), io::Ok);
  EXPECT_EQ(fs_.WriteAccess(dir_.File("missing")), io::FileNotFound);
  const pid_t child = ::fork();
  if (child == 0) {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(100);
    int code = 0;
    if (fs_.WriteAccess(dir_.File("locked")) != io::AccessDenied) code |= 1;
    if (fs_.WriteAccess(dir_.File("ro")) != io::AccessDenied) code |= 2;
    if (fs_.WriteAccess(dir_.File("rw")) != io::AccessDenied) code |= 4;  // root's own file
    ::_exit(code);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 100) GTEST_SKIP() << "cannot run as uid 65534";
  // A file of the user's own stays writable for a user that is not root.
  const int expected = ::geteuid() == 0 ? 0 : 4;
  EXPECT_EQ(WEXITSTATUS(status), expected);
  ::chmod(dir_.File("locked").c_str(), 0755);
}

// All the opens happen in one process, so the lock must belong to the open file and not to the
// process. Classic POSIX record locks would not conflict here.
TEST_F(PosixFileTest, LocksExcludeOtherOpenFilesWithoutWaiting) {
  dir_.Write("c.qlx", "x");
  IoResult r = io::OtherError;
  auto first = fs_.Open(dir_.File("c.qlx"), OpenMode::ReadWrite, r);
  auto second = fs_.Open(dir_.File("c.qlx"), OpenMode::Read, r);
  ASSERT_TRUE(first && second);
  ASSERT_EQ(first->Lock(LockMode::Exclusive), io::Ok);
  EXPECT_EQ(second->Lock(LockMode::Shared), io::LockViolation);
  // This file was opened for reading only, yet the answer is LockViolation and not AccessDenied:
  // the other lock is what stands in the way.
  EXPECT_EQ(second->Lock(LockMode::Exclusive), io::LockViolation);
  // Closing gives the lock up; shared locks then go together but keep an exclusive out.
  first->Close();
  ASSERT_EQ(second->Lock(LockMode::Shared), io::Ok);
  auto third = fs_.Open(dir_.File("c.qlx"), OpenMode::Read, r);
  ASSERT_TRUE(third);
  EXPECT_EQ(third->Lock(LockMode::Shared), io::Ok);
  // The second file still holds its shared lock, which keeps the third from turning its own into
  // an exclusive one.
  EXPECT_EQ(third->Lock(LockMode::Exclusive), io::LockViolation);
}

// The files a.qlx and b.qlx have equal contents, so a comparison by content would wrongly match
// them.
TEST_F(PosixFileTest, IdentityIsTheFileWhateverTheName) {
  dir_.Write("a.qlx", "x");
  dir_.Write("b.qlx", "x");
  ASSERT_EQ(fs_.Link(dir_.File("a.qlx"), dir_.File("hard.qlx")), io::Ok);
  std::filesystem::create_symlink(dir_.File("a.qlx"), dir_.File("soft.qlx"));
  // The file is closed when the lambda returns, so an identity must stay comparable without an
  // open file. All the files remain on disk meanwhile, since a host may reuse the number of a
  // deleted one.
  const auto identity = [&](const char* name) {
    IoResult r = io::OtherError;
    auto file = fs_.Open(dir_.File(name), OpenMode::Read, r);
    FileIdentity id;
    EXPECT_TRUE(file && file->Identity(id) == io::Ok) << name;
    return id;
  };
  EXPECT_EQ(identity("hard.qlx"), identity("a.qlx"));
  EXPECT_EQ(identity("soft.qlx"), identity("a.qlx"));
  EXPECT_NE(identity("b.qlx"), identity("a.qlx"));
}

TEST_F(PosixFileTest, NamesAreLinkedRemovedAndSynced) {
  dir_.Write("a", "data");
  dir_.Write("b", "other");
  // A link never replaces an existing name.
  EXPECT_EQ(fs_.Link(dir_.File("a"), dir_.File("b")), io::FileExists);
  EXPECT_EQ(dir_.Read("b"), "other");
  ASSERT_EQ(fs_.Link(dir_.File("a"), dir_.File("c")), io::Ok);
  // Removing one name leaves the data reachable through the other. Linking the new name before
  // removing the old one means the data has a name at every moment.
  ASSERT_EQ(fs_.Remove(dir_.File("a")), io::Ok);
  EXPECT_EQ(dir_.Read("c"), "data");
  EXPECT_EQ(fs_.Remove(dir_.File("a")), io::FileNotFound);
  EXPECT_EQ(fs_.SyncDirectory(dir_.Dir()), io::Ok);
  EXPECT_EQ(fs_.SyncDirectory(dir_.File("none/")), io::FileNotFound);
}

TEST_F(PosixFileTest, SyncOfAFileThatCannotBeSyncedIsNoFailure) {
  // fsync of a character device gives EINVAL: there is nothing to make durable.
  IoResult r = io::OtherError;
  auto null = fs_.Open("/dev/null", OpenMode::ReadWrite, r);
  ASSERT_TRUE(null);
  EXPECT_EQ(null->Sync(), io::Ok);
}

// Hidden files, directories and links to directories are left out; a link to a file is listed
// under its own name. Sorting goes by character code, so "B.QLX" comes before "a.qlx".
TEST_F(PosixFileTest, ListFilesGivesOrdinaryFilesSorted) {
  dir_.Write("B.QLX", "");
  dir_.Write("a.qlx", "");
  dir_.Write(".hidden.qlx", "");
  std::filesystem::create_directory(dir_.File("DIR.QLX"));
  std::filesystem::create_symlink(dir_.File("a.qlx"), dir_.File("link.qlx"));
  std::filesystem::create_symlink(dir_.File("DIR.QLX"), dir_.File("dirlink.qlx"));
  // The old entry must vanish: the list is replaced, not extended, and a failed listing leaves it
  // empty.
  std::vector<std::string> names = {"stale"};
  ASSERT_EQ(fs_.ListFiles(dir_.Dir(), names), io::Ok);
  EXPECT_EQ(names, (std::vector<std::string>{"B.QLX", "a.qlx", "link.qlx"}));

  // Listing a missing directory gives PathNotFound, although SyncDirectory on a missing one gives
  // FileNotFound.
  EXPECT_EQ(fs_.ListFiles(dir_.File("nowhere/"), names), io::PathNotFound);
  EXPECT_TRUE(names.empty());
}

TEST_F(PosixFileTest, SpaceOfGivesLargeFiguresAndClimbsToAnExistingDirectory) {
  const DriveSpace here = fs_.SpaceOf(dir_.Dir());
  EXPECT_GT(here.total, 0);
  EXPECT_GE(here.free, 0);
  EXPECT_LE(here.free, here.total);
  // A catalog directory that does not exist yet lies on the same file system.
  const DriveSpace below = fs_.SpaceOf(dir_.File("not/yet/there/"));
  // Only the totals are compared, because other programs can change the free space between the two
  // calls.
  EXPECT_EQ(below.total, here.total);
  const std::filesystem::space_info info = std::filesystem::space(dir_.Dir());
  EXPECT_EQ(static_cast<std::uintmax_t>(here.total), info.capacity);
}

// The file x.qlx is never created, so the search for a mount point must also work for a path that
// does not exist yet.
TEST_F(PosixFileTest, MountPointOf) {
  EXPECT_EQ(fs_.MountPointOf("/"), "/");
  EXPECT_EQ(fs_.MountPointOf("/proc/self/status"), "/proc");
  // Whatever the scratch directory lies on: the answer holds it, on the same device,
  // and the directory above it (if any) is on another.
  const std::string mount = fs_.MountPointOf(dir_.File("x.qlx"));
  struct stat at_mount {
  }, at_dir{};
  ASSERT_EQ(::stat(mount.c_str(), &at_mount), 0);
  ASSERT_EQ(::stat(dir_.Dir().c_str(), &at_dir), 0);
  EXPECT_EQ(at_mount.st_dev, at_dir.st_dev);
  // The root has no directory above it; its parent path is "/" again, on the same device, so the
  // check would fail there.
  if (mount != "/") {
    const std::string parent = std::filesystem::path(mount).parent_path().string();
    struct stat above {};
    ASSERT_EQ(::stat(parent.c_str(), &above), 0);
    EXPECT_NE(above.st_dev, at_mount.st_dev) << mount;
  }
}

TEST_F(PosixFileTest, HostDirectories) {
  const std::string cwd = fs_.CurrentDirectory();
  EXPECT_EQ(cwd.back(), '/');
  EXPECT_EQ(cwd.front(), '/');

  const std::string program = fs_.ProgramDirectory();
  ASSERT_EQ(program.back(), '/');
  // Ties the test to the name of its own executable: building it under another name makes this
  // check fail.
  EXPECT_TRUE(std::filesystem::exists(program + "qlz_platform_files_test")) << program;

  const char* saved = std::getenv("HOME");
  // Copied before setenv, which may invalidate the text that getenv returned. Afterwards the
  // pointer only tells whether HOME was set at all; if it was not, it stays unset.
  const std::string saved_home = saved != nullptr ? saved : "";
  ::setenv("HOME", "/some/home", 1);
  EXPECT_EQ(fs_.HomeDirectory(), "/some/home/");
  // Without HOME the password database answers.
  ::unsetenv("HOME");
  const std::string from_passwd = fs_.HomeDirectory();
  EXPECT_EQ(from_passwd.front(), '/');
  EXPECT_EQ(from_passwd.back(), '/');
  if (saved != nullptr) ::setenv("HOME", saved_home.c_str(), 1);
}

}  // namespace
}  // namespace qlz

/*
 * Checks the fault layer on top of the real POSIX file system, with one file of ten digits opened
 * through it. Each test arms a fault, makes the call through the wrapped file or the layer, and
 * then looks at the result, the counters or the content on disk to see how much of the call got
 * through.
 */
#include "support/fault_file_system.h"

#include <gtest/gtest.h>

#include "platform/posix_file_system.h"
#include "platform/scratch_dir.h"

namespace qlz {
namespace {

class FaultFileSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.Write("f", "0123456789");
    IoResult r = io::OtherError;
    file_ = faults_.Open(dir_.File("f"), OpenMode::ReadWrite, r);
    // A fatal failure here keeps the test body from running with a null file_.
    ASSERT_TRUE(file_);
  }

  testing::ScratchDir dir_;
  PosixFileSystem posix_;
  // Keeps a reference to posix_, so it must be declared after it; file_ comes last and is
  // destroyed first.
  FaultFileSystem faults_{posix_};
  std::unique_ptr<File> file_;
};

// The first read takes "01" and leaves the position at 2; the second fails; the third continues
// from there with "23". The failed call is counted too, hence 3 calls and 1 failure.
TEST_F(FaultFileSystemTest, NthCallFailsOnce) {
  char buf[2];
  faults_.FailNth(FaultOp::Read, 2, io::ReadFault);
  EXPECT_EQ(file_->Read(buf, 2), io::Ok);
  EXPECT_EQ(file_->Read(buf, 2), io::ReadFault);
  // The failed call did not reach the file: the position stands.
  EXPECT_EQ(file_->Position(), 2u);
  EXPECT_EQ(file_->Read(buf, 2), io::Ok);
  EXPECT_EQ(std::string(buf, 2), "23");
  EXPECT_EQ(faults_.Calls(FaultOp::Read), 3);
  EXPECT_EQ(faults_.Failures(FaultOp::Read), 1);
}

TEST_F(FaultFileSystemTest, EveryCallFromNthOnFailsUntilCleared) {
  faults_.FailNth(FaultOp::Write, 1, io::WriteProtected, true);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(file_->Write("x", 1), io::WriteProtected);
  faults_.Clear(FaultOp::Write);
  // The three failed writes passed no bytes on and left the position at 0, so this one replaces
  // the first digit.
  EXPECT_EQ(file_->Write("x", 1), io::Ok);
  EXPECT_EQ(dir_.Read("f"), "x123456789");
  // Other operations were never affected.
  faults_.FailNth(FaultOp::Seek, 1, io::OtherError, true);
  EXPECT_EQ(file_->Seek(0), io::OtherError);
  std::uint64_t size = 0;
  EXPECT_EQ(file_->Size(size), io::Ok);
  faults_.ClearAll();
  EXPECT_EQ(file_->Seek(0), io::Ok);
}

TEST_F(FaultFileSystemTest, PartialWriteLeavesPartOfTheBlock) {
  faults_.FailNth(FaultOp::Write, 1, io::WriteFault);
  faults_.SetPartialWrite(2);
  EXPECT_EQ(file_->Write("abcd", 4), io::WriteFault);
  file_->Close();
  // Two of the four bytes went through and replaced "01"; the other digits stand.
  EXPECT_EQ(dir_.Read("f"), "ab23456789");
}

TEST_F(FaultFileSystemTest, TruncateSyncCloseOpenCreate) {
  faults_.FailNth(FaultOp::Truncate, 1, io::WriteFault);
  EXPECT_EQ(file_->Truncate(0), io::WriteFault);
  faults_.FailNth(FaultOp::Sync, 1, io::HardwareFailure);
  EXPECT_EQ(file_->Sync(), io::HardwareFailure);
  faults_.FailNth(FaultOp::Close, 1, io::WriteFault);
  EXPECT_EQ(file_->Close(), io::WriteFault);
  // The failed Truncate(0) never reached the file, so all ten digits are still there.
  EXPECT_EQ(dir_.Read("f"), "0123456789");

  IoResult r = io::Ok;
  faults_.FailNth(FaultOp::Open, 1, io::DriveNotReady);
  EXPECT_FALSE(faults_.Open(dir_.File("f"), OpenMode::Read, r));
  EXPECT_EQ(r, io::DriveNotReady);
  // The same open succeeds now because the fault was for one call and is used up.
  EXPECT_TRUE(faults_.Open(dir_.File("f"), OpenMode::Read, r));
  faults_.FailNth(FaultOp::Create, 1, io::WriteProtected);
  EXPECT_FALSE(faults_.Create(dir_.File("new"), CreateMode::Exclusive, r));
  EXPECT_EQ(r, io::WriteProtected);
  EXPECT_FALSE(std::filesystem::exists(dir_.File("new")));
}

TEST_F(FaultFileSystemTest, ReplacedDriveFigures) {
  faults_.SetSpace(DriveSpace{1000, 10});
  faults_.SetMountPoint("/media/floppy");
  EXPECT_EQ(faults_.SpaceOf(dir_.Dir()).free, 10);
  EXPECT_EQ(faults_.MountPointOf(dir_.File("f")), "/media/floppy");
  faults_.ResetSpace();
  // Compares total, not free, since free space on a live system may change between the two calls.
  EXPECT_EQ(faults_.SpaceOf(dir_.Dir()).total, posix_.SpaceOf(dir_.Dir()).total);
}

}  // namespace
}  // namespace qlz

#include "support/crash_file_system.h"

#include <gtest/gtest.h>

#include "platform/posix_file_system.h"
#include "platform/scratch_dir.h"

namespace qlz {
namespace {

class CrashRecorderTest : public ::testing::Test {
 protected:
  // The steps: write "DATA" at 0 of the existing file f (then synced), create g and
  // write "new" into it (unsynced), sync the directory, cut f to 2 bytes (unsynced).
  void SetUp() override {
    dir_.Write("f", "old!");
    crash_.Start(dir_.Dir());
    IoResult r = io::OtherError;
    auto f = crash_.Open(dir_.File("f"), OpenMode::ReadWrite, r);
    ASSERT_TRUE(f);
    ASSERT_EQ(f->Write("DATA", 4), io::Ok);
    ASSERT_EQ(f->Sync(), io::Ok);
    auto g = crash_.Create(dir_.File("g"), CreateMode::Exclusive, r);
    ASSERT_TRUE(g);
    ASSERT_EQ(g->Write("new", 3), io::Ok);
    ASSERT_EQ(crash_.SyncDirectory(dir_.Dir()), io::Ok);
    ASSERT_EQ(f->Truncate(2), io::Ok);
    crash_.Stop();
    // Not recorded any more.
    ASSERT_EQ(f->Write("zz", 2), io::Ok);
  }

  testing::ScratchDir dir_;
  PosixFileSystem posix_;
  CrashRecorder crash_{posix_};
};

TEST_F(CrashRecorderTest, RebuildsTheFilesAfterEachPrefixTornAndWithUnsyncedStepsLost) {
  ASSERT_EQ(crash_.StepCount(), 6u);
  EXPECT_EQ(crash_.SyncCount(), 2u);
  struct Case {
    CrashPoint point;
    CrashFiles files;
  };
  const Case cases[] = {
      {{0, 0, LostSteps::None}, {{"f", "old!"}}},
      // The first write torn after two bytes.
      {{0, 2, LostSteps::None}, {{"f", "DAd!"}}},
      // Not yet synced: lost, or not.
      {{1, 0, LostSteps::All}, {{"f", "old!"}}},
      {{1, 0, LostSteps::None}, {{"f", "DATA"}}},
      {{2, 0, LostSteps::All}, {{"f", "DATA"}}},
      // g's name is not durable before the directory sync, its data not at all.
      {{4, 0, LostSteps::Names}, {{"f", "DATA"}}},
      {{4, 0, LostSteps::Data}, {{"f", "DATA"}, {"g", ""}}},
      {{4, 0, LostSteps::None}, {{"f", "DATA"}, {"g", "new"}}},
      {{5, 0, LostSteps::All}, {{"f", "DATA"}, {"g", ""}}},
      {{6, 0, LostSteps::None}, {{"f", "DA"}, {"g", "new"}}},
      {{6, 0, LostSteps::Data}, {{"f", "DATA"}, {"g", ""}}},
      // Unsynced at the end: g's write and f's cut; the first of them is lost.
      {{6, 0, LostSteps::Alternate}, {{"f", "DA"}, {"g", ""}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(crash_.FilesAt(c.point), c.files) << c.point.steps << " steps, torn " << c.point.torn
                                                << ", lost " << static_cast<int>(c.point.lost);
  }
}

TEST_F(CrashRecorderTest, PointsCoverEveryPrefixAndTearAndMaterializeReplacesTheFiles) {
  const std::vector<CrashPoint> points = crash_.CrashPoints();
  // 7 prefixes and tears of the two writes of 4 and 3 bytes (at 1, 2, 3 and at 1, 2), each
  // under every way of losing unsynced steps.
  EXPECT_EQ(points.size(), (7u + 3u + 2u) * std::size(kAllLostSteps));
  crash_.Materialize(crash_.FilesAt({4, 0, LostSteps::None}));
  EXPECT_EQ(dir_.Read("f"), "DATA");
  EXPECT_EQ(dir_.Read("g"), "new");
  crash_.Materialize(crash_.FilesAt({0, 0, LostSteps::None}));
  EXPECT_EQ(dir_.Read("f"), "old!");
  std::vector<std::string> names;
  posix_.ListFiles(dir_.Dir(), names);
  EXPECT_EQ(names, std::vector<std::string>{"f"});
}

}  // namespace
}  // namespace qlz

// The retried transfers as the store's events decide them, the plain events of tools, and
// the events a load and a merge report.
#include "catalog/store_events.h"

#include <gtest/gtest.h>

#include <sstream>

#include "catalog/catalog_index.h"
#include "catalog/catalog_merge.h"
#include "catalog/disk_retry.h"
#include "store_rig.h"

namespace qlz {
namespace {

using testing::CatalogBytes;
using testing::EntryBytes;
using testing::FreeRecord;
using testing::SizedEntry;
using testing::StoreRig;

class RetryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rig_.WriteFile("0123456789");
    IoResult r = io::OtherError;
    file_ = rig_.files.Open(rig_.dir.File("TEST.QLX"), OpenMode::ReadWrite, r);
    ASSERT_TRUE(file_);
  }

  StoreRig rig_;
  std::unique_ptr<File> file_;
};

// Each retry writes the whole block again from where it began; the attempt number counts
// the failures of one transfer.
TEST_F(RetryTest, RetriesRepeatTheBlockFromItsStart) {
  rig_.files.FailNth(FaultOp::Write, 1, io::WriteFault);
  rig_.files.SetPartialWrite(2);
  rig_.events.retry_answers = {true};
  file_->Seek(3);
  EXPECT_EQ(WriteWithRetry(rig_.events, *file_, "abcd", 4), io::Ok);
  EXPECT_EQ(rig_.dir.Read("TEST.QLX"), "012abcd789");
  EXPECT_EQ(file_->Position(), 7u);
  EXPECT_EQ(rig_.events.retry_results, std::vector<IoResult>{io::WriteFault});

  // Unrecoverable numbers are never offered for a retry.
  rig_.files.FailNth(FaultOp::Read, 1, io::AccessDenied);
  char buf[2];
  EXPECT_EQ(ReadWithRetry(rig_.events, *file_, buf, 2), io::AccessDenied);
  EXPECT_EQ(rig_.events.retry_results.size(), 1u);
}

TEST_F(RetryTest, PlainEventsGiveUpAfterTheirRetries) {
  std::ostringstream errors;
  PlainStoreEvents plain(&errors, 2);
  rig_.files.FailNth(FaultOp::Read, 1, io::ReadFault, true);
  char buf[3];
  file_->Seek(0);
  EXPECT_EQ(ReadWithRetry(plain, *file_, buf, 3), io::ReadFault);
  EXPECT_EQ(rig_.files.Failures(FaultOp::Read), 3);  // the first try and two retries
  EXPECT_NE(errors.str().find("device error 161 reading"), std::string::npos);

  // Without retries the first failure is the answer; with the fault gone, reading works.
  PlainStoreEvents quiet;
  EXPECT_EQ(ReadWithRetry(quiet, *file_, buf, 3), io::ReadFault);
  EXPECT_FALSE(quiet.StepProgress(1));
  rig_.files.ClearAll();
  EXPECT_EQ(ReadWithRetry(quiet, *file_, buf, 3), io::Ok);
}

TEST(StoreEventsTest, LoadCountsItsRecordsAndCanBeCancelled) {
  StoreRig rig;
  std::string records;
  for (int i = 1; i <= 6; ++i) records += EntryBytes(SizedEntry(40, "E" + std::to_string(i)));
  rig.WriteFile(CatalogBytes(6, records));
  ASSERT_EQ(LoadCatalog(*rig.session, rig.events), StoreOk);
  EXPECT_EQ(rig.events.progress_total, 6);
  EXPECT_EQ(rig.events.progress_noun, "file load");
  EXPECT_EQ(rig.events.progress_caption, "Loading \"TEST.QLX\"...");
  EXPECT_EQ(rig.events.last_step, 6);
  EXPECT_EQ(rig.events.progress_ends, 1);

  rig.events.cancel_at = 4;
  EXPECT_EQ(LoadCatalog(*rig.session, rig.events), StoreCancelled);
  EXPECT_FALSE(rig.session->CatalogOpen);
  EXPECT_EQ(rig.events.progress_ends, 2);
}

// The merge keeps its outcome for the command to report: how many were merged, why it
// stopped, and for a damaged file where.
TEST(StoreEventsTest, MergeOutcome) {
  StoreRig rig;
  rig.WriteFile(CatalogBytes(0, ""));
  ASSERT_EQ(LoadCatalog(*rig.session, rig.events), StoreOk);
  const std::string good = EntryBytes(SizedEntry(40, "A", "alpha"));
  struct Case {
    const char* what;
    std::string bytes;
    MergeStop stop;
    int merged;
    RecordDamage damage;
  };
  const Case cases[] = {
      {"whole", CatalogBytes(3, good + FreeRecord(20) + good), MergeStop::Done, 2,
       RecordDamage::None},
      {"bad kind", CatalogBytes(2, good + testing::HeaderBytes(5, 7) + "xxxxx"), MergeStop::Damaged,
       1, RecordDamage::BadKind},
      {"cut short", CatalogBytes(2, good + good.substr(0, 10)), MergeStop::Damaged, 1,
       RecordDamage::PayloadPastEnd},
      {"no count", "short", MergeStop::NotStarted, 0, RecordDamage::None},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rig.dir.Write("IN.QLX", c.bytes);
    CatalogPath in;
    in.Dir = rig.dir.Dir();
    in.Name = "IN";
    in.Ext = ".QLX";
    const MergeOutcome outcome = MergeCatalogFile(*rig.session, rig.events, in);
    EXPECT_EQ(outcome.stop, c.stop);
    EXPECT_EQ(outcome.merged, c.merged);
    EXPECT_EQ(outcome.fault.kind, c.damage);
    if (c.damage != RecordDamage::None) {
      EXPECT_EQ(outcome.fault.record, 2);
    }
  }
  EXPECT_EQ(rig.EntryCount(), 4);
}

}  // namespace
}  // namespace qlz

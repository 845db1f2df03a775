// The program object's one path for releasing summaries: whatever the store releases
// (a delete, a clear) leaves the match list; a failed delete releases nothing.
#include "shell/app.h"

#include <gtest/gtest.h>

#include "catalog/catalog_index.h"
#include "catalog/entry_storage.h"
#include "catalog/store_rig.h"
#include "support/fault_file_system.h"

namespace qlz {
namespace {

using testing::CatalogBytes;
using testing::EntryBytes;
using testing::FreeRecord;
using testing::SizedEntry;

class AppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app_.session->path.Dir = dir_.Dir();
    app_.session->path.Name = "TEST";
    app_.session->path.Ext = ".QLX";
    std::string records;
    for (const char* title : {"A", "B", "C", "D"}) records += EntryBytes(SizedEntry(40, title));
    dir_.Write("TEST.QLX", CatalogBytes(5, FreeRecord(30) + records));
    ASSERT_EQ(LoadCatalog(*app_.session, events_), StoreOk);
    // Every entry in the match list, in reverse, and B twice over.
    SearchState& s = app_.search;
    for (int slot = 5; slot >= 2; --slot) s.MatchList[++s.MatchCount] = Summary(slot);
    s.MatchList[++s.MatchCount] = Summary(3);
  }
  const EntrySummary* Summary(int slot) const { return app_.session->index.Slots[slot].Summary; }
  std::string Titles() const {
    std::string t;
    for (int i = 1; i <= app_.search.MatchCount; ++i) t += app_.search.MatchList[i]->Title.Str();
    return t;
  }

  testing::ScratchDir dir_;
  PosixFileSystem posix_;
  FaultFileSystem files_{posix_};
  App app_{files_};
  testing::ScriptedStoreEvents events_;
};

TEST_F(AppTest, DeleteDropsTheReferencesToItsEntry) {
  ASSERT_EQ(Titles(), "DCBAB");
  int slot = 3;  // B, which joins nothing
  ASSERT_EQ(DeleteEntry(*app_.session, events_, slot), StoreOk);
  EXPECT_EQ(Titles(), "DCA");
  EXPECT_EQ(app_.search.MatchList[4], nullptr);
  slot = 2;  // A joins the free record before it
  ASSERT_EQ(DeleteEntry(*app_.session, events_, slot), StoreOk);
  EXPECT_EQ(Titles(), "DC");
}

TEST_F(AppTest, ClearDropsEveryReferenceAndAFailedDeleteNone) {
  ClearCatalog(*app_.session, events_);
  EXPECT_EQ(app_.search.MatchCount, 0);
  EXPECT_EQ(app_.search.MatchList[1], nullptr);

  SetUp();
  // The free record cannot be written: nothing changes, every reference stays good.
  files_.FailNth(FaultOp::Write, 1, io::AccessDenied);
  int slot = 3;
  EXPECT_EQ(DeleteEntry(*app_.session, events_, slot), StoreWriteError);
  files_.ClearAll();
  EXPECT_TRUE(app_.session->CatalogOpen);
  EXPECT_EQ(Titles(), "DCBAB");
  EXPECT_EQ(app_.search.MatchList[3], Summary(3));
}

}  // namespace
}  // namespace qlz

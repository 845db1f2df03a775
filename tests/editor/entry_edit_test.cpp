// Storing an edited entry: one atomic replace of the old version by the new one.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "catalog/catalog_index.h"
#include "catalog/entry_storage.h"
#include "catalog/store_events.h"
#include "catalog/store_rig.h"
#include "editor/entry_form.h"
#include "editor/entry_store.h"
#include "editor_rig.h"

namespace qlz {
namespace {

using testing::EditorRig;
using testing::OpenCatalog;
using testing::ReloadFile;
using testing::SweepStoreFaults;
using testing::UsesOf;

const char kAbandon[] = "abandon this entry";
const char kEditedNotWritten[] = "The edited entry could not be written to disk.          ";
const char kDiskFull[] = "There is not enough free disk space to create another entry.";

EntryRecord Entry(const std::string& title, const std::string& keywords) {
  EntryRecord e;
  e.Field(TitleField) = title;
  e.Field(KeywordsField) = keywords;
  return e;
}

// Alpha, Beta and Gamma; Beta (slot 2) is the one edited.
const std::vector<EntryRecord> kOld = {Entry("Alpha", "a"), Entry("Beta", "a"),
                                       Entry("Gamma", "g")};

// Titles of the file's entries, sorted: a replace may move the entry.
std::vector<std::string> SortedTitles(const std::vector<EntryRecord>& entries) {
  std::vector<std::string> titles;
  for (const EntryRecord& e : entries) titles.push_back(e.Field(TitleField).Str());
  std::sort(titles.begin(), titles.end());
  return titles;
}

// The viewer's way in: the entry of slot read from the file, shown in the form, edited.
std::int16_t EditSlot(EditorRig& rig, int slot, EntryRecord& entry, bool& changed) {
  PlainStoreEvents events;
  EXPECT_EQ(ReadEntry(*rig.session, events, slot, entry), StoreOk);
  rig.ShowForm();
  DrawEntryForm(rig.ui, entry);
  changed = false;
  const std::int16_t r = EditAndStoreEntry(rig.Context(), true, slot, entry, changed);
  EXPECT_EQ(rig.terminal.PendingKeys(), 0u);
  return r;
}

TEST(EditStoredEntry, UnchangedStoresNothing) {
  EditorRig rig;
  OpenCatalog(rig, kOld);
  const std::string bytes = rig.FileBytes();
  rig.Tabs(2);
  rig.Keys({keys::F4});
  EntryRecord entry;
  bool changed = true;
  EXPECT_EQ(EditSlot(rig, 2, entry, changed), 0);
  EXPECT_FALSE(changed);
  EXPECT_EQ(rig.FileBytes(), bytes);
  EXPECT_FALSE(rig.terminal.Showed("CORRECT"));
}

// Keywords 'a' to 'b': the new version is stored and the dictionary moves one use.
TEST(EditStoredEntry, KeywordsFollowTheStoredChange) {
  EditorRig rig;
  OpenCatalog(rig, kOld);
  rig.Tabs(5);
  rig.Keys({keys::Backspace});
  rig.Type("b");
  rig.Keys({keys::F4});
  rig.Type("y");
  EntryRecord entry;
  bool changed = false;
  const std::int16_t slot = EditSlot(rig, 2, entry, changed);
  ASSERT_GT(slot, 0);
  EXPECT_TRUE(changed);
  EXPECT_EQ(rig.session->index.Slots[slot].Summary->Keywords, "b");
  EXPECT_EQ(UsesOf(*rig.session, "a"), 1);
  EXPECT_EQ(UsesOf(*rig.session, "b"), 1);
  const std::vector<EntryRecord> stored = ReloadFile(rig);
  EXPECT_EQ(SortedTitles(stored), (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));
  for (const EntryRecord& e : stored) {
    if (e.Field(TitleField) == "Beta") {
      EXPECT_EQ(e.Field(KeywordsField), "b");
    }
  }
}

// The new version needs room at the end of the file and the disk is full: the message,
// the form back with the change, and abandoning keeps the old version, once.
TEST(EditStoredEntry, DiskFullThenAbandonKeepsTheOldVersion) {
  EditorRig rig;
  OpenCatalog(rig, kOld);
  const std::string bytes = rig.FileBytes();
  rig.files.SetSpace({1 << 20, 10});
  rig.Tabs(13);
  rig.Type(std::string(50, 'd'));
  rig.Keys({keys::F4});
  rig.Type("y");
  rig.Type("x");  // closes the message
  rig.Keys({keys::Esc});
  rig.Type("y");
  EntryRecord entry;
  bool changed = false;
  EXPECT_EQ(EditSlot(rig, 2, entry, changed), 0);
  EXPECT_FALSE(changed);
  EXPECT_TRUE(rig.terminal.Showed(kDiskFull));
  EXPECT_TRUE(rig.terminal.Showed(kAbandon));
  const auto& shots = rig.Shots();
  EXPECT_EQ(shots[shots.size() - 2].Row(16, 17, 50), std::string(50, 'd'))
      << "the form came back with the change";
  EXPECT_EQ(rig.FileBytes(), bytes);
  EXPECT_EQ(SortedTitles(ReloadFile(rig)), (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));
  EXPECT_EQ(rig.session->index.EntryCount, 3);
  EXPECT_EQ(UsesOf(*rig.session, "a"), 2);
}

// A fault at each write and each sync of the replace. Then a second F4 stores the new
// version, or Esc abandons it. Reloading the file shows every old entry, and the edited
// one in exactly one version: the new one after the second F4, the old one after Esc.
class ReplaceFaults : public ::testing::TestWithParam<FaultOp> {};

TEST_P(ReplaceFaults, EveryFailedStepKeepsOneVersion) {
  const FaultOp op = GetParam();
  auto script = [](EditorRig& rig) {
    rig.Type(" Two");
    rig.Tabs(5);
    rig.Keys({keys::Backspace});
    rig.Type("b");
    rig.Tabs(8);
    rig.Type("longer than before, so it moves");
    rig.Keys({keys::F4});
    rig.Type("y");
  };
  EntryRecord entry;
  bool changed = false;
  std::int16_t r = 0;
  SweepStoreFaults(
      op, kOld, script, {}, [&](EditorRig& rig) { r = EditSlot(rig, 2, entry, changed); },
      [&](EditorRig&) { ASSERT_GT(r, 0); },
      [&](EditorRig& rig, bool retry) {
        EXPECT_TRUE(rig.terminal.Showed(kEditedNotWritten));
        EXPECT_EQ(changed, retry);
        EXPECT_EQ(r > 0, retry) << r;
        const std::vector<EntryRecord> stored = ReloadFile(rig);
        const std::string edited = retry ? "Beta Two" : "Beta";
        EXPECT_EQ(SortedTitles(stored), (std::vector<std::string>{"Alpha", edited, "Gamma"}));
        EXPECT_EQ(rig.session->index.EntryCount, 3);
        EXPECT_EQ(UsesOf(*rig.session, "a"), retry ? 1 : 2);
        EXPECT_EQ(UsesOf(*rig.session, "b"), retry ? 1 : 0);
        EXPECT_EQ(UsesOf(*rig.session, "g"), 1);
      });
}

INSTANTIATE_TEST_SUITE_P(Steps, ReplaceFaults, ::testing::Values(FaultOp::Write, FaultOp::Sync),
                         [](const ::testing::TestParamInfo<FaultOp>& op) {
                           return std::string(op.param == FaultOp::Write ? "Write" : "Sync");
                         });

}  // namespace
}  // namespace qlz

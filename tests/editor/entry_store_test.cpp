/*
 * Drives the add-entry command and the edit-and-store step behind it with scripted keystrokes on a
 * rig, then compares the catalog in memory with the one on disk. Each test opens a catalog and
 * queues its keys before the call, because the code under test reads them while it runs. An empty
 * key queue afterwards shows that the script was consumed in full. The file is reloaded or
 * compared byte for byte, while the session's entry count and keyword uses are checked apart from
 * it.
 */
#include "editor/entry_store.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalog/catalog_index.h"
#include "catalog/entry_storage.h"
#include "catalog/store_events.h"
#include "catalog/store_rig.h"
#include "editor/entry_form.h"
#include "editor_rig.h"

namespace qlz {
namespace {

using testing::EditorRig;
using testing::OpenCatalog;
using testing::ReloadFile;
using testing::SweepStoreFaults;
using testing::Titled;
using testing::UsesOf;

// Shown when the disk reports too little space. A write that fails with io::DiskFull brings up
// kNewNotWritten instead.
const char kDiskFull[] = "There is not enough free disk space to create another entry.";
const char kNewNotWritten[] = "The new entry could not be written to disk.";
// Part of the question that Esc raises on a changed form; a blank form closes without it.
const char kAbandon[] = "abandon this entry";

// Keeps the order of the entries, so comparing the result also catches a misplaced or doubled
// entry.
std::vector<std::string> Titles(const std::vector<EntryRecord>& entries) {
  std::vector<std::string> titles;
  for (const EntryRecord& e : entries) titles.push_back(e.Field(TitleField).Str());
  return titles;
}

// Three entries one after another, then Esc on the fourth, blank form.
TEST(AddEntriesCommand, StoresEachAcceptedFormAndEndsOnEsc) {
  EditorRig rig;
  OpenCatalog(rig);
  rig.Type("One");
  rig.Keys({keys::F4});
  rig.Type("y");
  rig.Type("Two");
  // Five tabs lead from the title to the keywords field.
  rig.Tabs(5);
  rig.Type("b, c");
  rig.Keys({keys::F4});
  rig.Type("y");
  rig.Type("Three");
  rig.Keys({keys::F4});
  rig.Type("y");
  rig.Keys({keys::Esc});
  AddEntriesCommand(rig.Context());
  EXPECT_EQ(rig.terminal.PendingKeys(), 0u);
  EXPECT_FALSE(rig.terminal.Showed(kAbandon));
  EXPECT_EQ(rig.session->index.EntryCount, 3);
  const std::vector<EntryRecord> stored = ReloadFile(rig);
  EXPECT_EQ(Titles(stored), (std::vector<std::string>{"One", "Two", "Three"}));
  ASSERT_EQ(stored.size(), 3u);
  // The typed "b, c" is stored with 0xFF after the comma and without the blank. The literal is
  // split because "\xFFc" would be read as one longer hex escape.
  EXPECT_EQ(stored[1].Field(KeywordsField),
            "b,\xFF"
            "c");
  EXPECT_EQ(UsesOf(*rig.session, "b"), 1);
  EXPECT_EQ(UsesOf(*rig.session, "c"), 1);
  // Each new form is blank: the second entry's title is not "OneTwo".
  EXPECT_EQ(rig.Shots()[5].Row(3, 17, 4), "\xFA\xFA\xFA\xFA");
}

TEST(AddEntriesCommand, EndsAtOnceOnEnterOrF4OnTheBlankForm) {
  // None of these keys is followed by a "y", since an untouched form ends the command without a
  // question.
  for (const KeyCode key : {keys::Enter, keys::F4, keys::Esc}) {
    EditorRig rig;
    OpenCatalog(rig);
    const std::string bytes = rig.FileBytes();
    rig.Keys({key});
    AddEntriesCommand(rig.Context());
    EXPECT_EQ(rig.terminal.PendingKeys(), 0u) << key;
    EXPECT_EQ(rig.FileBytes(), bytes) << key;
    EXPECT_FALSE(rig.terminal.Showed(kAbandon)) << key;
  }
}

TEST(AddEntriesCommand, TooLittleMemoryEndsBeforeAForm) {
  EditorRig rig;
  OpenCatalog(rig);
  rig.session->largest_free_block = [] { return std::size_t{3000}; };
  rig.Type("x");
  AddEntriesCommand(rig.Context());
  EXPECT_TRUE(rig.terminal.Showed("to create another catalog entry."));
  ASSERT_EQ(rig.Shots().size(), 1u) << "only the message read a key";
  EXPECT_FALSE(rig.terminal.Showed("Press F1 for help.")) << "no form was run";
}

// A full disk: the message, the form back with the changes, and abandoning ends the
// command with the file as it was.
TEST(AddEntriesCommand, DiskFullThenAbandon) {
  EditorRig rig;
  OpenCatalog(rig, {Titled("Old")});
  const std::string bytes = rig.FileBytes();
  // Set only after the catalog exists and its bytes are taken, so the shortage meets the new entry
  // alone.
  rig.files.SetSpace({1 << 20, 10});
  rig.Type("New");
  rig.Keys({keys::F4});
  rig.Type("y");
  rig.Type("x");  // closes the message
  rig.Keys({keys::Esc});
  rig.Type("y");
  AddEntriesCommand(rig.Context());
  EXPECT_EQ(rig.terminal.PendingKeys(), 0u);
  EXPECT_TRUE(rig.terminal.Showed(kDiskFull));
  const auto& seen = rig.Shots();
  // The last two keys are Esc and "y", so the second shot from the end is the form as Esc found
  // it.
  EXPECT_EQ(seen[seen.size() - 2].Row(3, 17, 3), "New") << "the form came back with the change";
  EXPECT_TRUE(rig.terminal.Showed(kAbandon));
  EXPECT_EQ(rig.FileBytes(), bytes);
  EXPECT_EQ(rig.session->index.EntryCount, 1);
  EXPECT_EQ(UsesOf(*rig.session, "New"), 0);
}

// The record cannot be written; the next F4 stores the entry, once.
TEST(AddEntriesCommand, FailedWriteThenSecondF4Stores) {
  EditorRig rig;
  OpenCatalog(rig, {Titled("Old", "k")});
  rig.files.FailNth(FaultOp::Write, 1, io::DiskFull);
  rig.Type("New");
  rig.Tabs(5);
  rig.Type("k, n");
  rig.Keys({keys::F4});
  rig.Type("y");
  rig.Type("x");  // closes the message
  // Nothing is retyped: the form still holds the title and keywords from the failed attempt.
  rig.Keys({keys::F4});
  rig.Type("y");
  rig.Keys({keys::Esc});
  AddEntriesCommand(rig.Context());
  EXPECT_EQ(rig.terminal.PendingKeys(), 0u);
  EXPECT_TRUE(rig.terminal.Showed(kNewNotWritten));
  EXPECT_EQ(rig.files.Failures(FaultOp::Write), 1);
  EXPECT_EQ(Titles(ReloadFile(rig)), (std::vector<std::string>{"Old", "New"}));
  // One use from "Old" and one from "New"; 3 would mean the failed attempt had left its use
  // counted.
  EXPECT_EQ(UsesOf(*rig.session, "k"), 2);
  EXPECT_EQ(UsesOf(*rig.session, "n"), 1);
}

TEST(EditAndStoreEntry, NewEntryGivesItsSlot) {
  EditorRig rig;
  OpenCatalog(rig, {Titled("First")});
  rig.ShowForm();
  rig.Type("Second");
  rig.Keys({keys::F4});
  rig.Type("y");
  EntryRecord entry;
  bool changed = false;
  DrawEntryForm(rig.ui, entry);
  // "First" holds slot 1, so the new entry gets 2.
  EXPECT_EQ(EditAndStoreEntry(rig.Context(), false, 0, entry, changed), 2);
  EXPECT_TRUE(changed);
  EXPECT_EQ(entry.Field(TitleField), "Second");
}

// A fault at each write and each sync of storing a new entry, with a catalog of entries
// around it. Then either a second F4 (the entry is stored once) or Esc (nothing changed).
// Reloading the file shows every old entry and the new one at most once.
class AddFaults : public ::testing::TestWithParam<FaultOp> {};

TEST_P(AddFaults, EveryFailedStepLeavesTheCatalogWhole) {
  const FaultOp op = GetParam();
  const std::vector<EntryRecord> old = {Titled("Alpha", "a"), Titled("Beta", "b"),
                                        Titled("Gamma", "a")};
  auto script = [](EditorRig& rig) {
    rig.Type("New");
    rig.Tabs(5);
    rig.Type("n");
    rig.Keys({keys::F4});
    rig.Type("y");
  };
  SweepStoreFaults(
      op, old, script, {keys::Esc},
      [](EditorRig& rig) {
        AddEntriesCommand(rig.Context());
        EXPECT_EQ(rig.terminal.PendingKeys(), 0u);
      },
      [](EditorRig&) {},
      [](EditorRig& rig, bool retry) {
        // Without a retry the entry is given up, and only the three old titles may remain.
        std::vector<std::string> expected = {"Alpha", "Beta", "Gamma"};
        if (retry) expected.push_back("New");
        EXPECT_EQ(Titles(ReloadFile(rig)), expected);
        EXPECT_EQ(rig.session->index.EntryCount, expected.size());
        // Alpha and Gamma share "a", so its count must stay 2 whichever way the fault ends.
        EXPECT_EQ(UsesOf(*rig.session, "a"), 2);
        EXPECT_EQ(UsesOf(*rig.session, "n"), retry ? 1 : 0);
      });
}

INSTANTIATE_TEST_SUITE_P(Steps, AddFaults, ::testing::Values(FaultOp::Write, FaultOp::Sync),
                         [](const ::testing::TestParamInfo<FaultOp>& op) {
                           return std::string(op.param == FaultOp::Write ? "Write" : "Sync");
                         });

}  // namespace
}  // namespace qlz

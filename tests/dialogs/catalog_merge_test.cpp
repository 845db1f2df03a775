/*
 * Exercises merging the entries of a second catalog file into the open one, both by calling the
 * merge directly and by driving its command through the file chooser. The fixture opens a catalog
 * with one entry; a test then writes the other file, scripts keys, runs the merge and compares the
 * returned count, the screens shown and the session's index. Keys are scripted before the call
 * because the merge reads them while it runs. The session lives for a whole test, so the cases of
 * one table add to the same open catalog.
 */
#include "catalog/catalog_merge.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "dialogs/command_rig.h"
#include "dialogs/merge_command.h"

namespace qlz::testing {
namespace {

class MergeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directory(rig.dir.File("other"));
    rig.WriteCatalog("OPEN.QLX", 1, EntryBytes(SizedEntry(40, "Present", "OLD")));
    ASSERT_EQ(rig.Open("OPEN.QLX"), StoreOk);
  }

  // Writes other/M.QLX and gives its location.
  CatalogPath MergeFile(std::uint16_t count, const std::string& records) {
    rig.WriteCatalog("other/M.QLX", count, records);
    CatalogPath p;
    p.Dir = rig.dir.File("other/");
    p.Name = "M";
    p.Ext = ".QLX";
    return p;
  }

  // Walks the session's linked keyword list. A keyword that is not in it gives 0, so 0 does not
  // tell a missing node from one without uses.
  int UsesOf(std::string_view keyword) const {
    for (const KeywordNode* n = rig.session->keywords.Head; n; n = n->Next) {
      if (n->Text() == keyword) return n->UseCount;
    }
    return 0;
  }

  CommandRig rig;
};

// The count in the file's header covers free records as well: the first case declares 5 records
// but merges 3. The cases share one catalog, which grows from 1 entry to 4 and stays there for the
// two cases that merge nothing.
TEST_F(MergeTest, EntriesAreAddedAndCounted) {
  const std::string three = EntryBytes(SizedEntry(40, "A", "ALPHA")) + FreeRecord(50) +
                            EntryBytes(SizedEntry(60, "B", "ALPHA")) + FreeRecord(20) +
                            EntryBytes(SizedEntry(30, "C", "GAMMA"));
  const struct {
    const char* what;
    std::uint16_t count;
    std::string records;
    int merged;
  } cases[] = {
      {"three entries, two free", 5, three, 3},
      {"no records", 0, "", 0},
      {"only free records", 2, FreeRecord(40) + FreeRecord(70), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const int entries_before = rig.session->index.EntryCount;
    const CatalogPath chosen = MergeFile(c.count, c.records);
    const std::string before = rig.dir.Read("other/M.QLX");
    // One Space for the closing message. The check for pending keys below shows that it was read,
    // so the message comes up even when nothing was merged.
    rig.Keys({keys::Space});
    EXPECT_EQ(MergeChosenFile(*rig.session, rig.ui, chosen), c.merged);
    EXPECT_EQ(rig.terminal.PendingKeys(), 0u);
    EXPECT_EQ(rig.session->index.EntryCount, entries_before + c.merged);
    // The progress bar was set up for every record of the file.
    if (c.count > 0) {
      // The scale is 64 divided by the declared count, free records included: 5 records give 12.8
      // and 2 give 32. A count of 0 would be a zero divisor, hence the guard.
      EXPECT_DOUBLE_EQ(rig.ui.progress.scale, 64.0 / c.count);
    }
    const std::string& shown = rig.terminal.Seen().back();
    EXPECT_NE(shown.find(std::to_string(c.merged) + " entries were merged from \"M.QLX.\""),
              std::string::npos)
        << shown;
    EXPECT_EQ(rig.dir.Read("other/M.QLX"), before);
  }
  // Two merged entries carry ALPHA and one GAMMA, while OLD keeps the single use it has from the
  // fixture's entry.
  EXPECT_EQ(UsesOf("ALPHA"), 2);
  EXPECT_EQ(UsesOf("GAMMA"), 1);
  EXPECT_EQ(UsesOf("OLD"), 1);
  // The merged entries are in the open catalog's file: it loads again with four.
  ClearCatalog(*rig.session, rig.events);
  ASSERT_EQ(rig.Open("OPEN.QLX"), StoreOk);
  EXPECT_EQ(rig.session->index.EntryCount, 4);
}

TEST_F(MergeTest, FullCatalogStopsWithItsMessageThenTheCount) {
  std::string records;
  // With 2499 records there is room for one more below the limit of 2500, so X goes in and Y meets
  // the full catalog. Opening this file replaces the fixture's catalog in the session.
  for (int i = 0; i < 2499; ++i) records += EntryBytes(SizedEntry(18));
  rig.WriteCatalog("OPEN.QLX", 2499, records);
  ASSERT_EQ(rig.Open("OPEN.QLX"), StoreOk);
  const CatalogPath chosen =
      MergeFile(3, EntryBytes(SizedEntry(40, "X")) + EntryBytes(SizedEntry(40, "Y")) +
                       EntryBytes(SizedEntry(40, "Z")));
  // One Space dismisses the limit message, the other the count that follows on its own screen.
  rig.Keys({keys::Space, keys::Space});
  EXPECT_EQ(MergeChosenFile(*rig.session, rig.ui, chosen), 1);
  EXPECT_EQ(rig.session->index.RecordCount, 2500);
  const int full = rig.terminal.FirstShowing(
      "You have reached the maximum number of allowable entries for this");
  ASSERT_GE(full, 0);
  // The search starts at the screen with the limit message, so a greater index means that the
  // count came up later. The assertion before it makes sure that the start is a real index.
  EXPECT_GT(rig.terminal.FirstShowing("1 entries were merged from \"M.QLX.\"", full), full);
}

// Each case breaks the source at a different point, and entries read before the damage stay
// merged. The truncated file declares 3 records but holds one, so 1 is merged; a count of 65535
// over two records gives 2.
TEST_F(MergeTest, DamagedFileStopsWithTheDiskErrorMessage) {
  const std::string good = EntryBytes(SizedEntry(40, "Good"));
  // An entry payload whose first text claims 200 bytes of a 15-byte payload.
  std::string overrun = HeaderBytes(15, kEntryRecordKind) + std::string(15, '\0');
  overrun[5] = static_cast<char>(200);
  const struct {
    const char* what;
    std::uint16_t count;
    std::string records;
    int merged;
  } cases[] = {
      {"truncated", 3, good, 1},
      {"unknown kind", 2, good + HeaderBytes(4, 7) + "abcd", 1},
      {"kind zero", 1, HeaderBytes(0, 0), 0},
      {"payload past the end", 1, HeaderBytes(500, kEntryRecordKind) + "short", 0},
      {"payload too long for an entry", 1, HeaderBytes(60000, kEntryRecordKind), 0},
      {"text running past the payload", 1, overrun, 0},
      {"huge count", 65535, good + good, 2},
      {"free record past the end", 2, HeaderBytes(60000, kFreeRecordKind), 0},
      {"header cut short", 2, good + "\x05", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Taken afresh for each case, because the entries merged by earlier cases stay in the open
    // catalog.
    const int entries_before = rig.session->index.EntryCount;
    const CatalogPath chosen = MergeFile(c.count, c.records);
    const std::string before = rig.dir.Read("other/M.QLX");
    // A single Space is enough here: the abort notice and the count share one screen, unlike the
    // two messages of a full catalog.
    rig.Keys({keys::Space});
    EXPECT_EQ(MergeChosenFile(*rig.session, rig.ui, chosen), c.merged);
    EXPECT_EQ(rig.terminal.PendingKeys(), 0u);
    const std::string& shown = rig.terminal.Seen().back();
    EXPECT_NE(shown.find("The file merge was aborted due to a disk error."), std::string::npos)
        << shown;
    EXPECT_NE(shown.find(std::to_string(c.merged) + " entries were merged from \"M.QLX.\""),
              std::string::npos)
        << shown;
    EXPECT_EQ(rig.session->index.EntryCount, entries_before + c.merged);
    EXPECT_EQ(rig.dir.Read("other/M.QLX"), before);
  }
}

TEST_F(MergeTest, UnreadableCountMergesNothingSilently) {
  // A catalog without records is 120 bytes long, so 119 bytes stop one short of it. The file is
  // written directly because MergeFile would produce a complete header.
  rig.dir.Write("other/M.QLX", std::string(119, 'x'));
  CatalogPath chosen;
  chosen.Dir = rig.dir.File("other/");
  chosen.Name = "M";
  chosen.Ext = ".QLX";
  EXPECT_EQ(MergeChosenFile(*rig.session, rig.ui, chosen), 0);
  chosen.Name = "ABSENT";
  EXPECT_EQ(MergeChosenFile(*rig.session, rig.ui, chosen), 0);
  // No key was scripted and none was read: neither the short file nor the absent one puts up a
  // message.
  EXPECT_EQ(rig.terminal.KeysRead(), 0u);
  EXPECT_EQ(rig.session->index.EntryCount, 1);
}

TEST_F(MergeTest, CancelKeepsWhatWasMerged) {
  const CatalogPath chosen =
      MergeFile(3, EntryBytes(SizedEntry(40, "X")) + EntryBytes(SizedEntry(40, "Y")) +
                       EntryBytes(SizedEntry(40, "Z")));
  // Esc is seen by the poll of the second record; Y confirms.
  rig.terminal.PressKeyLater(keys::Esc, 1);
  // Keys scripted through the rig are hidden from polls, so the poll finds only Esc. The y then
  // answers the question and Space dismisses the closing message.
  rig.Keys({KeyOfChar('y'), keys::Space});
  EXPECT_EQ(MergeChosenFile(*rig.session, rig.ui, chosen), 1);
  EXPECT_TRUE(rig.terminal.Showed("Are you sure you want to cancel this file merge?"));
  const std::string& shown = rig.terminal.Seen().back();
  EXPECT_NE(shown.find("The file merge was aborted before all entries were merged."),
            std::string::npos)
      << shown;
  EXPECT_NE(shown.find("1 entries were merged from \"M.QLX.\""), std::string::npos) << shown;
  // The fixture's entry plus X, which was already merged when the poll saw Esc; confirming the
  // cancel does not take it back.
  EXPECT_EQ(rig.session->index.EntryCount, 2);
}

// The merge is one change: a write that fails (given up at the prompt) leaves the catalog
// as it was, and the messages say that nothing was merged; the same failure retried goes
// through whole.
TEST_F(MergeTest, AFailedWriteMergesNothingAndSaysSo) {
  std::string records;
  for (int i = 0; i < 400; ++i) {
    records += EntryBytes(SizedEntry(200, std::string(1, 'E').append(std::to_string(i)), "MERGED"));
  }
  const CatalogPath chosen = MergeFile(400, records);
  const std::string before = rig.dir.Read("OPEN.QLX");
  // Giving up runs first. It must leave the single original entry, so that the retry starts from 1
  // and ends at 401.
  for (const bool retry : {false, true}) {
    SCOPED_TRACE(retry ? "Enter" : "Esc");
    // The journal's write, then the records in two blocks: the second block fails.
    rig.files.FailNth(FaultOp::Write, rig.files.Calls(FaultOp::Write) + 3, io::WriteFault);
    // Enter repeats the failed write and Esc gives it up; the Space keys are for the messages that
    // follow.
    rig.Keys({retry ? keys::Enter : keys::Esc, keys::Space, keys::Space});
    const int merged = MergeChosenFile(*rig.session, rig.ui, chosen);
    rig.files.ClearAll();
    EXPECT_TRUE(rig.terminal.Showed("An error occurred while writing to drive"));
    if (retry) {
      EXPECT_EQ(merged, 400);
      EXPECT_TRUE(rig.terminal.Showed("400 entries were merged from \"M.QLX.\""));
      EXPECT_EQ(rig.session->index.EntryCount, 401);
      // The use count stops at 255 although 400 entries carry the keyword; a byte that wrapped
      // round would show 144.
      EXPECT_EQ(UsesOf("MERGED"), 255);
    } else {
      EXPECT_EQ(merged, 0);
      EXPECT_TRUE(rig.terminal.Showed("The new entry could not be written to disk."));
      EXPECT_TRUE(rig.terminal.Showed("0 entries were merged from \"M.QLX.\""));
      EXPECT_EQ(rig.session->index.EntryCount, 1);
      // The first block was already written when the second failed, so equal bytes show that it
      // was undone.
      EXPECT_EQ(rig.dir.Read("OPEN.QLX"), before);
      EXPECT_EQ(UsesOf("MERGED"), 0);
    }
  }
  ClearCatalog(*rig.session, rig.events);
  ASSERT_EQ(rig.Open("OPEN.QLX"), StoreOk);
  EXPECT_EQ(rig.session->index.EntryCount, 401);
}

// The same device and inode: under any directory spelling, through a symbolic link, and
// through a hard link.
TEST_F(MergeTest, OpenCatalogIsRecognisedUnderAnyName) {
  std::filesystem::create_directory_symlink(rig.dir.Dir(), rig.dir.File("link"));
  std::filesystem::create_symlink(rig.dir.File("OPEN.QLX"), rig.dir.File("ALIAS.QLX"));
  std::filesystem::create_hard_link(rig.dir.File("OPEN.QLX"), rig.dir.File("other/HARD.QLX"));
  rig.WriteCatalog("other/OPEN.QLX", 0, "");
  rig.WriteCatalog("NEXT.QLX", 0, "");
  const struct {
    std::string dir;
    const char* name;
    bool same;
  } cases[] = {
      {rig.dir.Dir(), "OPEN", true},
      {rig.dir.File("link/"), "OPEN", true},
      {rig.dir.File("other/../"), "OPEN", true},
      {rig.dir.Dir(), "ALIAS", true},
      {rig.dir.File("other/"), "HARD", true},
      {rig.dir.File("other/"), "OPEN", false},
      {rig.dir.Dir(), "NEXT", false},
      {rig.dir.File("gone/"), "GONE", false},
  };
  for (const auto& c : cases) {
    CatalogPath chosen;
    chosen.Dir = c.dir;
    chosen.Name = c.name;
    chosen.Ext = ".QLX";
    // Sharing only the name (other/OPEN) or only the directory (NEXT) is not enough, and a chosen
    // file that does not exist is not the open one.
    EXPECT_EQ(IsOpenCatalogFile(*rig.session, chosen), c.same) << c.dir << c.name;
  }
  // The other way round: the open catalog is the link, the real file is chosen.
  rig.session->path.Name = "ALIAS";
  CatalogPath real;
  real.Dir = rig.dir.Dir();
  real.Name = "OPEN";
  real.Ext = ".QLX";
  EXPECT_TRUE(IsOpenCatalogFile(*rig.session, real));
}

TEST_F(MergeTest, SelfMergeThroughTheChooserIsRefused) {
  // The link gives the same directory a second spelling, so comparing path texts would let the
  // self-merge through.
  std::filesystem::create_directory_symlink(rig.dir.Dir(), rig.dir.File("link"));
  const std::string before = rig.dir.Read("OPEN.QLX");
  // From the list to the path line, which is replaced by the other spelling.
  rig.Keys({keys::Up, keys::Home, keys::CtrlEnd});
  rig.Type(rig.dir.File("link/"));
  // The first Enter lists the typed directory, the second takes its only catalog, OPEN.QLX, and
  // Space dismisses the refusal.
  rig.Keys({keys::Enter, keys::Enter, keys::Space});
  MergeCatalog(rig.Context());
  EXPECT_EQ(rig.terminal.PendingKeys(), 0u);
  const std::string& shown = rig.terminal.Seen().back();
  EXPECT_NE(shown.find("You cannot merge a file with itself."), std::string::npos) << shown;
  EXPECT_NE(shown.find("Please select another file to merge."), std::string::npos) << shown;
  EXPECT_EQ(rig.session->index.EntryCount, 1);
  EXPECT_EQ(rig.dir.Read("OPEN.QLX"), before);
}

TEST_F(MergeTest, SameNameInAnotherDirectoryIsMergedThroughTheChooser) {
  rig.WriteCatalog("other/OPEN.QLX", 1, EntryBytes(SizedEntry(40, "Other", "OTHER")));
  rig.Keys({keys::Up, keys::Home, keys::CtrlEnd});
  // Typed without a closing separator, which the chooser adds when it normalizes the path.
  rig.Type(rig.dir.File("other"));
  rig.Keys({keys::Enter, keys::Enter, keys::Space});
  MergeCatalog(rig.Context());
  EXPECT_TRUE(rig.terminal.Showed("1 entries were merged from \"OPEN.QLX.\""));
  EXPECT_EQ(rig.session->index.EntryCount, 2);
  EXPECT_EQ(UsesOf("OTHER"), 1);
}

}  // namespace
}  // namespace qlz::testing

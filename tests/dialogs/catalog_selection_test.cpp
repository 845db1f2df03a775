/*
 * Checks creating a new catalog and loading an existing one, from the typed or chosen path to the
 * file on disk and the state of the session. Creation is tried through a bare attempt, which takes
 * finished texts, and through the dialog, which takes keys; loading goes through the file chooser.
 * Tests start with an empty scratch directory, and script their keys and injected file errors
 * before the call that meets them. Refusals and failures are judged by the message on the screen
 * as well as by what stayed unchanged in the session or on disk.
 */
#include "dialogs/catalog_selection.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "catalog/entry_storage.h"
#include "dialogs/command_rig.h"

namespace qlz::testing {
namespace {

class SelectionTest : public ::testing::Test {
 protected:
  // The 120 bytes of a new catalog with this comment.
  static std::string NewCatalog(const std::string& comment) { return CatalogBytes(0, "", comment); }
  // Runs one creation without the dialog. True means that the file was written and is now the open
  // catalog; after false, a message has been shown and needs a scripted key.
  bool Attempt(const std::string& path_text, const std::string& comment = "") {
    return CreateAttempt(*rig.session, rig.ui, path_text, comment);
  }

  CommandRig rig;
};

TEST_F(SelectionTest, CreateReplacesTheExtensionAndWritesTheHeader) {
  ASSERT_TRUE(Attempt(rig.dir.File("NEW.TXT"), "My programs"));
  const std::string bytes = rig.dir.Read("NEW.QLX");
  EXPECT_EQ(bytes.size(), 120u);
  EXPECT_EQ(bytes, NewCatalog("My programs"));
  // The typed extension is replaced, not kept in front of the new one, so no file of the typed
  // name appears.
  EXPECT_FALSE(std::filesystem::exists(rig.dir.File("NEW.TXT")));
  const CatalogPath& p = rig.session->path;
  EXPECT_EQ(p.Dir.View(), rig.dir.Dir());
  EXPECT_EQ(p.Name.View(), "NEW");
  EXPECT_EQ(p.Ext.View(), ".QLX");
  EXPECT_EQ(p.Comment.View(), "My programs");
  EXPECT_TRUE(rig.session->CatalogOpen);
  // Success is silent: no message waits for a key.
  EXPECT_EQ(rig.terminal.KeysRead(), 0u);
}

TEST_F(SelectionTest, CreateResolvesRelativeComponents) {
  std::filesystem::create_directory(rig.dir.File("a"));
  ASSERT_TRUE(Attempt(rig.dir.Dir() + "a/../a/./Lower"));
  // The dots are resolved before the location is stored, so a/../a/./ is kept as a/ with its
  // closing separator.
  EXPECT_EQ(rig.session->path.Dir.View(), rig.dir.File("a/"));
  // Names keep their case; only the extension is the program's own.
  EXPECT_EQ(rig.dir.Read("a/Lower.QLX").size(), 120u);
}

TEST_F(SelectionTest, CreateRefusalsShowTheirMessageAndCreateNothing) {
  rig.dir.Write("OLD.QLX", "existing bytes");
  // The last component alone has 70 characters, more than the 67 that the whole directory has in
  // the test on cutting names.
  const std::string long_dir = rig.dir.Dir() + std::string(70, 'd') + "/";
  const struct {
    std::string path_text;
    const char* line1;
    const char* line2;
  } cases[] = {
      {rig.dir.Dir(), "You have not specified a valid filename.", "Please try again."},
      {rig.dir.File(".QLX"), "You have not specified a valid filename.", "Please try again."},
      // A directory too long for the location would be cut into another one.
      {long_dir + "X", "You have not specified a valid filename.", "Please try again."},
      {rig.dir.File("OLD"), "The file you specified already exists.",
       "Please try another filename for this catalog."},
      {rig.dir.File("OLD.DAT"), "The file you specified already exists.",
       "Please try another filename for this catalog."},
  };
  // OLD.DAT is refused although no such file exists: its extension is replaced before the
  // existence test, which then finds OLD.QLX. The path .QLX has an extension but no name, so it is
  // refused like a bare directory.
  for (const auto& c : cases) {
    const std::size_t seen = rig.terminal.Seen().size();
    rig.Keys({keys::Space});
    EXPECT_FALSE(Attempt(c.path_text)) << c.path_text;
    // Exactly one more screen was read from, so a refusal shows one message and no second one
    // follows.
    ASSERT_EQ(rig.terminal.Seen().size(), seen + 1) << c.path_text;
    const std::string& shown = rig.terminal.Seen().back();
    EXPECT_NE(shown.find(c.line1), std::string::npos) << shown;
    EXPECT_NE(shown.find(c.line2), std::string::npos) << shown;
    EXPECT_FALSE(rig.session->CatalogOpen);
  }
  EXPECT_EQ(rig.dir.Read("OLD.QLX"), "existing bytes");
  // The single directory entry is OLD.QLX itself; the refused attempts left no file behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(rig.dir.Dir()),
                          std::filesystem::directory_iterator()),
            1);
}

// A typed name is cut by characters, however many bytes each takes on the host, and the
// directory's limit counts characters too.
TEST_F(SelectionTest, CreateCutsNamesByCharacters) {
  const std::string e_acute = "\xC3\xA9";
  std::string e9;
  for (int i = 0; i < 9; ++i) e9 += "\xC3\x89";  // É
  // The first name has five characters that take 13 bytes on the host, and it is kept whole. The
  // other two have nine characters and lose the ninth; the last keeps eight of two bytes each,
  // hence the first 16 bytes of e9.
  const struct {
    std::string typed;  // as the line editor holds it: code page 437
    std::string file;   // as the host names it
  } cases[] = {
      {"\x82\xAB\xB0\xB1\xB2", e_acute + "\xC2\xBD\xE2\x96\x91\xE2\x96\x92\xE2\x96\x93"},
      {"ABCDEFGH\x90", "ABCDEFGH"},
      {std::string(9, '\x90'), e9.substr(0, 16)},
  };
  for (const auto& c : cases) {
    // Closes what the previous round created, so that each attempt starts without an open catalog.
    ClearCatalog(*rig.session, rig.events);
    ASSERT_TRUE(Attempt(rig.dir.Dir() + c.typed)) << c.file;
    EXPECT_EQ(rig.session->path.Name.View(), c.file);
    EXPECT_EQ(rig.dir.Read(c.file + ".QLX"), NewCatalog("")) << c.file;
  }
  // A directory of 67 characters is not too long, though its bytes are more.
  ClearCatalog(*rig.session, rig.events);
  // Characters left for the new directory's name after the scratch path and the closing separator.
  // With a scratch path of 20 characters that is 46: 20 + 46 + 1 = 67 characters, but 20 + 92 + 1
  // = 113 bytes on the host.
  const int room = 67 - static_cast<int>(rig.dir.Dir().size()) - 1;
  // A scratch path of 66 characters or more would leave no name to build, so the test stops here
  // instead of checking nothing.
  ASSERT_GT(room, 0);
  std::string host_dir, typed_dir;
  for (int i = 0; i < room; ++i) {
    host_dir += e_acute;
    // The same letter as in host_dir, but one byte in the typed code page against two on the host.
    typed_dir += '\x82';
  }
  std::filesystem::create_directory(rig.dir.File(host_dir));
  ASSERT_TRUE(Attempt(rig.dir.Dir() + typed_dir + "/X"));
  EXPECT_EQ(rig.session->path.Dir.View(), rig.dir.File(host_dir + "/"));
  EXPECT_EQ(rig.dir.Read(host_dir + "/X.QLX").size(), 120u);
}

TEST_F(SelectionTest, FileAppearingBeforeCreationIsNeverTruncated) {
  rig.dir.Write("RACE.QLX", "someone else's file");
  // The existence test misses the file, as if it appeared just after it.
  rig.files.FailNth(FaultOp::Open, 1, io::FileNotFound);
  // The creating open then meets the existing file and must fail instead of emptying it; Space
  // dismisses the resulting message.
  rig.Keys({keys::Space});
  EXPECT_FALSE(Attempt(rig.dir.File("RACE")));
  EXPECT_TRUE(rig.terminal.Showed("A disk error occurred while trying to create \"RACE.QLX.\""));
  EXPECT_TRUE(rig.terminal.Showed("The file was not created."));
  EXPECT_EQ(rig.dir.Read("RACE.QLX"), "someone else's file");
  EXPECT_FALSE(rig.session->CatalogOpen);
  // The location stays the new one.
  EXPECT_EQ(rig.session->path.Name.View(), "RACE");
}

TEST_F(SelectionTest, FileExistsOnlyForFilesThatOpen) {
  // An empty file is enough, since the test for existence does not depend on the content.
  rig.dir.Write("THERE.QLX", "");
  EXPECT_TRUE(FileExists(rig.files, rig.dir.File("THERE.QLX")));
  // Case matters: another spelling of the name is another file.
  EXPECT_FALSE(FileExists(rig.files, rig.dir.File("there.qlx")));
  EXPECT_FALSE(FileExists(rig.files, rig.dir.File("NOPE.QLX")));
  // A file that opens but fails to close is reported as absent.
  rig.files.FailNth(FaultOp::Close, 1, io::OtherError);
  EXPECT_FALSE(FileExists(rig.files, rig.dir.File("THERE.QLX")));
}

TEST_F(SelectionTest, CreateDialogTypesNameAndCommentThenCreates) {
  // Refers to the remembered choice inside the rig, which the command updates through its context,
  // so the item taken can be read after the dialog has closed.
  int& bar_choice = rig.choices.create_bar;
  rig.session->path.Dir = rig.dir.Dir();
  // The path field starts with the current directory: only the name is typed.
  rig.Keys({keys::End});
  rig.Type("GAMES");
  // Tab leads from the path field to the comment field; the text typed next becomes the third line
  // of the file's header.
  rig.Keys({keys::Tab});
  rig.Type("Shareware games");
  rig.Keys({keys::Enter, keys::Enter});  // to the bar, then Create (item 2)
  CreateCommand(rig.Context());
  EXPECT_EQ(rig.dir.Read("GAMES.QLX"), NewCatalog("Shareware games"));
  EXPECT_TRUE(rig.session->CatalogOpen);
  EXPECT_EQ(bar_choice, 2);
  EXPECT_EQ(rig.terminal.PendingKeys(), 0u);
}

TEST_F(SelectionTest, CreateDialogEscLeavesEverythingAlone) {
  int& bar_choice = rig.choices.create_bar;
  rig.session->path.Dir = rig.dir.Dir();
  rig.session->path.Name = "CUR";
  rig.Type("X");
  // Up from the path field wraps to the bar; Right to Cancel and Enter.
  rig.Keys({keys::Up, keys::Right, keys::Enter});
  CreateCommand(rig.Context());
  // Cancel is item 3, one step right of Create, and it is remembered just as Create is.
  EXPECT_EQ(bar_choice, 3);
  // The X went into the dialog's field only; a cancelled dialog does not carry its text over to
  // the session.
  EXPECT_EQ(rig.session->path.Name.View(), "CUR");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(rig.dir.Dir()),
                          std::filesystem::directory_iterator()),
            0);
}

TEST_F(SelectionTest, CreateDialogStaysAfterARefusal) {
  rig.session->path.Dir = rig.dir.Dir();
  // F4 with only the directory: refused, then a name is added and F4 again.
  rig.Keys({keys::F4, keys::Space, keys::End});
  rig.Type("LATER");
  // The path field keeps its text after the refusal, so LATER is appended to the directory and the
  // second F4 creates the file from the same dialog.
  rig.Keys({keys::F4});
  CreateCommand(rig.Context());
  EXPECT_TRUE(rig.terminal.Showed("You have not specified a valid filename."));
  EXPECT_EQ(rig.dir.Read("LATER.QLX").size(), 120u);
}

// One catalog that must fail to load. The count goes into the file's header and may exceed the
// records really present; low_memory makes the session report little free memory; both lines are
// looked for on the message screen.
struct LoadCase {
  const char* what;
  std::string records;
  std::uint16_t count;
  bool low_memory;
  const char* line1;
  const char* line2;
};

TEST_F(SelectionTest, LoadFailuresShowTheirMessages) {
  rig.files.SetMountPoint("/mnt/disk");
  // The read error comes from a header that declares 2 records over a file holding one, so reading
  // runs past the end. The damaged file does hold two, but the second is of kind 3, which the load
  // rejects.
  const LoadCase cases[] = {
      {"read error", EntryBytes(SizedEntry(40)), 2, false,
       "An error occurred while trying to access drive /mnt/disk:.",
       "Please check the disk and try again."},
      {"damaged", EntryBytes(SizedEntry(40)) + HeaderBytes(3, 3) + "abc", 2, false,
       "The file \"CAT.QLX\" could not be loaded correctly and may be corrupted.",
       "Please restore a backup version if you have one."},
      {"no memory", EntryBytes(SizedEntry(40)), 1, true,
       "There is not enough computer memory to load \"CAT.QLX.\"",
       "Please remove any other programs resident in memory, and try again."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case overwrites the same file, so the chooser lists a single catalog and one Enter
    // picks it.
    rig.WriteCatalog("CAT.QLX", c.count, c.records);
    // Stands in for the machine's free memory: a largest block of 1000 bytes is too little to load
    // even this catalog of one entry.
    if (c.low_memory) rig.session->largest_free_block = [] { return std::size_t{1000}; };
    rig.session->path.Dir = rig.dir.Dir();
    const std::string before = rig.dir.Read("CAT.QLX");
    rig.Keys({keys::Enter, keys::Space});  // choose the only file, dismiss the message
    LoadCommand(rig.Context());
    EXPECT_EQ(rig.terminal.PendingKeys(), 0u);
    const std::string& shown = rig.terminal.Seen().back();
    EXPECT_NE(shown.find(c.line1), std::string::npos) << shown;
    EXPECT_NE(shown.find(c.line2), std::string::npos) << shown;
    EXPECT_FALSE(rig.session->CatalogOpen);
    // The chosen location stays in the session although no catalog was opened from it.
    EXPECT_EQ(rig.session->path.Name.View(), "CAT");
    EXPECT_EQ(rig.dir.Read("CAT.QLX"), before);
    // Removes the memory limit so that it cannot leak into another case.
    rig.session->largest_free_block = nullptr;
  }
}

TEST_F(SelectionTest, LoadMessageCutsALongMountPoint) {
  rig.files.SetMountPoint("/" + std::string(60, 'm'));
  rig.session->path.Dir = rig.dir.Dir();
  std::string line1, line2;
  ASSERT_TRUE(LoadFailureLines(*rig.session, StoreReadError, line1, line2));
  // The text before the mount point takes 47 characters and the closing punctuation 2, so 72
  // leaves 23 of the mount point's 61. The cut falls inside the name and the ending survives.
  EXPECT_EQ(line1.size(), 72u);
  EXPECT_EQ(line1.substr(line1.size() - 2), ":.");
  // These results have no load message, and false tells the caller to show none.
  for (const StoreResult quiet : {StoreOk, StoreCancelled, StoreWriteError}) {
    EXPECT_FALSE(LoadFailureLines(*rig.session, quiet, line1, line2)) << quiet;
  }
}

TEST_F(SelectionTest, LoadOpensTheChosenCatalog) {
  rig.WriteCatalog("GOOD.QLX", 2, EntryBytes(SizedEntry(40, "One", "KEY")) + FreeRecord(30),
                   "good one");
  rig.session->path.Dir = rig.dir.Dir();
  rig.Keys({keys::Enter});
  LoadCommand(rig.Context());
  EXPECT_TRUE(rig.session->CatalogOpen);
  // The header counts 2 records, but the free one is not an entry.
  EXPECT_EQ(rig.session->index.EntryCount, 1);
  EXPECT_EQ(rig.session->path.Name.View(), "GOOD");
  EXPECT_EQ(rig.session->path.Comment.View(), "good one");
  EXPECT_EQ(rig.terminal.PendingKeys(), 0u);
}

TEST_F(SelectionTest, AWriteProtectedLoadSaysSoOnceAndAChangeMeetsThePrompt) {
  rig.WriteCatalog("RO.QLX", 1, EntryBytes(SizedEntry(40, "One")));
  const std::string before = rig.dir.Read("RO.QLX");
  // Set before the load, which still succeeds for reading and only adds a notice to be dismissed.
  rig.files.RefuseWriting(io::WriteProtected);
  rig.files.SetMountPoint("/media/cdrom");
  rig.session->path.Dir = rig.dir.Dir();
  rig.Keys({keys::Enter, keys::Space});  // choose the only file, dismiss the notice
  LoadCommand(rig.Context());
  EXPECT_EQ(rig.terminal.PendingKeys(), 0u);
  ASSERT_TRUE(rig.session->CatalogOpen);
  const std::string& notice = rig.terminal.Seen().back();
  EXPECT_NE(notice.find("The catalog \"RO.QLX\" is write-protected."), std::string::npos) << notice;
  EXPECT_NE(notice.find("It can be browsed, searched and printed; a change asks for write access."),
            std::string::npos)
      << notice;
  // A change: the write-protect prompt names the mount point; Esc gives up.
  rig.Keys({keys::Esc});
  // A negative result means that the entry was not added. Esc at the prompt gives the write up,
  // and both the index and the file stay as they were.
  EXPECT_LT(AddEntry(*rig.session, rig.events, SizedEntry(40, "Two")), 0);
  const std::string& prompt = rig.terminal.Seen().back();
  EXPECT_NE(prompt.find("Please remove the write-protect tab from disk in drive/media/cdrom:."),
            std::string::npos)
      << prompt;
  EXPECT_NE(prompt.find("Press Enter to retry disk or press ESC to abort disk write."),
            std::string::npos);
  EXPECT_EQ(rig.session->index.EntryCount, 1);
  EXPECT_EQ(rig.dir.Read("RO.QLX"), before);
}

TEST_F(SelectionTest, LoadLeftWithEscKeepsTheOpenCatalog) {
  rig.WriteCatalog("OPEN.QLX", 1, EntryBytes(SizedEntry(40)));
  ASSERT_EQ(rig.Open("OPEN.QLX"), StoreOk);
  // Leaving the chooser ends the command before the current catalog is given up, so it stays open
  // under its old name.
  rig.Keys({keys::Esc});
  LoadCommand(rig.Context());
  EXPECT_TRUE(rig.session->CatalogOpen);
  EXPECT_EQ(rig.session->path.Name.View(), "OPEN");
}

}  // namespace
}  // namespace qlz::testing

#include "dialogs/screen_store_events.h"

#include <gtest/gtest.h>

#include "catalog/catalog_index.h"
#include "catalog/disk_retry.h"
#include "catalog/entry_storage.h"
#include "dialogs/screen_store_rig.h"
#include "dialogs/store_messages.h"
#include "platform/char_keys.h"

namespace qlz {
namespace {

using testing::CatalogBytes;
using testing::EntryBytes;
using testing::FreeRecord;
using testing::ScreenStoreRig;
using testing::SizedEntry;

// A prompt row as the terminal shows it: the frame's sides and the text centred between.
std::string PromptRow(const std::string& text) {
  const std::size_t col = (82 - text.size()) / 2;
  std::string row = "\xB3" + std::string(78, ' ') + "\xB3";
  row.replace(col - 1, text.size(), text);
  return row;
}

const std::string kWriteRetryLine = "Press Enter to retry disk or press ESC to abort disk write.";
const std::string kReadRetryLine = "Press Enter to retry disk or press ESC to abort disk read.";

class DiskRetryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rig_.WriteFile("0123456789");
    IoResult r = io::OtherError;
    file_ = rig_.files.Open(rig_.dir.File("TEST.QLX"), OpenMode::ReadWrite, r);
    ASSERT_TRUE(file_);
    rig_.files.SetMountPoint("A");
    // Something on the rows the prompt covers, to see it put back.
    rig_.screen.WriteText(12, 1, 0x17, "underneath");
    rig_.screen.SetCursor(5, 7);
  }

  IoResult WriteAt(std::uint64_t position, const std::string& data) {
    file_->Seek(position);
    return WriteWithRetry(rig_.screen_events, *file_, data.data(), data.size());
  }

  void ExpectScreenRestored() {
    EXPECT_EQ(rig_.screen.CellAt(12, 1).ch, 'u');
    EXPECT_EQ(rig_.screen.CellAt(12, 1).attr, 0x17);
    EXPECT_EQ(rig_.screen.CellAt(11, 1).ch, ' ');
    EXPECT_EQ(rig_.screen.GetCursor(), (5 << 8) | 7);
  }

  ScreenStoreRig rig_;
  std::unique_ptr<File> file_;
};

TEST_F(DiskRetryTest, WritePromptsForEachRecoverableNumber) {
  struct Case {
    IoResult r;
    const char* message;
  };
  const Case cases[] = {
      {io::WriteProtected, "Please remove the write-protect tab from disk in driveA:."},
      {io::DriveNotReady, "A Drive Not Ready error occurred while writing to drive A|."},
      {io::WriteFault, "An error occurred while writing to drive A:."},
      {io::HardwareFailure, "An error occurred while writing to drive A:."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.r);
    rig_.WriteFile("0123456789");
    // Half the block reaches the disk before the device fails; Enter writes it all again
    // from the same position.
    rig_.files.FailNth(FaultOp::Write, 1, c.r);
    rig_.files.SetPartialWrite(2);
    rig_.terminal.PressKey(keys::Enter);
    EXPECT_EQ(WriteAt(3, "abcd"), io::Ok);
    EXPECT_EQ(rig_.dir.Read("TEST.QLX"), "012abcd789");
    EXPECT_EQ(file_->Position(), 7u);
    // What the terminal last showed is the prompt.
    EXPECT_EQ(rig_.terminal.RowText(12), PromptRow(c.message));
    EXPECT_EQ(rig_.terminal.RowText(13), PromptRow(kWriteRetryLine));
    EXPECT_EQ(rig_.terminal.CursorRow(), 13);
    EXPECT_EQ(rig_.terminal.CursorCol(), 78);
    ExpectScreenRestored();
  }
}

TEST_F(DiskRetryTest, PromptCellsAndKeys) {
  rig_.files.FailNth(FaultOp::Write, 1, io::DriveNotReady);
  // Other keys only beep again; Esc gives up with the number.
  rig_.terminal.PressKeys({keys::F1, 0x1E61, keys::Esc});
  EXPECT_EQ(WriteAt(0, "zz"), io::DriveNotReady);
  EXPECT_EQ(rig_.terminal.BeepCount(), 3);
  EXPECT_EQ(rig_.dir.Read("TEST.QLX"), "0123456789");
  const MemoryTerminal& t = rig_.terminal;
  // Single frame in 0x70 over rows 11-14 and every column; interior blank in 0x0F.
  EXPECT_EQ(t.CellAt(11, 1), (Cell{0xDA, 0x70}));
  EXPECT_EQ(t.CellAt(11, 40), (Cell{0xC4, 0x70}));
  EXPECT_EQ(t.CellAt(11, 80), (Cell{0xBF, 0x70}));
  EXPECT_EQ(t.CellAt(12, 1), (Cell{0xB3, 0x70}));
  EXPECT_EQ(t.CellAt(13, 80), (Cell{0xB3, 0x70}));
  EXPECT_EQ(t.CellAt(14, 1), (Cell{0xC0, 0x70}));
  EXPECT_EQ(t.CellAt(14, 80), (Cell{0xD9, 0x70}));
  EXPECT_EQ(t.CellAt(12, 2), (Cell{' ', 0x0F}));
  EXPECT_EQ(t.CellAt(12, 79), (Cell{' ', 0x0F}));
  // Texts keep the interior's attribute.
  EXPECT_EQ(t.CellAt(12, 11), (Cell{'A', 0x0F}));
  EXPECT_EQ(t.RowText(12), std::string("\xB3") + std::string(9, ' ') +
                               "A Drive Not Ready error occurred while writing to drive A|." +
                               std::string(10, ' ') + "\xB3");
  EXPECT_EQ(t.CellAt(10, 1).ch, ' ');
  EXPECT_EQ(t.CellAt(15, 1).ch, ' ');
  ExpectScreenRestored();
}

TEST_F(DiskRetryTest, ReadPromptsForItsOwnNumbers) {
  for (IoResult r : {io::DriveNotReady, io::ReadFault, io::HardwareFailure}) {
    SCOPED_TRACE(r);
    rig_.files.FailNth(FaultOp::Read, 1, r);
    rig_.terminal.PressKey(keys::Enter);
    char buf[3] = {};
    file_->Seek(4);
    EXPECT_EQ(ReadWithRetry(rig_.screen_events, *file_, buf, 3), io::Ok);
    EXPECT_EQ(std::string(buf, 3), "456");
    EXPECT_EQ(rig_.terminal.RowText(12),
              PromptRow("An error occurred while reading from drive A:."));
    EXPECT_EQ(rig_.terminal.RowText(13), PromptRow(kReadRetryLine));
  }
  rig_.files.FailNth(FaultOp::Read, 1, io::ReadFault);
  rig_.terminal.PressKey(keys::Esc);
  char buf[3];
  EXPECT_EQ(ReadWithRetry(rig_.screen_events, *file_, buf, 3), io::ReadFault);
  ExpectScreenRestored();
}

TEST_F(DiskRetryTest, OtherNumbersReturnAtOnce) {
  // No key is scripted: a prompt would throw ScriptExhausted.
  struct Case {
    bool writing;
    IoResult r;
  };
  const Case cases[] = {{true, io::UnknownMedia}, {true, io::ReadFault},
                        {true, io::DiskFull},     {false, io::WriteProtected},
                        {false, io::WriteFault},  {false, io::UnknownMedia}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.r);
    char buf[2] = {'q', 'q'};
    if (c.writing) {
      rig_.files.FailNth(FaultOp::Write, 1, c.r);
      EXPECT_EQ(WriteWithRetry(rig_.screen_events, *file_, buf, 2), c.r);
    } else {
      rig_.files.FailNth(FaultOp::Read, 1, c.r);
      EXPECT_EQ(ReadWithRetry(rig_.screen_events, *file_, buf, 2), c.r);
    }
  }
  // Reading past the end of the file.
  char buf[4];
  file_->Seek(8);
  EXPECT_EQ(ReadWithRetry(rig_.screen_events, *file_, buf, 4), io::ReadPastEnd);
  EXPECT_EQ(rig_.terminal.KeysRead(), 0u);
  EXPECT_EQ(rig_.terminal.BeepCount(), 0);
}

TEST(RetryMessageTest, LongMountPointIsCutToTheFrame) {
  const std::string mount = "/media/someone/" + std::string(60, 'v');
  const std::string line = RetryMessage(io::WriteFault, true, mount);
  EXPECT_EQ(line.size(), 78u);
  EXPECT_EQ(line.substr(0, 56), "An error occurred while writing to drive /media/someone/");
  EXPECT_EQ(line.substr(76), ":.");
  // Host names are UTF-8; the screen shows the code page 437 byte.
  EXPECT_EQ(RetryMessage(io::ReadFault, false, "/m\xC3\xA9"),
            "An error occurred while reading from drive /m\x82:.");
  EXPECT_EQ(RetryMessage(io::UnknownMedia, true, "/"), "");
}

// The store's operations with their events on the screen: the progress panel and its
// cancel question, the retry prompt, the busy notice, and the messages after store calls.
class StoreOnScreenTest : public ::testing::Test {
 protected:
  CatalogSession& session() { return *rig_.session; }
  StoreResult Load() { return LoadCatalog(session(), rig_.screen_events); }
  void ExpectNoCatalog() const { rig_.ExpectNoCatalog(); }
  // What the screen shows where a line of this length is centred on the 80 columns.
  std::string Centred(int row, std::string_view line) const {
    const int length = static_cast<int>(line.size());
    return rig_.terminal.RowText(row, (82 - length) / 2, length);
  }

  ScreenStoreRig rig_;
};

TEST_F(StoreOnScreenTest, CancelLeavesNoCatalogAndAConsistentFile) {
  std::string records;
  for (int i = 1; i <= 20; ++i) {
    records += EntryBytes(SizedEntry(40, "Entry " + std::to_string(i), "kw" + std::to_string(i)));
    // A pair of free records after the fifth entry, joined before the cancel.
    if (i == 5) records += FreeRecord(100) + FreeRecord(100);
  }
  const std::string file = CatalogBytes(22, records);
  rig_.WriteFile(file);
  // Esc at record 10 (the ninth poll sees nothing), then Y to the question.
  rig_.terminal.PressKeyLater(keys::Esc, 9);
  rig_.terminal.PressKey(0x1559);
  EXPECT_EQ(Load(), StoreCancelled);
  ExpectNoCatalog();
  EXPECT_EQ(rig_.terminal.PendingKeys(), 0u);
  // The question was asked about this load, whose panel (at row 12, column 20) names the
  // file on its second row.
  EXPECT_NE(rig_.terminal.ScreenText().find("Are you sure you want to cancel this file load?"),
            std::string::npos);
  std::string caption;
  for (int col = 31; col < 31 + 21; ++col) {
    caption += static_cast<char>(rig_.screen.CellAt(13, col).ch);
  }
  EXPECT_EQ(caption, "Loading \"TEST.QLX\"...");
  // The joins go to the file only with a load that completes: nothing was written.
  EXPECT_EQ(rig_.FileBytes(), file);
  ASSERT_EQ(Load(), StoreOk);
  EXPECT_EQ(rig_.RecordCount(), 21);
  EXPECT_EQ(rig_.EntryCount(), 20);
  EXPECT_EQ(rig_.Slot(6).RecordLength, 200);
}

TEST_F(StoreOnScreenTest, RetriedReadDuringLoad) {
  rig_.WriteFile(CatalogBytes(1, EntryBytes(SizedEntry(40, "Kept"))));
  // Reading the records fails once with drive not ready; Enter retries.
  rig_.files.FailNth(FaultOp::Read, 2, io::DriveNotReady);
  rig_.terminal.PressKey(keys::Enter);
  ASSERT_EQ(Load(), StoreOk);
  EXPECT_EQ(rig_.terminal.KeysRead(), 1u);
  EXPECT_EQ(rig_.Slot(1).Summary->Title, "Kept");
  // Esc at the prompt gives up the load.
  rig_.files.FailNth(FaultOp::Read, 2, io::ReadFault);
  rig_.terminal.PressKey(keys::Esc);
  EXPECT_EQ(Load(), StoreReadError);
  ExpectNoCatalog();
}

// A failed sync is a failed write: the prompt offers the retry, and the retry writes the
// change again before syncing; Esc gives the change up whole.
TEST_F(StoreOnScreenTest, FailedSyncsGoThroughTheRetryPrompt) {
  rig_.WriteFile(CatalogBytes(1, EntryBytes(SizedEntry(40, "A"))));
  ASSERT_EQ(Load(), StoreOk);
  rig_.files.SetMountPoint("A");
  const std::string before = rig_.FileBytes();
  // The catalog's sync (the second: the journal's comes first) reports a read-only disk.
  rig_.files.FailNth(FaultOp::Sync, 2, io::WriteProtected);
  rig_.terminal.PressKey(keys::Esc);
  EXPECT_EQ(AddEntry(session(), rig_.screen_events, SizedEntry(50, "B")), StoreWriteError);
  EXPECT_TRUE(rig_.terminal.Showed("Please remove the write-protect tab from disk in driveA:."));
  EXPECT_EQ(rig_.FileBytes(), before);
  EXPECT_EQ(rig_.EntryCount(), 1);

  rig_.files.FailNth(FaultOp::Sync, 2, io::WriteFault);
  rig_.terminal.PressKey(keys::Enter);
  const int writes = rig_.files.Calls(FaultOp::Write);
  EXPECT_EQ(AddEntry(session(), rig_.screen_events, SizedEntry(50, "B")), 2);
  EXPECT_EQ(rig_.terminal.PendingKeys(), 0u);
  // Journal, then record and count twice: once before the failed sync, once after it.
  EXPECT_EQ(rig_.files.Calls(FaultOp::Write) - writes, 5);
  EXPECT_EQ(rig_.FileBytes(),
            CatalogBytes(2, EntryBytes(SizedEntry(40, "A")) + EntryBytes(SizedEntry(50, "B"))));
}

TEST_F(StoreOnScreenTest, ClearingShowsPleaseWaitAbove50Records) {
  for (int records : {50, 51}) {
    SCOPED_TRACE(records);
    std::string bytes;
    // Free records count as well.
    for (int i = 0; i < records; ++i) {
      bytes += i % 2 == 0 ? EntryBytes(SizedEntry(20)) : FreeRecord(20);
    }
    rig_.WriteFile(CatalogBytes(static_cast<std::uint16_t>(records), bytes));
    ASSERT_EQ(Load(), StoreOk);
    rig_.screen.FillRect(1, 1, 25, 80, 0x07, ' ');
    rig_.screen.Flush();
    ClearCatalog(session(), rig_.screen_events);
    ExpectNoCatalog();
    const std::string shown = rig_.terminal.RowText(14, 34, 14);
    if (records == 51) {
      EXPECT_EQ(shown, "Please Wait...");
      EXPECT_NE(rig_.terminal.RowText(12).find("Clearing previous file from memory."),
                std::string::npos);
      EXPECT_EQ(rig_.terminal.CellAt(12, 30).attr, 0x1E);
    } else {
      EXPECT_EQ(shown, std::string(14, ' '));
    }
    // The box is gone from the screen again.
    EXPECT_EQ(rig_.screen.CellAt(14, 34).ch, ' ');
  }
}

TEST_F(StoreOnScreenTest, StoreErrorMessages) {
  struct Case {
    StoreResult result;
    const char* line1;
    const char* line2;
  };
  const Case cases[] = {
      {StoreCatalogFull, "You have reached the maximum number of allowable entries for this",
       "catalog file.  Try deleting some entries or start a new catalog."},
      {StoreDiskFull, "There is not enough free disk space to create another entry.    ",
       "Remove any unnecessary files from the data disk, and try again."},
      {StoreNoMemory, "There is not enough computer memory available", "to create another entry."},
      {StoreWriteError, "A disk error occurred while writing to the catalog file.",
       "The new entry could not be written to disk.             "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result);
    rig_.terminal.PressKey(keys::Space);
    const int beeps = rig_.terminal.BeepCount();
    ShowStoreError(rig_.ui, c.result);
    EXPECT_EQ(rig_.terminal.BeepCount(), beeps + 1);
    // Centred as given, so trailing blanks shift a line to the left.
    EXPECT_EQ(Centred(12, c.line1), c.line1);
    EXPECT_EQ(Centred(13, c.line2), c.line2);
    EXPECT_EQ(rig_.terminal.CellAt(12, 40).attr, 0x4F);
  }
}

TEST_F(StoreOnScreenTest, CheckEntryMemory) {
  EXPECT_TRUE(CheckEntryMemory(session(), rig_.ui));  // no measure on this host
  std::size_t free_block = 3198;
  session().largest_free_block = [&] { return free_block; };
  EXPECT_TRUE(CheckEntryMemory(session(), rig_.ui));
  EXPECT_EQ(rig_.terminal.KeysRead(), 0u);
  free_block = 3197;
  rig_.terminal.PressKey(keys::Space);
  EXPECT_FALSE(CheckEntryMemory(session(), rig_.ui));
  EXPECT_EQ(Centred(12, "There is not enough computer memory available"),
            "There is not enough computer memory available");
  EXPECT_EQ(Centred(13, "to create another catalog entry.             "),
            "to create another catalog entry.             ");
  EXPECT_EQ(rig_.terminal.BeepCount(), 1);
}

}  // namespace
}  // namespace qlz

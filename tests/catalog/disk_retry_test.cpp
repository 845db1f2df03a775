/*
 * Drives the retrying read and write against a file whose faults are injected, with scripted keys
 * answering the prompt. The fault and the keys have to be set up before the call, because the
 * prompt appears and is answered inside it. The tests then compare three things: the result and
 * the file's bytes, the prompt as the terminal last showed it, and the screen's own cells and
 * cursor, which must be back as SetUp left them. The wording of the messages is also checked
 * directly, without a disk.
 */
#include "catalog/disk_retry.h"

#include <gtest/gtest.h>

#include "store_rig.h"

namespace qlz {
namespace {

using testing::StoreRig;

// A prompt row as the terminal shows it: the frame's sides and the text centred between.
std::string PromptRow(const std::string& text) {
  // Columns count from 1, so the text starts at index col - 1. A text of 59 characters gives (82 -
  // 59) / 2 = 11: nine blanks to its left and ten to its right, the odd blank falling on the
  // right. The longest text that leaves the frame's sides whole is 78.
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
    // A position outside the prompt's rows, which ExpectScreenRestored looks for afterwards.
    rig_.screen.SetCursor(5, 7);
  }

  // The retrying write takes no position, so the file is placed first and the block goes wherever
  // the file stands.
  IoResult WriteAt(std::uint64_t position, const std::string& data) {
    file_->Seek(position);
    return WriteWithRetry(rig_.ui, rig_.files, *file_, data.data(), data.size());
  }

  // Asks the screen, not the terminal, which still holds the prompt's picture. The cursor comes
  // back as one number, row in the high byte and column in the low.
  void ExpectScreenRestored() {
    EXPECT_EQ(rig_.screen.CellAt(12, 1).ch, 'u');
    EXPECT_EQ(rig_.screen.CellAt(12, 1).attr, 0x17);
    EXPECT_EQ(rig_.screen.CellAt(11, 1).ch, ' ');
    EXPECT_EQ(rig_.screen.GetCursor(), (5 << 8) | 7);
  }

  StoreRig rig_;
  // Declared after rig_ so that it is destroyed first, while the file system that opened it still
  // exists.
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
    // Only "ab" gets through, at 3 and 4. A retry that carried on from 5 would leave "012ababcd9"
    // instead of the bytes expected below.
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
  // One beep when the prompt appears and one for each of the two keys it refuses; Esc adds none.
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
    // The read before this one left the file at 7, so each pass seeks again.
    file_->Seek(4);
    EXPECT_EQ(ReadWithRetry(rig_.ui, rig_.files, *file_, buf, 3), io::Ok);
    EXPECT_EQ(std::string(buf, 3), "456");
    // Reading has one text for all three numbers, while a drive that is not ready gets its own
    // when writing.
    EXPECT_EQ(rig_.terminal.RowText(12),
              PromptRow("An error occurred while reading from drive A:."));
    EXPECT_EQ(rig_.terminal.RowText(13), PromptRow(kReadRetryLine));
  }
  rig_.files.FailNth(FaultOp::Read, 1, io::ReadFault);
  rig_.terminal.PressKey(keys::Esc);
  char buf[3];
  EXPECT_EQ(ReadWithRetry(rig_.ui, rig_.files, *file_, buf, 3), io::ReadFault);
  ExpectScreenRestored();
}

TEST_F(DiskRetryTest, OtherNumbersReturnAtOnce) {
  // No key is scripted: a prompt would throw ScriptExhausted.
  struct Case {
    bool writing;
    IoResult r;
  };
  // The direction decides: a read fault is prompted for only when reading, a write fault only when
  // writing.
  const Case cases[] = {{true, io::UnknownMedia}, {true, io::ReadFault},
                        {true, io::DiskFull},     {false, io::WriteProtected},
                        {false, io::WriteFault},  {false, io::UnknownMedia}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.r);
    char buf[2] = {'q', 'q'};
    if (c.writing) {
      rig_.files.FailNth(FaultOp::Write, 1, c.r);
      EXPECT_EQ(WriteWithRetry(rig_.ui, rig_.files, *file_, buf, 2), c.r);
    } else {
      rig_.files.FailNth(FaultOp::Read, 1, c.r);
      EXPECT_EQ(ReadWithRetry(rig_.ui, rig_.files, *file_, buf, 2), c.r);
    }
  }
  // Reading past the end of the file.
  char buf[4];
  // Two of the ten bytes are left where four are asked for, so this result comes without an
  // injected fault.
  file_->Seek(8);
  EXPECT_EQ(ReadWithRetry(rig_.ui, rig_.files, *file_, buf, 4), io::ReadPastEnd);
  EXPECT_EQ(rig_.terminal.KeysRead(), 0u);
  EXPECT_EQ(rig_.terminal.BeepCount(), 0);
}

TEST(RetryMessageTest, LongMountPointIsCutToTheFrame) {
  const std::string mount = "/media/someone/" + std::string(60, 'v');
  const std::string line = RetryMessage(io::WriteFault, true, mount);
  // Uncut, the line would be 41 + 75 + 2 = 118 characters. The mount point alone gives way,
  // keeping its first 35, so the closing ":." survives.
  EXPECT_EQ(line.size(), 78u);
  EXPECT_EQ(line.substr(0, 56), "An error occurred while writing to drive /media/someone/");
  EXPECT_EQ(line.substr(76), ":.");
  // Host names are UTF-8; the screen shows the code page 437 byte.
  EXPECT_EQ(RetryMessage(io::ReadFault, false, "/m\xC3\xA9"),
            "An error occurred while reading from drive /m\x82:.");
  // A number that gets no prompt has an empty message.
  EXPECT_EQ(RetryMessage(io::UnknownMedia, true, "/"), "");
}

}  // namespace
}  // namespace qlz

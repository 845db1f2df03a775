/*
 * Shows what the catalog store is doing and asks the user what to do when a device fails. Store
 * events become calls on the shared screen: a progress panel, a wait box, a notice or a retry
 * prompt. The notices are built from bare file names in the screen's character set and cut to the
 * box width. The retry prompt takes its first line from RetryMessage and hands the user's answer
 * back to the store.
 */
#include "dialogs/screen_store_events.h"

#include <algorithm>

#include "catalog/disk_retry.h"
#include "platform/signals.h"
#include "screen/cell.h"
#include "text/cp437.h"
#include "widgets/message_box.h"
#include "widgets/progress.h"

namespace qlz {

void ScreenStoreEvents::StartProgress(int total, std::string_view noun, std::string_view caption) {
  if (before_progress) before_progress();
  OpenProgress(ui_, 12, 20, total, noun, caption);
}

bool ScreenStoreEvents::StepProgress(int done) {
  // The qualifier picks the free function. Without it, lookup would stop at this member, which
  // takes one argument, and the call would not compile.
  return qlz::StepProgress(ui_, done);
}

void ScreenStoreEvents::OpenBusy(std::string_view message) {
  MessageBox(ui_, message, "", MessageKind::PleaseWait, ui_.colors.Colors[12]);
}

// Nothing in this class remembers whether a box is open, so the caller must pair this with
// OpenBusy.
void ScreenStoreEvents::CloseBusy() {
  MessageBox(ui_, "", "", MessageKind::Close, 0);
}

namespace {

// A message box line holds at most this many characters.
constexpr std::size_t kMessageWidth = 72;

std::string BaseName(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return Utf8ToCp437(std::string(slash == std::string_view::npos ? path : path.substr(slash + 1)));
}

std::string Fitted(std::string line) {
  if (line.size() > kMessageWidth) line.resize(kMessageWidth);
  return line;
}

}  // namespace

void ScreenStoreEvents::JournalSetAside(std::string_view catalog, std::string_view,
                                        std::string_view set_aside_as, std::string_view reason) {
  ShowError(ui_,
            Fitted("The journal of \"" + BaseName(catalog) + "\" is " + std::string(reason) +
                   " and was not applied."),
            Fitted("It was set aside as \"" + BaseName(set_aside_as) + "\"."));
}

void ScreenStoreEvents::LeftoverKept(std::string_view path, IoResult) {
  // On the way out after a signal nobody is there to read it.
  if (EndRequested()) return;
  // The fixed words take 33 characters, so a name of up to 39 is shown whole within the 72.
  ShowError(ui_, Fitted("The file \"" + BaseName(path) + "\" could not be removed."),
            "It is empty, and may be removed.");
}

bool ScreenStoreEvents::RetryDeviceError(IoResult result, bool writing, std::string_view path,
                                         int) {
  // On the way out after a signal no prompt appears: the transfer is given up.
  if (EndRequested()) return false;
  const std::string message = RetryMessage(result, writing, files_.MountPointOf(path));
  TextScreen& screen = ui_.screen;
  const CellBlock saved = screen.SaveRect(11, 1, 4, 80);
  const std::uint16_t cursor = screen.GetCursor();
  screen.DrawFrame(11, 1, 4, 80, 0x0F, 0x70, SingleFrame);
  screen.WriteCentered(12, 1, 80, KeepAttr, message);
  screen.WriteCentered(13, 1, 80, KeepAttr,
                       writing ? "Press Enter to retry disk or press ESC to abort disk write."
                               : "Press Enter to retry disk or press ESC to abort disk read.");
  screen.SetCursor(13, 78);
  KeyCode key = 0;
  do {
    screen.Beep();
    key = screen.ReadKey();
  } while (key != keys::Enter && key != keys::Esc);
  screen.PutImage(11, 1, saved);
  // The saved value holds the row in its high byte and the column in its low byte: 0x0D4E goes
  // back to row 13, column 78.
  screen.SetCursor(cursor >> 8, cursor & 0xFF);
  return key == keys::Enter;
}

std::string RetryMessage(IoResult r, bool writing, std::string_view mount_point) {
  std::string head;
  std::string tail = ":.";
  if (writing && r == io::WriteProtected) {
    head = "Please remove the write-protect tab from disk in drive";
  } else if (writing && r == io::DriveNotReady) {
    head = "A Drive Not Ready error occurred while writing to drive ";
    tail = "|.";
  } else if (writing && (r == io::WriteFault || r == io::HardwareFailure)) {
    head = "An error occurred while writing to drive ";
  } else if (!writing && RetriedOnRead(r)) {
    head = "An error occurred while reading from drive ";
  } else {
    return {};
  }
  // The frame takes columns 1 and 80.
  const std::size_t room = kScreenCols - 2;
  std::string where = Utf8ToCp437(mount_point);
  // Only the mount point gives way. The read text has 43 characters and the tail 2, which leaves
  // 33 of the 78 columns for it.
  const std::size_t fixed = head.size() + tail.size();
  where.resize(std::min(where.size(), fixed >= room ? 0 : room - fixed));
  return head + where + tail;
}

}  // namespace qlz

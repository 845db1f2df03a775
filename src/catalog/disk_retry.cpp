#include "catalog/disk_retry.h"

#include <algorithm>

#include "screen/cell.h"
#include "text/cp437.h"
#include "widgets/ui.h"

namespace qlz {
namespace {

bool RetriedOnWrite(IoResult r) {
  return r == io::WriteProtected || r == io::DriveNotReady || r == io::WriteFault ||
         r == io::HardwareFailure;
}

bool RetriedOnRead(IoResult r) {
  return r == io::DriveNotReady || r == io::ReadFault || r == io::HardwareFailure;
}

// Shows the prompt over rows 11-14 and waits for Enter (true) or Esc (false); the screen
// and cursor are put back before it returns.
bool AskRetry(Ui& ui, const std::string& message, bool writing) {
  TextScreen& screen = ui.screen;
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
  screen.SetCursor(cursor >> 8, cursor & 0xFF);
  return key == keys::Enter;
}

template <typename Transfer>
IoResult WithRetry(Ui& ui, FileSystem& files, File& file, bool writing, Transfer transfer) {
  const std::uint64_t start = file.Position();
  for (;;) {
    const IoResult r = transfer();
    if (r == io::Ok) return io::Ok;
    if (!(writing ? RetriedOnWrite(r) : RetriedOnRead(r))) return r;
    const std::string message = RetryMessage(r, writing, files.MountPointOf(file.Path()));
    if (!AskRetry(ui, message, writing)) return r;
    if (const IoResult s = file.Seek(start); s != io::Ok) return s;
  }
}

}  // namespace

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
  const std::size_t fixed = head.size() + tail.size();
  where.resize(std::min(where.size(), fixed >= room ? 0 : room - fixed));
  return head + where + tail;
}

IoResult WriteWithRetry(Ui& ui, FileSystem& files, File& file, const void* data,
                        std::size_t count) {
  return WithRetry(ui, files, file, true, [&] { return file.Write(data, count); });
}

IoResult ReadWithRetry(Ui& ui, FileSystem& files, File& file, void* buffer, std::size_t count) {
  return WithRetry(ui, files, file, false, [&] { return file.Read(buffer, count); });
}

}  // namespace qlz

// Block transfers with the catalog files that offer the user a retry when the device
// reports a recoverable condition (write-protected, not ready, device fault).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace qlz {

struct Ui;

// Writes count bytes at the file's position. On 150, 152, 160 or 162 a prompt naming the
// file's mount point waits for Enter (the whole block is written again from the same
// position) or Esc (that result is returned). 0 on success, the file then positioned
// after the bytes; any other failure is returned at once.
IoResult WriteWithRetry(Ui& ui, FileSystem& files, File& file, const void* data, std::size_t count);

// The same for reading, retrying 152, 161 and 162.
IoResult ReadWithRetry(Ui& ui, FileSystem& files, File& file, void* buffer, std::size_t count);

// The prompt's message line for result r: the text, the mount point cut so that the line
// fits inside the frame, and the closing characters. Empty for a number without a prompt.
std::string RetryMessage(IoResult r, bool writing, std::string_view mount_point);

}  // namespace qlz

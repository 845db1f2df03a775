// Block transfers with the catalog files that let the store's events decide on a retry
// when the device reports a recoverable condition (write-protected, not ready, device
// fault).
#pragma once

#include <cstddef>

#include "catalog/record_reader.h"
#include "catalog/store_events.h"
#include "platform/file_system.h"

namespace qlz {

// The results a retry is offered for.
bool RetriedOnWrite(IoResult r);
bool RetriedOnRead(IoResult r);

// Writes count bytes at the file's position. On 150, 152, 160 or 162 the events are asked
// whether to write the whole block again from the same position; when they give up, that
// result is returned. 0 on success, the file then positioned after the bytes; any other
// failure is returned at once.
IoResult WriteWithRetry(StoreEvents& events, File& file, const void* data, std::size_t count);

// The same for reading, retrying 152, 161 and 162.
IoResult ReadWithRetry(StoreEvents& events, File& file, void* buffer, std::size_t count);

// A catalog file as the source of a RecordReader: each block is read with the retry.
class RetryingFileSource : public RecordSource {
 public:
  RetryingFileSource(File& file, StoreEvents& events) : file_(file), events_(events) {}
  IoResult ReadAt(std::uint64_t position, void* buffer, std::size_t count) override {
    if (const IoResult r = file_.Seek(position); r != io::Ok) return r;
    return ReadWithRetry(events_, file_, buffer, count);
  }

 private:
  File& file_;
  StoreEvents& events_;
};

}  // namespace qlz

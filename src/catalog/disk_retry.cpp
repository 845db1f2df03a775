/*
 * Repeats a whole block transfer for as long as the store's events ask for it. ReadWithRetry and
 * WriteWithRetry wrap one File call and hand it to WithRetry, which sorts the result through
 * RetriedOnRead or RetriedOnWrite and puts the question to the events. PlainStoreEvents answers
 * from a fixed number of retries and reports to a stream, staying silent when it has none.
 */
#include "catalog/disk_retry.h"

#include <ostream>

namespace qlz {
namespace {

template <typename Transfer>
IoResult WithRetry(StoreEvents& events, File& file, bool writing, Transfer transfer) {
  // Taken before the first attempt, since a failed transfer may leave the position partway through
  // the block.
  const std::uint64_t start = file.Position();
  for (int attempt = 1;; ++attempt) {
    const IoResult r = transfer();
    if (r == io::Ok) return io::Ok;
    if (!(writing ? RetriedOnWrite(r) : RetriedOnRead(r))) return r;
    if (!events.RetryDeviceError(r, writing, file.Path(), attempt)) return r;
    // A seek that fails ends the loop with its own result, not with that of the transfer.
    if (const IoResult s = file.Seek(start); s != io::Ok) return s;
  }
}

}  // namespace

bool RetriedOnWrite(IoResult r) {
  return r == io::WriteProtected || r == io::DriveNotReady || r == io::WriteFault ||
         r == io::HardwareFailure;
}

bool RetriedOnRead(IoResult r) {
  return r == io::DriveNotReady || r == io::ReadFault || r == io::HardwareFailure;
}

IoResult WriteWithRetry(StoreEvents& events, File& file, const void* data, std::size_t count) {
  return WithRetry(events, file, true, [&] { return file.Write(data, count); });
}

IoResult ReadWithRetry(StoreEvents& events, File& file, void* buffer, std::size_t count) {
  return WithRetry(events, file, false, [&] { return file.Read(buffer, count); });
}

bool PlainStoreEvents::RetryDeviceError(IoResult result, bool writing, std::string_view path,
                                        int attempt) {
  // attempt counts from 1: with retries_ at 2, the failures of attempts 1 and 2 are repeated and
  // that of attempt 3 is final.
  const bool again = attempt <= retries_;
  if (errors_ != nullptr) {
    *errors_ << "device error " << result << (writing ? " writing " : " reading ") << path
             << (again ? ", retrying\n" : "\n");
  }
  return again;
}

void PlainStoreEvents::JournalSetAside(std::string_view catalog, std::string_view journal,
                                       std::string_view set_aside_as, std::string_view reason) {
  if (errors_ == nullptr) return;
  *errors_ << catalog << ": the journal " << journal << " is " << reason
           << " and was not applied; it was set aside as " << set_aside_as << "\n";
}

void PlainStoreEvents::JournalLeftInPlace(std::string_view catalog, std::string_view journal,
                                          std::string_view reason, bool read_only_media) {
  if (errors_ == nullptr) return;
  *errors_ << catalog << ": the journal " << journal << " is " << reason
           << " and was not applied; it was left in place ("
           << (read_only_media ? "the disk is write-protected"
                               : "it is set aside once the catalog can be written")
           << ")\n";
}

void PlainStoreEvents::LeftoverKept(std::string_view path, IoResult result) {
  if (errors_ != nullptr) *errors_ << path << ": cannot be removed (error " << result << ")\n";
}

}  // namespace qlz

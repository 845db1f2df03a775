// An advisory lock on a whole file, held by an open file of its own: the way a tool keeps
// a catalog from being changed under a running program that holds the same lock.
#pragma once

#include <memory>
#include <string>

#include "platform/file_system.h"

namespace qlz {

class FileLock {
 public:
  // Takes an exclusive lock on path without waiting. Null with result set: 33 when another
  // open file holds a lock on it, otherwise the number of the failure to open it.
  static std::unique_ptr<FileLock> TryExclusive(const std::string& path, IoResult& result);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  explicit FileLock(int fd) : fd_(fd) {}
  int fd_;
};

}  // namespace qlz

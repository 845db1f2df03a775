/*
 * Opens a descriptor just to carry a flock, and hands it to an object whose destruction closes it.
 */
#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix_file_system.h"

namespace qlz {

std::unique_ptr<FileLock> FileLock::TryExclusive(const std::string& path, IoResult& result) {
  int fd;
  do {
    // flock needs no write access, even for LOCK_EX; O_CLOEXEC keeps an exec'd program from
    // holding the lock on.
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    result = IoResultOfErrno(errno, false);
    return nullptr;
  }
  int r;
  do {
    r = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (r != 0 && errno == EINTR);
  if (r != 0) {
    // Saved first, since close may overwrite errno.
    const int error = errno;
    ::close(fd);
    result = error == EWOULDBLOCK ? IoResult{33} : IoResultOfErrno(error, false);
    return nullptr;
  }
  result = io::Ok;
  return std::unique_ptr<FileLock>(new FileLock(fd));
}

FileLock::~FileLock() {
  ::close(fd_);  // the lock goes with the file
}

}  // namespace qlz

/*
 * Implements file and directory access on POSIX system calls and turns their errno values into the
 * program's IoResult codes. Open and Create check what a descriptor refers to and then hand it to
 * a PosixFile, which owns it until Close or destruction. Reads and writes go through a position
 * kept in that object, not the kernel's file offset. IoResultOfErrno is the shared translation,
 * and a caller handles an errno itself first where the call gives it a special meaning. The path
 * queries at the end climb to an existing ancestor or fall back to a fixed answer instead of
 * reporting an error.
 */
#include "platform/posix_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace qlz {
namespace {

// Host offsets are signed; a position beyond them cannot be reached.
constexpr std::uint64_t kMaxOffset = static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());

// fsync: EINVAL means the file cannot be synchronised at all (a device or pipe), so there
// is nothing to make durable. Every other failure counts, EROFS and EIO among them.
IoResult SyncDescriptor(int fd) {
  for (;;) {
    // An interrupted fsync has promised nothing yet, so it is repeated. The writing flag in the
    // last return makes EIO a WriteFault.
    if (::fsync(fd) == 0) return io::Ok;
    if (errno == EINTR) continue;
    if (errno == EINVAL) return io::Ok;
    return IoResultOfErrno(errno, true);
  }
}

// An open file that owns its descriptor; fd_ is -1 once closed. Position and descriptor are
// separate: pread and pwrite take position_ explicitly, so seeking makes no system call and the
// kernel's own offset is not used.
class PosixFile : public File {
 public:
  PosixFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~PosixFile() override {
    // A failure of close is lost here. A caller that must know about it calls Close first, which
    // leaves fd_ at -1 so that nothing is closed twice.
    if (fd_ >= 0) ::close(fd_);
  }
  // A copy would close the same descriptor a second time, perhaps after the number had been reused
  // for another file.
  PosixFile(const PosixFile&) = delete;
  PosixFile& operator=(const PosixFile&) = delete;

  // All or nothing as far as the result goes: it repeats ReadSome until count bytes have arrived.
  // If the file ends early the result is ReadPastEnd, but the bytes already read stay in the
  // buffer and the position has moved past them. With 10 bytes left and count 16, the first pass
  // gets 10, the second gets 0, and the position ends 10 further on.
  IoResult Read(void* buffer, std::size_t count) override {
    std::size_t got = 0;
    auto* bytes = static_cast<unsigned char*>(buffer);
    while (got < count) {
      std::size_t part = 0;
      const IoResult r = ReadSome(bytes + got, count - got, part);
      if (r != io::Ok) return r;
      if (part == 0) return io::ReadPastEnd;
      got += part;
    }
    return io::Ok;
  }

  // One read of at most max bytes. Ok with got at 0 means the end of the file, unless max was 0; a
  // short count is no error.
  IoResult ReadSome(void* buffer, std::size_t max, std::size_t& got) override {
    got = 0;
    if (fd_ < 0) return io::FileNotOpen;
    if (max == 0) return io::Ok;
    const std::size_t ask = std::min<std::size_t>(max, SSIZE_MAX);
    for (;;) {
      const ssize_t n = ::pread(fd_, buffer, ask, static_cast<off_t>(position_));
      if (n < 0) {
        if (errno == EINTR) continue;
        return IoResultOfErrno(errno, false);
      }
      got = static_cast<std::size_t>(n);
      position_ += got;
      return io::Ok;
    }
  }

  IoResult Write(const void* data, std::size_t count) override {
    if (fd_ < 0) return io::FileNotOpen;
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::size_t done = 0;
    while (done < count) {
      // Compares against the limit less the remaining bytes, since adding them to the position
      // could overflow. Being out of offsets is reported as a full disk, just as EFBIG is.
      if (position_ > kMaxOffset - (count - done)) return io::DiskFull;
      const std::size_t ask = std::min<std::size_t>(count - done, SSIZE_MAX);
      const ssize_t n = ::pwrite(fd_, bytes + done, ask, static_cast<off_t>(position_));
      if (n < 0) {
        if (errno == EINTR) continue;
        // A file opened for reading only.
        if (errno == EBADF) return io::AccessDenied;
        return IoResultOfErrno(errno, true);
      }
      // A write that takes nothing would loop forever; the host has no room.
      if (n == 0) return io::DiskFull;
      // A short write goes round again for the rest. After a failure the position therefore stands
      // behind the bytes that did get written, not back at the start.
      done += static_cast<std::size_t>(n);
      position_ += static_cast<std::size_t>(n);
    }
    return io::Ok;
  }

  IoResult Seek(std::uint64_t position) override {
    if (fd_ < 0) return io::FileNotOpen;
    if (position > kMaxOffset) return io::OtherError;
    // Only the number changes. A position past the end is accepted: a read there gets no bytes,
    // and a write there extends a regular file.
    position_ = position;
    return io::Ok;
  }

  std::uint64_t Position() const override { return position_; }

  IoResult Size(std::uint64_t& size) override {
    size = 0;
    if (fd_ < 0) return io::FileNotOpen;
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return IoResultOfErrno(errno, false);
    size = static_cast<std::uint64_t>(st.st_size);
    return io::Ok;
  }

  IoResult Truncate(std::uint64_t size) override {
    if (fd_ < 0) return io::FileNotOpen;
    if (size > kMaxOffset) return io::DiskFull;
    for (;;) {
      // The position stays where it was, so after shrinking the file it can lie past the new end.
      if (::ftruncate(fd_, static_cast<off_t>(size)) == 0) return io::Ok;
      if (errno == EINTR) continue;
      // ftruncate reports a file not open for writing as EINVAL.
      if (errno == EINVAL || errno == EBADF) return io::AccessDenied;
      return IoResultOfErrno(errno, true);
    }
  }

  IoResult Sync() override {
    if (fd_ < 0) return io::FileNotOpen;
    return SyncDescriptor(fd_);
  }

  IoResult Lock(LockMode mode) override {
    if (fd_ < 0) return io::FileNotOpen;
    // LOCK_NB makes a conflicting lock come back at once as LockViolation instead of waiting. An
    // flock belongs to the opening, not the process, so two separate openings of one file conflict
    // even inside this program. There is no unlock call here; closing the file releases the lock.
    const int how = (mode == LockMode::Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
    for (;;) {
      if (::flock(fd_, how) == 0) return io::Ok;
      if (errno == EINTR) continue;
      if (errno == EWOULDBLOCK) return io::LockViolation;
      // A file system without locks (ENOLCK, EINVAL, EOPNOTSUPP) cannot be shared safely
      // either way; it is used unlocked, as before locks existed.
      if (errno == ENOLCK || errno == EINVAL || errno == EOPNOTSUPP) return io::Ok;
      return IoResultOfErrno(errno, false);
    }
  }

  IoResult Identity(FileIdentity& identity) override {
    identity = FileIdentity{};
    if (fd_ < 0) return io::FileNotOpen;
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return IoResultOfErrno(errno, false);
    // Device and inode together identify a file whatever name it was opened by, so two hard links
    // to it compare equal.
    identity.device = static_cast<std::uint64_t>(st.st_dev);
    identity.inode = static_cast<std::uint64_t>(st.st_ino);
    return io::Ok;
  }

  IoResult Close() override {
    if (fd_ < 0) return io::FileNotOpen;
    const int fd = fd_;
    // Cleared before the close, so that a second Close gives FileNotOpen and the destructor leaves
    // the number alone.
    fd_ = -1;
    // The descriptor is gone whatever close reports, so it is never retried.
    if (::close(fd) == 0 || errno == EINTR) return io::Ok;
    return IoResultOfErrno(errno, true);
  }

  const std::string& Path() const override { return path_; }

 private:
  int fd_;
  std::uint64_t position_ = 0;
  std::string path_;
};

// Removes the last component: "/a/b" -> "/a", "/a" -> "/".
std::string ParentOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  // The root is its own parent, so loops that climb with this must test for "/" themselves or they
  // would not end.
  if (slash == std::string::npos || slash == 0) return "/";
  return path.substr(0, slash);
}

// Leaves a lone "/" standing: "/a//" becomes "/a", while "//" becomes "/". Climbing loops compare
// with "/" and rely on that.
std::string WithoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string WithTrailingSlash(std::string dir) {
  if (dir.empty() || dir.back() != '/') dir.push_back('/');
  return dir;
}

// A mount point as the mount table writes it: blank, tab, newline and backslash as
// three-digit octal escapes.
std::string Unescaped(const std::string& field) {
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    // The first digit is limited to 0 to 3 because three octal digits must fit a byte: "\377" is
    // 3*64 + 7*8 + 7 = 255. A blank is written "\040", which gives 0*64 + 4*8 + 0 = 32. A
    // backslash without three characters after it is copied as it is.
    if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '3') {
      out.push_back(static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                      (field[i + 3] - '0')));
      i += 3;
    } else {
      out.push_back(field[i]);
    }
  }
  return out;
}

// The longest mount point of this process's mount table that holds the absolute, resolved
// path; empty when the table cannot be read.
std::string MountTableEntryOf(const std::string& path) {
  std::FILE* table = std::fopen("/proc/self/mountinfo", "re");
  if (table == nullptr) return {};
  std::string best;
  char* line = nullptr;
  std::size_t capacity = 0;
  while (::getline(&line, &capacity, table) > 0) {
    // Mount ID, parent ID, device, root, then the mount point.
    std::string_view rest(line);
    // Drops four blank-ended fields: "36 35 98:0 /sub /mnt/data rw" leaves "/mnt/data rw", and the
    // text up to the next blank is the mount point. A line that is too short leaves nothing and is
    // skipped below.
    for (int skip = 0; skip < 4 && !rest.empty(); ++skip) {
      const std::size_t blank = rest.find(' ');
      rest = blank == std::string_view::npos ? std::string_view{} : rest.substr(blank + 1);
    }
    const std::string mount = Unescaped(std::string(rest.substr(0, rest.find(' '))));
    if (mount.empty() || mount[0] != '/') continue;
    // The character after the prefix must be a slash, so "/mnt/data" holds "/mnt/data/x" but not
    // "/mnt/database". The root needs its own case because its slash is already part of the
    // prefix.
    const bool holds = mount == "/" || path == mount ||
                       (path.size() > mount.size() && path.compare(0, mount.size(), mount) == 0 &&
                        path[mount.size()] == '/');
    if (holds && mount.size() >= best.size()) best = mount;
  }
  // getline allocates and regrows this one buffer across all the lines, so it is freed once, after
  // the loop.
  std::free(line);
  std::fclose(table);
  return best;
}

}  // namespace

// The writing flag matters only for EIO, which becomes WriteFault or ReadFault. Errors that fit no
// case, such as EXDEV from a rename across file systems, come out as OtherError.
IoResult IoResultOfErrno(int error, bool writing) {
  switch (error) {
    case 0:
      return io::Ok;
    case EROFS:
      return io::WriteProtected;
    case ENOMEDIUM:
    case ENXIO:
    case ENODEV:
      return io::DriveNotReady;
    case EMEDIUMTYPE:
      return io::UnknownMedia;
    case EIO:
      return writing ? io::WriteFault : io::ReadFault;
    case EREMOTEIO:
    case ENOLINK:
    case ECOMM:
    case EUCLEAN:
      return io::HardwareFailure;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return io::DiskFull;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY:
      return io::AccessDenied;
    case ENOENT:
      return io::FileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return io::PathNotFound;
    case EEXIST:
      return io::FileExists;
    case EBADF:
      return io::FileNotOpen;
    case EMFILE:
    case ENFILE:
      return io::TooManyOpenFiles;
    default:
      return io::OtherError;
  }
}

std::unique_ptr<File> PosixFileSystem::Open(std::string_view path, OpenMode mode,
                                            IoResult& result) {
  const std::string name(path);
  const int access = mode == OpenMode::ReadWrite ? O_RDWR : O_RDONLY;
  // Non-blocking only for the opening itself, so that a named pipe cannot hang us here.
  int fd;
  do {
    // O_NOCTTY keeps a terminal device opened by name from becoming the controlling terminal.
    fd = ::open(name.c_str(), access | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    result = IoResultOfErrno(errno, false);
    return nullptr;
  }
  struct stat st {};
  // Examines the descriptor, not the name, so the object checked is the one that was opened. A
  // directory can be opened for reading, hence the explicit refusal; devices are let through.
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode) || S_ISFIFO(st.st_mode) ||
      S_ISSOCK(st.st_mode)) {
    ::close(fd);
    result = io::AccessDenied;
    return nullptr;
  }
  // F_SETFL replaces the status flags as a whole, so the present ones are fetched and only
  // O_NONBLOCK is taken out. Left on, a read from a slow device could fail with EAGAIN instead of
  // waiting.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  result = io::Ok;
  return std::make_unique<PosixFile>(fd, name);
}

std::unique_ptr<File> PosixFileSystem::Create(std::string_view path, CreateMode mode,
                                              IoResult& result) {
  const std::string name(path);
  // An existing file is cut only once it is known to be a regular file of this one name:
  // O_TRUNC would cut whatever a symlink or another hard link by the name reaches (the
  // catalog itself, when its journal's name was linked to it).
  const int how = mode == CreateMode::Exclusive ? O_EXCL : O_NOFOLLOW;
  int fd;
  do {
    // With O_EXCL any existing name, even a dangling link, fails as FileExists. With O_NOFOLLOW a
    // link as the last component fails with ELOOP, which is turned into AccessDenied below.
    fd = ::open(name.c_str(), O_RDWR | O_CREAT | how | O_CLOEXEC | O_NOCTTY, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    result = errno == ELOOP ? io::AccessDenied : IoResultOfErrno(errno, true);
    return nullptr;
  }
  // An exclusive creation has just made the file itself, so only the other mode can meet an older
  // one that needs checking and emptying.
  if (mode == CreateMode::Truncate) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1) {
      ::close(fd);
      result = io::AccessDenied;
      return nullptr;
    }
    if (::ftruncate(fd, 0) != 0) {
      // Translated before the close, which may overwrite errno.
      result = IoResultOfErrno(errno, true);
      ::close(fd);
      return nullptr;
    }
  }
  result = io::Ok;
  return std::make_unique<PosixFile>(fd, name);
}

IoResult PosixFileSystem::Remove(std::string_view path) {
  const std::string name(path);
  // Removes the name only: a symbolic link goes and its target stays, and open descriptors keep
  // working.
  if (::unlink(name.c_str()) == 0) return io::Ok;
  return IoResultOfErrno(errno, true);
}

IoResult PosixFileSystem::Link(std::string_view existing, std::string_view name) {
  const std::string from(existing);
  const std::string to(name);
  // An existing target name is not replaced; the result is then FileExists. Rename, in contrast,
  // replaces an existing file in one step.
  if (::link(from.c_str(), to.c_str()) == 0) return io::Ok;
  // File systems without hard links say EPERM or EOPNOTSUPP.
  if (errno == EOPNOTSUPP) return io::AccessDenied;
  return IoResultOfErrno(errno, true);
}

IoResult PosixFileSystem::Rename(std::string_view from, std::string_view to) {
  const std::string a(from);
  const std::string b(to);
  if (::rename(a.c_str(), b.c_str()) == 0) return io::Ok;
  return IoResultOfErrno(errno, true);
}

// Makes changes to the directory's entries durable, such as a created, renamed or removed name.
// Syncing the file itself does not guarantee that its name survives a crash.
IoResult PosixFileSystem::SyncDirectory(std::string_view dir) {
  const std::string name = dir.empty() ? std::string(".") : std::string(dir);
  int fd;
  do {
    fd = ::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return IoResultOfErrno(errno, true);
  const IoResult r = SyncDescriptor(fd);
  ::close(fd);
  return r;
}

IoResult PosixFileSystem::WriteAccess(std::string_view path) {
  const std::string name = path.empty() ? std::string(".") : std::string(path);
  for (;;) {
    // AT_EACCESS checks with the effective user and group, the ones an open would use; plain
    // access checks the real ones.
    if (::faccessat(AT_FDCWD, name.c_str(), W_OK, AT_EACCESS) == 0) return io::Ok;
    if (errno == EINTR) continue;
    return IoResultOfErrno(errno, true);
  }
}

IoResult PosixFileSystem::Status(std::string_view path, bool follow_links, FileStatus& status) {
  status = FileStatus{};
  const std::string name(path);
  struct stat st {};
  // When links are followed, the type is that of the target and a dangling link counts as
  // FileNotFound. Only lstat can yield FileType::Link.
  if ((follow_links ? ::stat(name.c_str(), &st) : ::lstat(name.c_str(), &st)) != 0) {
    const int error = errno;
    return error == ENOENT ? io::FileNotFound : IoResultOfErrno(error, false);
  }
  if (S_ISREG(st.st_mode)) {
    status.type = FileType::Regular;
  } else if (S_ISDIR(st.st_mode)) {
    status.type = FileType::Directory;
  } else if (S_ISLNK(st.st_mode)) {
    status.type = FileType::Link;
  } else {
    status.type = FileType::Other;
  }
  status.identity.device = static_cast<std::uint64_t>(st.st_dev);
  status.identity.inode = static_cast<std::uint64_t>(st.st_ino);
  status.size = static_cast<std::uint64_t>(st.st_size);
  status.links = static_cast<std::uint64_t>(st.st_nlink);
  return io::Ok;
}

IoResult PosixFileSystem::RealPath(std::string_view path, std::string& real) {
  real.clear();
  const std::string name(path);
  char* resolved = ::realpath(name.c_str(), nullptr);
  if (resolved == nullptr) return IoResultOfErrno(errno, false);
  real = resolved;
  std::free(resolved);
  return io::Ok;
}

IoResult PosixFileSystem::ListFiles(std::string_view dir, std::vector<std::string>& names) {
  names.clear();
  const std::string where = dir.empty() ? std::string(".") : std::string(dir);
  DIR* d = ::opendir(where.c_str());
  if (d == nullptr) {
    const int error = errno;
    return error == ENOENT ? io::PathNotFound : IoResultOfErrno(error, false);
  }
  const int dir_fd = ::dirfd(d);
  // readdir returns null both at the end and on an error, and only errno tells them apart, so it
  // must be 0 before each call. The fstatat in the loop may set it, for a dangling link say, which
  // is why it is cleared again at the bottom.
  errno = 0;
  while (const dirent* e = ::readdir(d)) {
    if (e->d_name[0] == '.') continue;
    struct stat st {};
    // Links are followed: a link to an ordinary file lists as that file.
    if (::fstatat(dir_fd, e->d_name, &st, 0) == 0 && S_ISREG(st.st_mode)) {
      names.emplace_back(e->d_name);
    }
    errno = 0;
  }
  // Kept before closedir can change it. On an error the names read so far are still returned,
  // sorted by byte value.
  const int error = errno;
  ::closedir(d);
  std::sort(names.begin(), names.end());
  return error == 0 ? io::Ok : IoResultOfErrno(error, false);
}

DriveSpace PosixFileSystem::SpaceOf(std::string_view path) {
  std::string where(path);
  // CurrentDirectory ends with a slash, so a relative path can simply be appended.
  if (where.empty() || where[0] != '/') where = CurrentDirectory() + where;
  where = WithoutTrailingSlashes(where);
  for (;;) {
    struct statvfs vfs {};
    if (::statvfs(where.c_str(), &vfs) == 0) {
      // 64-bit figures: today's disks overflow anything smaller.
      const auto unit = static_cast<std::int64_t>(vfs.f_frsize != 0 ? vfs.f_frsize : vfs.f_bsize);
      DriveSpace space;
      space.total = static_cast<std::int64_t>(vfs.f_blocks) * unit;
      // f_bavail counts the blocks an ordinary user may still take, without those reserved for the
      // superuser. With a unit of 4096, 1000 blocks make 4,096,000 bytes.
      space.free = static_cast<std::int64_t>(vfs.f_bavail) * unit;
      return space;
    }
    // A path that does not exist yet is measured at its nearest existing ancestor: for
    // "/data/new/x" with only "/data" present, the third try succeeds. Other errors end the
    // search, and -1 in both fields means unknown.
    if ((errno != ENOENT && errno != ENOTDIR) || where == "/") break;
    where = ParentOf(where);
  }
  return DriveSpace{-1, -1};
}

FileKind PosixFileSystem::KindOf(std::string_view path) {
  const std::string name(path);
  struct stat st {};
  if (::stat(name.c_str(), &st) != 0) {
    // A dangling link counts as Missing because stat follows it. A failure such as a denied search
    // leaves open whether something is there, so it is Unknown.
    return errno == ENOENT || errno == ENOTDIR ? FileKind::Missing : FileKind::Unknown;
  }
  if (S_ISREG(st.st_mode)) return FileKind::Regular;
  if (S_ISDIR(st.st_mode)) return FileKind::Directory;
  if (S_ISFIFO(st.st_mode)) return FileKind::Fifo;
  if (S_ISSOCK(st.st_mode)) return FileKind::Socket;
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return FileKind::Device;
  return FileKind::Unknown;
}

std::string PosixFileSystem::MountPointOf(std::string_view path) {
  std::string where(path);
  if (where.empty() || where[0] != '/') where = CurrentDirectory() + where;
  where = WithoutTrailingSlashes(where);
  // The nearest existing ancestor, with links resolved so the walk follows the real tree.
  struct stat st {};
  while (::stat(where.c_str(), &st) != 0) {
    if (where == "/") return "/";
    where = ParentOf(where);
  }
  if (char* real = ::realpath(where.c_str(), nullptr)) {
    where = real;
    std::free(real);
  }
  if (::stat(where.c_str(), &st) != 0) return where;
  // The mount table knows bind mounts, which share the device of what they show.
  if (std::string mount = MountTableEntryOf(where); !mount.empty()) return mount;
  // Without a table entry, climbs while the parent is on the same device. If "/mnt/usb" is on
  // another device than "/mnt", a start at "/mnt/usb/a" stops at "/mnt/usb".
  const dev_t device = st.st_dev;
  while (where != "/") {
    const std::string parent = ParentOf(where);
    struct stat up {};
    if (::stat(parent.c_str(), &up) != 0 || up.st_dev != device) break;
    where = parent;
  }
  return where;
}

std::string PosixFileSystem::CurrentDirectory() {
  std::string buffer(PATH_MAX, '\0');
  for (;;) {
    if (::getcwd(buffer.data(), buffer.size()) != nullptr) {
      // The buffer is filled with zero bytes to its full size, so it is cut to the text before a
      // slash is added.
      buffer.resize(std::char_traits<char>::length(buffer.c_str()));
      return WithTrailingSlash(buffer);
    }
    // ERANGE means the buffer was too small, and it is doubled until a try with more than 1 MiB
    // has failed too. Any other error gives the root.
    if (errno != ERANGE || buffer.size() > (1u << 20)) return "/";
    buffer.resize(buffer.size() * 2);
  }
}

std::string PosixFileSystem::HomeDirectory() {
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
    return WithTrailingSlash(home);
  }
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when the system names no limit, so a size of our own is used then. pw_dir
  // points into this buffer and is copied into the result before the buffer goes away.
  std::string buffer(size > 0 ? static_cast<std::size_t>(size) : 16384u, '\0');
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
      found != nullptr && found->pw_dir != nullptr && found->pw_dir[0] == '/') {
    return WithTrailingSlash(found->pw_dir);
  }
  return "/";
}

std::string PosixFileSystem::ProgramDirectory() {
  std::string buffer(PATH_MAX, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
  // readlink adds no terminator and cuts silently, so a completely filled buffer may hold only
  // part of the path and is not used.
  if (n <= 0 || static_cast<std::size_t>(n) >= buffer.size()) return CurrentDirectory();
  buffer.resize(static_cast<std::size_t>(n));
  const std::size_t slash = buffer.find_last_of('/');
  if (slash == std::string::npos) return CurrentDirectory();
  // The slash is kept: "/opt/app/prog" has its last one at index 8, and the first 9 characters are
  // "/opt/app/".
  return buffer.substr(0, slash + 1);
}

}  // namespace qlz

// Host file services behind a small interface: positioned block transfers with numbered
// I/O results, file creation, directory listing and drive figures. The real realisation is
// POSIX; tests use one that fails chosen calls with chosen numbers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qlz {

// 0 for success, otherwise the number of the failure.
using IoResult = std::uint16_t;

namespace io {
constexpr IoResult Ok = 0;
constexpr IoResult FileNotFound = 2;
constexpr IoResult PathNotFound = 3;
constexpr IoResult TooManyOpenFiles = 4;
constexpr IoResult AccessDenied = 5;
constexpr IoResult NoMoreFiles = 18;
constexpr IoResult LockViolation = 33;  // another program holds a lock on the file
constexpr IoResult FileExists = 80;
constexpr IoResult ReadPastEnd = 100;  // a read delivered fewer bytes than asked
constexpr IoResult DiskFull = 101;     // no room left for a write
constexpr IoResult FileNotOpen = 103;
constexpr IoResult OtherError = 106;  // any host failure without a closer number
// The recoverable device conditions, offered for retry.
constexpr IoResult WriteProtected = 150;
constexpr IoResult DriveNotReady = 152;
constexpr IoResult UnknownMedia = 157;
constexpr IoResult WriteFault = 160;
constexpr IoResult ReadFault = 161;
constexpr IoResult HardwareFailure = 162;
}  // namespace io

// Which file an open file is, whatever name reached it: two names of one file (hard or
// symbolic links) give the same identity.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

// What a name stands for.
enum class FileType {
  Missing,  // nothing has that name
  Regular,  // an ordinary file
  Directory,
  Link,   // a symbolic link (only when links are not followed)
  Other,  // a device, named pipe or socket
};

struct FileStatus {
  FileType type = FileType::Missing;
  FileIdentity identity;
  std::uint64_t size = 0;
  std::uint64_t links = 0;  // how many names the file has
};

// Advisory whole-file locks: any number of shared ones, or one exclusive one.
enum class LockMode { Shared, Exclusive };

// An open file with a current position.
class File {
 public:
  virtual ~File() = default;
  // Reads exactly count bytes at the current position; a short read gives ReadPastEnd
  // (the position is then unspecified).
  virtual IoResult Read(void* buffer, std::size_t count) = 0;
  // Reads up to max bytes; got receives how many arrived (0 at the end of the file).
  virtual IoResult ReadSome(void* buffer, std::size_t max, std::size_t& got) = 0;
  // Writes exactly count bytes at the current position.
  virtual IoResult Write(const void* data, std::size_t count) = 0;
  virtual IoResult Seek(std::uint64_t position) = 0;
  virtual std::uint64_t Position() const = 0;
  virtual IoResult Size(std::uint64_t& size) = 0;
  // Cuts the file at size bytes.
  virtual IoResult Truncate(std::uint64_t size) = 0;
  // Makes everything written so far durable. A failure means the data written since the
  // last successful Sync may not be on the disk, even if a later Sync succeeds: it has to
  // be written again.
  virtual IoResult Sync() = 0;
  // Takes a lock on the whole file without waiting: LockViolation when another open file
  // holds one that excludes it. Held until Close; taking another mode changes it.
  virtual IoResult Lock(LockMode mode) = 0;
  virtual IoResult Identity(FileIdentity& identity) = 0;
  virtual IoResult Close() = 0;
  virtual const std::string& Path() const = 0;
};

enum class OpenMode { Read, ReadWrite };
enum class CreateMode {
  Truncate,   // an existing file is cut to zero length
  Exclusive,  // fails with FileExists when the name exists, even if it appeared just now
};

// What a path names, symbolic links followed.
enum class FileKind {
  Missing,  // nothing by that name (or a link to nothing)
  Regular,
  Directory,
  Fifo,
  Socket,
  Device,   // a character or block device
  Unknown,  // it could not be told (no permission to look, or the layer cannot say)
};

// Total and free bytes of the file system holding a path; 0 or less when unknown.
struct DriveSpace {
  std::int64_t total = 0;
  std::int64_t free = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Null on failure, with result set.
  virtual std::unique_ptr<File> Open(std::string_view path, OpenMode mode, IoResult& result) = 0;
  virtual std::unique_ptr<File> Create(std::string_view path, CreateMode mode,
                                       IoResult& result) = 0;
  virtual IoResult Remove(std::string_view path) = 0;
  // Gives the file existing a second name; FileExists when name exists already (the new
  // name is never replaced). AccessDenied where the host has no such links.
  virtual IoResult Link(std::string_view existing, std::string_view name) = 0;
  // Gives the file `from` the name `to`, replacing a file of that name in one step.
  virtual IoResult Rename(std::string_view from, std::string_view to) = 0;
  // Makes the names of dir durable: files created, linked, renamed and removed in it.
  virtual IoResult SyncDirectory(std::string_view dir) = 0;
  // Whether this program may change the file or directory at path (for a directory: make
  // and remove names in it), asked without writing anything: AccessDenied when the
  // permissions refuse it, WriteProtected on a file system mounted read-only.
  virtual IoResult WriteAccess(std::string_view path) = 0;
  // What path names: with follow_links the file a symbolic link leads to, otherwise the
  // link itself. FileNotFound (type Missing) when nothing has that name.
  virtual IoResult Status(std::string_view path, bool follow_links, FileStatus& status) = 0;
  // The absolute name of the file path names, every symbolic link and "." or ".."
  // resolved; FileNotFound when it does not exist.
  virtual IoResult RealPath(std::string_view path, std::string& real) = 0;
  // Names of the ordinary files of dir (no directories, no hidden or special files).
  // PathNotFound (or another number) when dir cannot be searched.
  virtual IoResult ListFiles(std::string_view dir, std::vector<std::string>& names) = 0;
  virtual DriveSpace SpaceOf(std::string_view path) = 0;
  // The mount point of the file system holding path: it stands where a message names a
  // drive letter.
  virtual std::string MountPointOf(std::string_view path) = 0;
  // Absolute directories ending with '/'.
  virtual std::string CurrentDirectory() = 0;
  virtual std::string HomeDirectory() = 0;
  virtual std::string ProgramDirectory() = 0;
  // What path names. The base asks Open: Regular when the file opens for reading,
  // Missing when it is not found, else Unknown.
  virtual FileKind KindOf(std::string_view path);
};

// True when the file opens for reading and closes again without error.
bool FileExists(FileSystem& files, std::string_view file_name);

}  // namespace qlz

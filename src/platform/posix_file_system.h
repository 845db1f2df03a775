// The host's files, directories and drives through POSIX calls.
#pragma once

#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace qlz {

// The I/O result for a host error number. The recoverable device numbers are given only
// where the host error means the same thing; writing tells a write fault (160) from a read
// fault (161).
IoResult IoResultOfErrno(int error, bool writing);

class PosixFileSystem : public FileSystem {
 public:
  std::unique_ptr<File> Open(std::string_view path, OpenMode mode, IoResult& result) override;
  std::unique_ptr<File> Create(std::string_view path, CreateMode mode, IoResult& result) override;
  IoResult Remove(std::string_view path) override;
  IoResult Link(std::string_view existing, std::string_view name) override;
  IoResult Rename(std::string_view from, std::string_view to) override;
  IoResult SyncDirectory(std::string_view dir) override;
  // With the effective user's rights, as an open or create would use them.
  IoResult WriteAccess(std::string_view path) override;
  IoResult Status(std::string_view path, bool follow_links, FileStatus& status) override;
  IoResult RealPath(std::string_view path, std::string& real) override;
  // Sorted by byte order; names beginning with '.' are left out.
  IoResult ListFiles(std::string_view dir, std::vector<std::string>& names) override;
  // Of the nearest existing directory when path does not exist yet; -1 and -1 when even
  // that cannot be examined.
  DriveSpace SpaceOf(std::string_view path) override;
  // Without a trailing '/' except for the root itself.
  std::string MountPointOf(std::string_view path) override;
  std::string CurrentDirectory() override;
  std::string HomeDirectory() override;
  std::string ProgramDirectory() override;
  FileKind KindOf(std::string_view path) override;
};

}  // namespace qlz

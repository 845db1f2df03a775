/*
 * Tells what a path names, or whether it can be read, from the result of opening it.
 */
#include "platform/file_system.h"

namespace qlz {

FileKind FileSystem::KindOf(std::string_view path) {
  IoResult result = io::Ok;
  std::unique_ptr<File> file = Open(path, OpenMode::Read, result);
  if (file) {
    file->Close();
    return FileKind::Regular;
  }
  // AccessDenied (5), for one, does not prove the name is free, so it gives Unknown.
  if (result == io::FileNotFound || result == io::PathNotFound) return FileKind::Missing;
  return FileKind::Unknown;
}

bool FileExists(FileSystem& files, std::string_view file_name) {
  IoResult result = io::Ok;
  std::unique_ptr<File> file = files.Open(file_name, OpenMode::Read, result);
  if (!file || result != io::Ok) return false;
  // Unlike in KindOf, a failing Close changes the answer.
  return file->Close() == io::Ok;
}

}  // namespace qlz

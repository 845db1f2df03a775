#include "platform/file_system.h"

namespace qlz {

bool FileExists(FileSystem& files, std::string_view file_name) {
  IoResult result = io::Ok;
  std::unique_ptr<File> file = files.Open(file_name, OpenMode::Read, result);
  if (!file || result != io::Ok) return false;
  return file->Close() == io::Ok;
}

}  // namespace qlz

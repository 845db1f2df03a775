#include "catalog/catalog_location.h"

#include <memory>

#include "catalog/catalog_format.h"
#include "platform/paths.h"

namespace qlz {

LocationProblem CatalogPathFromArgument(FileSystem& files, std::string_view argument,
                                        CatalogPath& path) {
  const std::string full = ExpandPath(argument, files.CurrentDirectory(), files.HomeDirectory());
  CatalogPath scratch;
  SplitPath(full, scratch.Dir, scratch.Name, scratch.Ext);
  if (scratch.Name.Empty() || full.empty() || full.back() == '/') return LocationProblem::NoName;
  if (CatalogFileOf(scratch) != full) return LocationProblem::TooLong;
  path = scratch;
  return LocationProblem::None;
}

std::string CatalogFileOf(const CatalogPath& path) {
  return path.Dir.Str() + path.Name.Str() + path.Ext.Str();
}

bool ReadCatalogHeaderLines(FileSystem& files, std::string_view path, ShortString& comment) {
  IoResult result = io::Ok;
  std::unique_ptr<File> file = files.Open(path, OpenMode::Read, result);
  if (!file || result != io::Ok) return false;
  // A longer line is cut anyway, and a file whose first lines are longer is no catalog.
  char block[kHeaderTextBlock];
  std::size_t got = 0;
  const IoResult read = file->ReadSome(block, sizeof block, got);
  const IoResult closed = file->Close();
  if (read != io::Ok || closed != io::Ok) return false;
  std::string_view third;
  if (!ParseCatalogHeader(std::string_view(block, got), third)) return false;
  comment = third;
  return true;
}

}  // namespace qlz

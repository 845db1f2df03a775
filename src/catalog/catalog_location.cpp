#include "catalog/catalog_location.h"

#include <memory>
#include <vector>

#include "catalog/catalog_format.h"
#include "catalog/rollback_journal.h"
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
  // A longer line is cut anyway, and a file whose first lines are longer is no catalog.
  // The lines are read as the catalog's journal would restore them: a comment that a
  // change cut short by a crash was writing is not shown.
  std::vector<std::uint8_t> block;
  JournalFinding journal;
  if (ReadCatalogRestored(files, path, block, journal, kHeaderTextBlock) != io::Ok) return false;
  std::string_view third;
  if (!ParseCatalogHeader(
          std::string_view(reinterpret_cast<const char*>(block.data()), block.size()), third)) {
    return false;
  }
  comment = third;
  return true;
}

}  // namespace qlz

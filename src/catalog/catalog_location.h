// Where a catalog file is: a path typed by the user (on a command line) turned into the
// store's CatalogPath, and the comment read from a catalog file's header lines. The
// program, qlzcat and the tools locate catalogs only through these.
#pragma once

#include <string>
#include <string_view>

#include "catalog/catalog_session.h"
#include "platform/file_system.h"
#include "text/short_string.h"

namespace qlz {

enum class LocationProblem {
  None,
  NoName,   // the path names no file (empty name, or it ends with '/')
  TooLong,  // a part is longer than the location holds: it would open another file
};

// Turns a catalog file named by the user into a catalog location: expanded against the
// current and home directories and split into directory, name and extension, the comment
// left empty. Anything but None leaves path unchanged: the location holds a directory of
// at most 67 characters, a name of 8 and an extension of 4, and a longer part would be cut
// to another file's name.
LocationProblem CatalogPathFromArgument(FileSystem& files, std::string_view argument,
                                        CatalogPath& path);

// The file of a location: Dir + Name + Ext.
std::string CatalogFileOf(const CatalogPath& path);

// Reads the header lines of the file at path (ParseCatalogHeader). True when the file
// opened and read without error and its first two lines are HeaderMagic and ProgramLine;
// comment then receives the third line, cut to the comment's capacity.
bool ReadCatalogHeaderLines(FileSystem& files, std::string_view path, ShortString& comment);

}  // namespace qlz

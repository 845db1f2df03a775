// Path handling for catalog files. Paths are native: '/' separates components and a
// directory ends with '/'. Names are case-sensitive, so nothing here changes letter case.
#pragma once

#include <string>
#include <string_view>

#include "text/cp437.h"
#include "text/short_string.h"

namespace qlz {

// Limits of the parts of a catalog location, in characters (host text is UTF-8; a limit
// counts the characters the screen shows, see CutHostText).
constexpr int kDirCapacity = 79;
constexpr int kSplitDirMax = 67;
constexpr int kNameCapacity = 8;
constexpr int kExtCapacity = 4;

// Makes path absolute. A leading "~/" (or a lone "~") stands for home; any other relative
// path is taken against current_dir. "." components are dropped, ".." removes the
// component before it (never climbing above the root), and repeated separators collapse.
// The result ends with '/' when path does (or is empty, which names current_dir itself),
// so a directory typed as a directory stays one.
std::string ExpandPath(std::string_view path, std::string_view current_dir, std::string_view home);

// Splits a path into directory (up to and including the last '/', at most 67
// characters), name (the rest up to the first '.', at most 8) and extension (from that
// '.' to the end, at most 4). Each part is cut at a character boundary, also where an
// output's capacity in bytes is the tighter limit.
void SplitPath(std::string_view path, ShortString& dir, ShortString& name, ShortString& ext);

// The directory with symbolic links and relative components resolved by the host, ending
// with '/'; dir itself (with a '/' added) when the host cannot resolve it. Two spellings of
// one directory give the same text.
std::string CanonicalDirectory(std::string_view dir);

// The path with symbolic links and relative components resolved by the host; empty when
// the host cannot resolve it (for example when nothing of that name exists).
std::string ResolvedPath(std::string_view path);

// True when name ends with ".QLX" in any letter case and has at least one character
// before it.
bool HasCatalogExtension(std::string_view name);

}  // namespace qlz

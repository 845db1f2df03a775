// The texts of qlzcat's messages, in one place: the wording of store results, I/O
// results and the problems every command may report.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "catalog/store_result.h"
#include "platform/file_system.h"

namespace qlz {

// "1 entry", "2 entries".
std::string Count(std::size_t n, const char* one, const char* many);

// What a store result or an I/O result means, as the end of a message.
std::string StoreText(StoreResult r);
std::string IoText(IoResult r);

// "is a directory" and the like, for a path that names no regular file; empty for a
// regular or missing one.
std::string KindText(FileKind kind);
// "the catalog is write-protected (...)": no permission to write the file or its directory
// (where the journal goes), or a read-only file system.
std::string WriteProtectedText(IoResult r, bool directory);

inline constexpr std::string_view kInUseText =
    "is open in a running qlzindex (or another qlzcat); close it there first";
inline constexpr std::string_view kNoFileText = "names no file";
inline constexpr std::string_view kTooLongText =
    "a catalog's directory holds at most 67 characters, its name 8 and its extension 4";
inline constexpr std::string_view kShortHeaderText = "shorter than the 120-byte header";
inline constexpr std::string_view kNotACatalogText =
    "is not a catalog (its first lines are not a catalog's header)";
inline constexpr std::string_view kCheckListsAllText = " (qlzcat check lists all)";
inline constexpr std::string_view kSalvageHelpsText =
    " (qlzcat check lists all; qlzcat salvage copies what can be read)";
inline constexpr std::string_view kUnchangedText = "; the catalog is unchanged";
inline constexpr std::string_view kRolledBackText =
    ": an interrupted change is left out (its journal is rolled back when qlzindex or a "
    "writing qlzcat command opens the catalog)";

}  // namespace qlz

// The load and create commands of the main menu, and the test whether a file exists.
#pragma once

#include <string>
#include <string_view>

#include "catalog/catalog_session.h"
#include "catalog/store_result.h"
#include "platform/file_system.h"
#include "widgets/ui.h"

namespace qlz {

// Lets the user choose a catalog file and loads it, reporting a read error, a damaged
// file or a lack of memory. The session's path keeps the chosen file in every case.
void LoadCommand(CatalogSession& session, Ui& ui);

// Turns a catalog file named on the command line into a catalog location: expanded
// against the current and home directories, split into directory, name and extension, and
// the comment read from its header (empty when the header does not match). False, with
// problem set, when the location cannot hold the path without cutting it to another
// file's name (a directory over 67 characters, a name over 8, an extension over 4, or no
// name at all).
bool CatalogPathFromArgument(FileSystem& files, std::string_view argument, CatalogPath& path,
                             std::string& problem);

// Loads the catalog at path as LoadCommand does once a file is chosen: rows 10 to 24 are
// cleared, the path becomes the session's, and a failed load shows its message, a
// write-protected one its notice.
void LoadCatalogAt(CatalogSession& session, Ui& ui, const CatalogPath& path);

// The message lines LoadCommand shows for a LoadCatalog result; false for the results it
// does not report.
bool LoadFailureLines(CatalogSession& session, StoreResult result, std::string& line1,
                      std::string& line2);

// The create dialog: a path and a comment, then Create, Help or Cancel. bar_choice is the
// highlighted item of its option bar, kept by the caller for the whole run (starts at 2).
void CreateCommand(CatalogSession& session, Ui& ui, int& bar_choice);

// One press of Create: path_text is expanded and split into the session's path (with
// ".QLX" and the comment) and the catalog is created there. False, after a message, when
// no name was given, the file exists, or it could not be created.
bool CreateAttempt(CatalogSession& session, Ui& ui, std::string_view path_text,
                   std::string_view comment_text);

// True when the file opens for reading and closes again without error.
bool FileExists(FileSystem& files, std::string_view file_name);

}  // namespace qlz

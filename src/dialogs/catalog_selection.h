// The load and create commands of the main menu.
#pragma once

#include <string>
#include <string_view>

#include "catalog/catalog_session.h"
#include "catalog/store_result.h"
#include "dialogs/command_context.h"
#include "platform/file_system.h"
#include "widgets/ui.h"

namespace qlz {

// Lets the user choose a catalog file and loads it, reporting a read error, a damaged
// file or a lack of memory. The session's path keeps the chosen file in every case.
void LoadCommand(const CommandContext& ctx);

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
void CreateCommand(const CommandContext& ctx);

// One press of Create: path_text is expanded and split into the session's path (with
// ".QLX" and the comment) and the catalog is created there. False, after a message, when
// no name was given, the file exists, or it could not be created.
bool CreateAttempt(CatalogSession& session, Ui& ui, std::string_view path_text,
                   std::string_view comment_text);

}  // namespace qlz

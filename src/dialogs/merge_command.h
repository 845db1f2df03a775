// The merge command: the chooser, then every entry of another catalog file added to the
// open catalog with a progress panel that Esc can cancel, and the outcome shown.
#pragma once

#include <string>

#include "catalog/catalog_session.h"
#include "dialogs/command_context.h"
#include "widgets/ui.h"

namespace qlz {

// The whole command: the chooser (caption "MERGE"), the refusal of the open catalog's own
// file, then MergeChosenFile.
void MergeCatalog(const CommandContext& ctx);

// Merges the file named by chosen into the open catalog and reports the outcome with the
// count of merged entries; gives that count. The chosen file is only read. Runs without
// the chooser, so that arbitrary files can be fed to it.
int MergeChosenFile(CatalogSession& session, Ui& ui, const CatalogPath& chosen);

// The count line of the merge messages: 3 entries were merged from "X.QLX".
std::string MergeCountLine(int count, const CatalogPath& chosen);

}  // namespace qlz

// The messages the commands show after a store operation.
#pragma once

#include <string>

#include "catalog/catalog_session.h"
#include "catalog/store_result.h"
#include "widgets/ui.h"

namespace qlz {

// The lines telling that another program has the catalog of path open.
void CatalogInUseLines(const CatalogPath& path, std::string& line1, std::string& line2);
void ShowCatalogInUse(Ui& ui, const CatalogPath& path);

// The notice, once a catalog has loaded write-protected, that it can be read but that a
// change will ask for the protection to be removed.
void WriteProtectedLines(const CatalogPath& path, std::string& line1, std::string& line2);
void ShowWriteProtected(Ui& ui, const CatalogPath& path);

// The message for a failed AddEntry.
void ShowStoreError(Ui& ui, StoreResult result);

// True when there is memory for one more entry; otherwise shows why and gives false.
bool CheckEntryMemory(const CatalogSession& session, Ui& ui);
// The message CheckEntryMemory shows.
void ShowNoEntryMemory(Ui& ui);

}  // namespace qlz

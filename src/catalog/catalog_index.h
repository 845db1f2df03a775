// Loading, creating, committing and closing the catalog, and the index operations the rest
// of the store builds on.
#pragma once

#include <cstddef>
#include <cstdint>

#include "catalog/catalog_session.h"
#include "catalog/store_result.h"

namespace qlz {

class StoreEvents;

// Opens Dir + Name + Ext of the session's path and builds the index and the keywords from
// it, counting the records on the events (which may cancel). Free records next to each other are
// joined on disk as they are found. StoreOk, StoreReadError, StoreWriteError,
// StoreDamaged, StoreNoMemory or StoreCancelled; on anything but StoreOk no catalog is
// open afterwards.
StoreResult LoadCatalog(CatalogSession& session, StoreEvents& events);

// Creates the file as an empty catalog (120 bytes) carrying path.Comment and leaves it
// open. The file must not exist yet: an existing name fails (the create command has
// refused such names already). StoreOk or StoreWriteError.
StoreResult CreateCatalog(CatalogSession& session, StoreEvents& events);

// Rewrites the header with path.Comment and the record count, and sets HeaderDirty.
StoreResult WriteCatalogHeader(CatalogSession& session, StoreEvents& events);

// Writes the record count at offset 118 and makes everything written so far durable.
// Clears HeaderDirty on success; StoreWriteError leaves it as it was.
StoreResult CommitCatalog(CatalogSession& session, StoreEvents& events);

// Forgets the open catalog: commits a dirty header, closes the file, releases every
// summary and keyword, empties the index. A busy notice is open meanwhile
// when more than 50 records are given back.
void ClearCatalog(CatalogSession& session, StoreEvents& events);

// At program end: commits a dirty header and closes the file, if a catalog is open.
void CloseCatalogAtExit(CatalogSession& session, StoreEvents& events);

// Zeroes all slots and both counts; with release, the summaries are given back first.
void ClearIndex(CatalogSession& session, bool release);

// Fills summary from the first items of an entry payload (category, title, issue number,
// keywords) as stored. False when the payload ends inside them or a text is too long.
bool ReadSummaryFields(const std::uint8_t* payload, std::size_t length, EntrySummary& summary);

// The entry slot (1 to RecordCount) holding summary, 0 when none does.
int SlotOfSummary(const CatalogIndex& index, const EntrySummary* summary);

}  // namespace qlz

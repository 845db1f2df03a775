// Adding, deleting and reading single entries of the open catalog, reusing free space.
#pragma once

#include "catalog/catalog_session.h"
#include "catalog/store_result.h"
#include "entries/entry_record.h"

namespace qlz {

class StoreEvents;

// Stores the entry in the first free record large enough (splitting off a rest of 5
// bytes or more), or else at the end of the file, and commits. Gives the new slot number
// (1 to 2500) or StoreWriteError, StoreNoMemory, StoreDiskFull, StoreCatalogFull. The
// keywords are the caller's to bring up to date.
StoreResult AddEntry(CatalogSession& session, StoreEvents& events, EntryRecord entry);

// Turns entry slot `slot` into free space joined with free neighbours; the last record of
// the file is cut off instead. slot is lowered by one when the record joined the one
// before it. The entry is gone from the index whatever the result (StoreOk or
// StoreWriteError); its summary pointer is no longer valid. When the free record cannot
// be written, the index and the file no longer agree: the record count is set to what
// the file holds and the catalog is closed (CatalogOpen off, every summary released), so
// callers check CatalogOpen after StoreWriteError and drop all their summary pointers.
StoreResult DeleteEntry(CatalogSession& session, StoreEvents& events, int& slot);

// Reads and decodes the entry of slot. StoreOk or StoreReadError.
StoreResult ReadEntry(CatalogSession& session, StoreEvents& events, int slot, EntryRecord& entry);

// True when there is memory for one more entry (the reserve kept before adding one).
bool HasEntryMemory(const CatalogSession& session);

}  // namespace qlz

// One change of the open catalog as a unit: the operations of the store change the index
// in memory and gather their writes; at the end the writes go to the file as one atomic
// step through the rollback journal, or, when that fails, the index goes back to what it
// was. Changes nest: a replace holds a delete and an add, a merge every add, and only
// the outermost end writes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "catalog/catalog_change.h"
#include "catalog/catalog_session.h"
#include "catalog/store_events.h"
#include "catalog/store_result.h"

namespace qlz {

// The retry question of the store for the catalog file at path: the recoverable device
// conditions go to events, every other failure gives up at once.
RetryAsk StoreRetryAsk(StoreEvents& events, std::string path);
// The same for the open catalog of session.
RetryAsk StoreRetryAsk(CatalogSession& session, StoreEvents& events);

// Opens a change (or one more level of the one open).
void BeginChange(CatalogSession& session);

// Closes one level. At the outermost, the gathered writes are applied through the
// journal: StoreOk, with the summaries of deleted entries released; or StoreWriteError,
// with the index, its counts and HeaderDirty as at BeginChange and the summaries made
// since released. Inner levels give StoreOk.
StoreResult EndChange(CatalogSession& session, const RetryAsk& ask);
// The same with the store's retry question on events, made only where it can be asked:
// at the outermost level (an add inside a batch of thousands ends without it).
StoreResult EndChange(CatalogSession& session, StoreEvents& events);

// Ends the outermost change as held when its writes went to the file by other means and
// are durable (a streamed change, catalog_change.h): the summaries of deleted entries
// are released and HeaderDirty is cleared; the writes gathered are dropped.
void SettleChange(CatalogSession& session);

// Throws the whole change away, at whatever level: the index goes back as on failure.
// Only before anything was gathered may an inner level simply end instead (EndChange).
void AbandonChange(CatalogSession& session);

bool InChange(const CatalogSession& session);

// Noting what an operation does, for the end of the change.
void NoteNewSummary(CatalogSession& session, EntrySummary* summary);
void NoteDroppedSummary(CatalogSession& session, EntrySummary* summary);
CatalogChange& PendingWrites(CatalogSession& session);

// The record count at offset 118, and a zero-filled free record over the extent of slot.
void PutRecordCount(CatalogChange& change, std::uint16_t count);
void PutFreeRecord(CatalogChange& change, const IndexSlot& slot);

}  // namespace qlz

// Loading, creating, committing and closing the catalog, and the index operations the rest
// of the store builds on.
#pragma once

#include <cstddef>
#include <cstdint>

#include "catalog/catalog_session.h"
#include "catalog/record_reader.h"
#include "catalog/store_result.h"

namespace qlz {

class StoreEvents;

// Opens Dir + Name + Ext of the session's path, takes its exclusive lock (StoreInUse
// when another program holds it; nothing is written then), puts back what a journal left
// by an unfinished change holds, and builds the index and the keywords, counting the
// records on the events (which may cancel). Free records next to each other are joined:
// all joins and the lowered count go to the file as one change at the end, so a
// cancelled or failed load writes nothing. A catalog that cannot be opened for writing
// (no permission for the file, or for its folder where the journal goes; a read-only
// file system) is opened write-protected instead (session.write_protection says why):
// for reading under a shared lock, read as a journal beside it would put it back, its
// free records not joined, nothing written at all. StoreOk, StoreReadError, StoreWriteError,
// StoreDamaged, StoreNoMemory, StoreInUse or StoreCancelled; on anything but StoreOk no
// catalog is open afterwards.
StoreResult LoadCatalog(CatalogSession& session, StoreEvents& events);

// Creates the file as an empty catalog (120 bytes) carrying path.Comment and leaves it
// open and locked. The file is written whole under NAME.QLX-new and then linked to its
// name, which is never replaced: an existing name fails (the create command has refused
// such names already). Nothing is left behind when it fails. StoreOk or StoreWriteError.
StoreResult CreateCatalog(CatalogSession& session, StoreEvents& events);

// The protection a refused open for writing (or write access question) means: None for
// results that are not a refusal to write.
WriteProtection WriteProtectionOf(IoResult refusal);

// Before the first write of a change to a write-protected catalog: the write-protect
// condition goes to ask (the user removes the protection, or gives up); on a retry the
// file is opened for writing once more, checked to be the file loaded, locked
// exclusively, and a journal beside it rolled back into it. True when the catalog is
// writable now (at once when it was never protected); false when the user gave up or
// something other than the protection stood in the way, the catalog then still open
// write-protected.
bool RemoveWriteProtection(CatalogSession& session, const RetryAsk& ask);

// Rewrites the header with path.Comment and the record count, as one change.
StoreResult WriteCatalogHeader(CatalogSession& session, StoreEvents& events);

// Writes the record count at offset 118, as one change. Every change writes its count,
// so HeaderDirty is only set while a change is open; StoreWriteError leaves it as it was.
StoreResult CommitCatalog(CatalogSession& session, StoreEvents& events);

// Forgets the open catalog: commits a dirty header, puts back a change that could not be
// finished, removes the journal, closes the file (giving its lock up), releases every
// summary and keyword, empties the index. A busy notice is open meanwhile when more than
// 50 records are given back.
void ClearCatalog(CatalogSession& session, StoreEvents& events);

// At program end, if a catalog is open: the same for the file, without releasing memory.
// A change still open (the program ending in the middle of it) is rolled back.
void CloseCatalogAtExit(CatalogSession& session, StoreEvents& events);

// Zeroes all slots and both counts; with release, the summaries are given back first.
void ClearIndex(CatalogSession& session, bool release);

// Fills summary from the first items of an entry payload (category, title, issue number,
// keywords) as stored. False when the payload ends inside them or a text is too long.
bool ReadSummaryFields(const std::uint8_t* payload, std::size_t length, EntrySummary& summary);

// The check of CheckEntryEncoding and the fields of ReadSummaryFields in one walk over the
// payload's length bytes: None with summary filled, or the damage CheckEntryEncoding finds
// (summary then untouched). The payload lies in a buffer of which readable bytes from
// payload on can be read (at least length), so that the texts can be taken in whole steps.
RecordDamage ReadCheckedSummary(const std::uint8_t* payload, std::size_t length,
                                std::size_t readable, EntrySummary& summary);

// The entry slot (1 to RecordCount) holding summary, 0 when none does.
int SlotOfSummary(const CatalogIndex& index, const EntrySummary* summary);

}  // namespace qlz

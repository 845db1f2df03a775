// Merging: every entry of another catalog file is added to the open catalog, as if typed
// in, with a count of the records on the events that may cancel it.
#pragma once

#include "catalog/catalog_session.h"
#include "catalog/record_reader.h"
#include "catalog/store_events.h"
#include "catalog/store_result.h"

namespace qlz {

enum class MergeStop {
  NotStarted,  // the file could not be opened or its record count read: nothing happened
  InUse,       // another program has the file open for changing it: nothing happened
  NotAFile,    // the name leads to a directory, device, pipe or socket: nothing happened
  Done,        // every record was taken in
  NoMemory,    // the reserve for another entry was not there
  Damaged,     // a record could not be read or is damaged (fault says which)
  Cancelled,   // the user cancelled the count
  StoreError,  // AddEntry, or writing the merge, failed with store_result
};

struct MergeOutcome {
  int merged = 0;
  MergeStop stop = MergeStop::NotStarted;
  StoreResult store_result = StoreOk;
  RecordFault fault;
};

// Merges the file named by chosen into the open catalog, bringing the keyword dictionary
// up to date; the chosen file is only read, under a shared lock, and as its journal would
// restore it when a change of it was interrupted. The whole merge is one atomic change:
// what was merged up to a stop (cancelled, damaged record, no memory, a full catalog or
// disk) is kept, and a change that cannot be written leaves the catalog as before it,
// with merged 0 and StoreError / StoreWriteError. Memory stays bounded: the records
// appended past the end of the file go to it as they come.
MergeOutcome MergeCatalogFile(CatalogSession& session, StoreEvents& events,
                              const CatalogPath& chosen);

// True when chosen names the open catalog's own file, through whatever name or link: the
// same device and inode.
bool IsOpenCatalogFile(const CatalogSession& session, const CatalogPath& chosen);

}  // namespace qlz

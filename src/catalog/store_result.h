// Results of the catalog store. AddEntry gives a positive slot number instead of StoreOk.
#pragma once

#include <cstdint>

namespace qlz {

using StoreResult = std::int16_t;

constexpr StoreResult StoreOk = 0;
constexpr StoreResult StoreReadError = -101;
constexpr StoreResult StoreWriteError = -102;
constexpr StoreResult StoreDamaged = -103;
// Another program has the catalog open (it holds the file's lock); nothing was written.
constexpr StoreResult StoreInUse = -104;
// The catalog's name leads to something other than a regular file (a directory, device,
// pipe or socket); nothing was read or written.
constexpr StoreResult StoreNotAFile = -105;
// A journal beside the catalog can be neither read nor set aside; the catalog was not
// loaded (CatalogSession::blocked_journal names it).
constexpr StoreResult StoreJournalBlocked = -106;
constexpr StoreResult StoreNoMemory = -201;
constexpr StoreResult StoreDiskFull = -202;
constexpr StoreResult StoreCatalogFull = -204;
constexpr StoreResult StoreCancelled = -666;

}  // namespace qlz

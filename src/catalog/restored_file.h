// A catalog read from memory: the bytes of the catalog as its journal restores them, for
// a catalog that may not be written (the file itself stays untouched).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/file_system.h"

namespace qlz {

// Reads come from bytes; writes, cuts and syncs are refused with AccessDenied. Locking,
// identity, closing and the path go to locked, the open file the bytes belong to, which
// keeps its lock for as long as this one is open.
std::unique_ptr<File> RestoredCatalogFile(std::unique_ptr<File> locked,
                                          std::vector<std::uint8_t> bytes);

}  // namespace qlz

// What every subcommand of qlzcat works with: the file layer and the two streams, the
// store's events for the tool, and the steps that read or load a catalog as the program
// does, each reporting what is wrong in the tool's words.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/catalog_session.h"
#include "catalog/store_events.h"
#include "catalog/store_result.h"
#include "platform/file_system.h"
#include "qlzcat/catalog_walk.h"

namespace qlz {

struct Tool {
  FileSystem& files;
  std::ostream& out;
  std::ostream& err;

  // Writes "qlzcat: FILE: message" and gives exit status 1.
  int Fail(const std::string& file, const std::string& message);
};

// The store's events for qlzcat: nothing to show or cancel, and a device error is told as
// the tool tells its other messages, the file first, and not retried.
class ToolEvents : public PlainStoreEvents {
 public:
  explicit ToolEvents(std::ostream& err) : PlainStoreEvents(&err), err_(err) {}
  bool RetryDeviceError(IoResult result, bool writing, std::string_view path, int) override;

 private:
  std::ostream& err_;
};

// A catalog location for a path typed on the command line; false with problem set when no
// location holds it.
bool ToolCatalogPath(FileSystem& files, const std::string& argument, CatalogPath& path,
                     std::string& problem);

// What is wrong with a catalog the store could not load.
std::string LoadProblem(Tool& tool, const std::string& path, StoreResult l);
// Why the store could not create a catalog.
std::string CreateProblem(Tool& tool, const CatalogPath& path, StoreResult c);

// Loads the catalog a writing command changes; false with status set (and the message
// written) when it cannot be loaded.
bool LoadForWriting(Tool& tool, const std::string& shown, CatalogSession& session,
                    StoreEvents& events, int& status);

// Reading commands see the catalog as the program would after rolling back a change a
// crash interrupted; they say so, and leave the files alone.
void NoteRollBack(Tool& tool, const std::string& file, std::vector<std::uint8_t>& bytes);

// Reads a catalog strictly, as the program loads it; false with status set (and the
// message written) at the first damage.
bool ReadStrict(Tool& tool, const std::string& file, std::vector<std::uint8_t>& bytes,
                CatalogContents& contents, int& status);

}  // namespace qlz

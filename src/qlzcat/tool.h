// What every subcommand of qlzcat works with: the file layer and the two streams, the
// store's events for the tool, and the steps that read or load a catalog as the program
// does, each reporting what is wrong in the tool's words.
#pragma once

#include <cstdint>
#include <functional>
#include <istream>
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
  std::istream& in;              // standard input, for the argument "-"
  bool err_is_terminal = false;  // progress is shown only then

  // Writes "qlzcat: FILE: message" and gives exit status 1.
  int Fail(const std::string& file, const std::string& message);
};

// The progress of long work on standard error while it is a terminal, one line rewritten
// in place ("salvage: 1200 of 2500"), cleared at the end; nothing at all otherwise.
class Progress {
 public:
  Progress(Tool& tool, std::string what, int total);
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;
  void Step(int done);

 private:
  Tool& tool_;
  std::string what_;
  int total_;
  int shown_ = -1;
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

// A catalog to be made under a name without an extension gets ".QLX", as the program's
// create command gives it; a file that exists keeps the name it has.
// True when it was given.
bool GiveNewCatalogExtension(Tool& tool, CatalogPath& path);

// What is wrong with a catalog the store could not load.
std::string LoadProblem(Tool& tool, const CatalogSession& session, StoreResult l);
// Why the store could not create a catalog.
std::string CreateProblem(Tool& tool, const CatalogPath& path, StoreResult c);

// Loads the catalog a writing command changes, once CheckBeforeWriting lets it; false with
// status set (and the message written) when it is refused or cannot be loaded.
bool LoadForWriting(Tool& tool, const std::string& shown, CatalogSession& session,
                    StoreEvents& events, int& status);

// Finds the catalog a writing command names on the command line and loads it as
// LoadForWriting does; false with status set (and the message written) when there is no
// such catalog or it is refused or cannot be loaded.
bool OpenForWriting(Tool& tool, const std::string& file, CatalogSession& session,
                    StoreEvents& events, int& status);

// Reading commands see the catalog as the program would after rolling back a change a
// crash interrupted; they say so, and leave the files alone. True when a journal lies
// beside the catalog that does not belong to it (it was named in the message).
bool NoteRollBack(Tool& tool, const std::string& file, std::vector<std::uint8_t>& bytes);

// Reads a catalog strictly, as the program loads it; false with status set (and the
// message written) at the first damage.
bool ReadStrict(Tool& tool, const std::string& file, std::vector<std::uint8_t>& bytes,
                CatalogContents& contents, int& status);

// A catalog read strictly as ReadStrict reads it, record by record, holding neither the
// file nor its entries: the file goes through the record reader's 64 KB blocks, or, when
// an interrupted change is rolled back in memory, the restored bytes are read. Each entry
// record goes to entry as ReadStoredRecords gives it. False with status set (and the
// message written) at the first damage; the records read until then have gone to entry.
struct StrictRead {
  std::string comment;     // the header's third line (code page 437)
  std::uint64_t size = 0;  // of the file as read
  RecordTally tally;
};
bool StreamStrict(Tool& tool, const std::string& file,
                  const std::function<bool(const RecordInfo&)>& entry, StrictRead& read,
                  int& status);

// Every command acts on regular files only: false, with the message written and status
// 1, when path names a directory, a FIFO, a socket or a device (or a link to one). A
// missing file passes; the command says what it says of one.
// catalog: the path is to be a catalog, and the message says it is not one.
bool RefuseNonRegular(Tool& tool, const std::string& shown, const std::string& path, int& status,
                      bool catalog = true);

// Before a writing command opens an existing catalog: false, with the message written and
// status 1, when it is no regular file, when it cannot be written (the file, or its
// directory where the journal goes: no permission, a read-only file system), or when
// check finds it damaged or foreign. Nothing is written.
// check_after_load: a journal lies beside it that the store sets aside at the load, and
// the catalog is to be judged after that, as the load leaves it.
bool CheckBeforeWriting(Tool& tool, const std::string& shown, const CatalogPath& path, int& status,
                        bool& check_after_load);

}  // namespace qlz

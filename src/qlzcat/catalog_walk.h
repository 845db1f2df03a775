// Reading catalog files for the tool, through the catalog core's record reader: the whole
// file in memory, a strict read that stops at the first damage (as the program's load
// does), and a walk that goes on after damage, finding the next plausible record.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "catalog/record_reader.h"
#include "catalog/rollback_journal.h"
#include "entries/entry_record.h"
#include "platform/file_system.h"

namespace qlz {

// The file's bytes; false with result set when it cannot be opened or read.
bool ReadWholeFile(FileSystem& files, const std::string& path, std::vector<std::uint8_t>& bytes,
                   IoResult& result);

// When a rollback journal that belongs to the catalog at path lies beside it (a change
// that a crash interrupted), puts its original bytes back into the file's bytes read into
// memory, so that they show the catalog as the program will find it once it has rolled
// the change back (state Hot). A journal that does not belong is left out (Refused). The
// files are not written.
JournalFinding ApplyJournalInMemory(FileSystem& files, const std::string& path,
                                    std::vector<std::uint8_t>& bytes);

// True when the bytes begin with the catalog header's two fixed lines (ParseCatalogHeader);
// comment then receives the third line (code page 437).
bool ReadHeaderLines(const std::vector<std::uint8_t>& bytes, std::string& comment);

// The stored record count at offset 118 (the file must be at least 120 bytes long).
int StoredCount(const std::vector<std::uint8_t>& bytes);

// What a strict read counts of the stored count's records.
struct RecordTally {
  int stored_count = 0;
  int entries = 0;
  int free_records = 0;
  std::uint64_t entry_bytes = 0;  // entry records, headers included
  std::uint64_t free_bytes = 0;
};

// The stored count's records from reader, which stands at offset 120, read as the program
// loads them: each entry record, its payload read whole and its encoding checked, goes to
// entry (the payload valid during the call), which returns false when the entry does not
// decode. False with fault set at the first damage.
bool ReadStoredRecords(RecordReader& reader, int stored_count, RecordTally& tally,
                       const std::function<bool(const RecordInfo&)>& entry, RecordFault& fault);

struct CatalogContents {
  std::vector<EntryRecord> entries;  // in file order
  int stored_count = 0;
  int free_records = 0;
  std::uint64_t entry_bytes = 0;  // entry records, headers included
  std::uint64_t free_bytes = 0;
};

// The stored count's records, read as the program loads them; false with fault set at the
// first damage (a file shorter than its header is record 1 at offset 0 with
// HeaderPastEnd).
bool ReadCatalogContents(const std::vector<std::uint8_t>& bytes, CatalogContents& contents,
                         RecordFault& fault);

// What the walk finds, in file order.
struct WalkItem {
  enum class Kind { Entry, Free, Damage, Resumed };
  Kind kind = Kind::Entry;
  int record = 0;            // record number in the stream, from 1 (as counted by the walk)
  std::uint64_t offset = 0;  // of the record header; for Resumed where reading resumed
  const EntryRecord* entry = nullptr;  // for Entry, valid during the call
  std::uint32_t length = 0;            // record length for Entry and Free
  RecordFault fault;                   // for Damage
};

struct WalkSummary {
  int records = 0;  // records counted, damaged ones included
  int entries = 0;
  int free_records = 0;
  int damaged = 0;
  std::uint64_t end = 0;  // where the walk stopped
};

// Every record from offset 120 to the end of the file. After a record whose header is
// sound but whose entry does not decode, the walk goes on behind it; after a header that
// cannot be trusted it goes on at the next offset holding a plausible record (an entry
// that decodes or a zero-filled free record, which ends at the end of the file or is
// followed by another plausible header), or stops when there is none.
WalkSummary WalkRecords(const std::vector<std::uint8_t>& bytes,
                        const std::function<void(const WalkItem&)>& visit);

// What check finds in a catalog of at least 120 bytes, in file order: problem lines (each
// one problem) and lines saying where reading resumed after damage.
struct CheckFinding {
  std::string text;
  bool problem = true;
};
struct CheckFindings {
  std::vector<CheckFinding> lines;
  int problems = 0;
  WalkSummary walk;
  // The first problem's text; empty when there is none.
  std::string FirstProblem() const;
};
CheckFindings CheckCatalogBytes(const std::vector<std::uint8_t>& bytes);

}  // namespace qlz

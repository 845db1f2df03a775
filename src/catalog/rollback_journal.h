// The rollback journal of a catalog.
//
// Before an operation overwrites the first byte of a catalog, the original bytes of every
// region it will overwrite or cut off go to a journal beside the catalog, with what the
// journal belongs to: the catalog's identity (device and inode) and its size and CRC-32
// as a whole before the change. The journal is made durable, then the catalog is written
// and synced, then the journal is invalidated (cut to zero length and synced).
//
// The journal lives beside the catalog's real file, under the real file's name with
// "-journal" appended (NAME.QLX-journal): symbolic links are resolved first, so that a
// change made through any link leaves its journal where an opening through any other name
// looks. A file with several hard links has no one real name; its journal is found by the
// identity it records, among the journals of the directory.
//
// Invariants (the crash tests name them):
//   J1  The catalog is never written while its journal is not durable and whole: every
//       byte it will overwrite or cut off, the old size and the old checksum are on the
//       disk before the first write of the catalog.
//   J2  A journal is applied only when it belongs to the catalog as it stands: its head
//       and body are whole (magic, checksums), its structure holds (the old size between
//       the 120-byte header and the largest catalog the format allows, every region
//       inside the old size, regions in order and not overlapping, the journal bounded),
//       it names the catalog (by its identity, or by its file name for a catalog copied or
//       moved with its journal: a folder restored, a removable disk mounted again under
//       another device), the catalog is one a crash in the middle of the change can
//       leave (in the regions and past the old size only old bytes, bytes the change
//       writes there, or zeros),
//       and the catalog rolled back in memory has the recorded size and checksum. Only
//       then is the result written back.
//   J3  Rolling back gives the catalog exactly as it was before the interrupted change,
//       and nothing outside the old size.
//   J4  Evidence is never lost: a journal that is whole but not applied (damaged, of
//       another file, out of date, of an older format, not a regular file, or another
//       name of the catalog file itself, never read nor written as a journal) is never
//       deleted. It is set aside under a name of its own beside the catalog, and the user
//       is told. Only a journal that was torn while being written (the catalog then
//       untouched, by J1), an empty one, or one whose catalog already stands as it
//       stood before, is removed.
//   J5  A journal that can be neither read nor set aside stops the opening: the catalog
//       is not loaded as it stands beside a journal that may be the only copy of its
//       bytes.
//
// States of the journal name, as one opening finds them and what it does:
//
//       absent ──────────────────────────────────────────────► nothing to do
//       empty (the last change completed) ───────────────────► removed
//       torn while written (head incomplete or zero) ────────► removed
//       head whole, catalog stands at the old size and sum ──► removed (nothing to undo)
//       whole, belongs, rollback gives the old sum ──────────► applied, then removed
//       damaged / foreign / stale / old format / not a file ─► set aside, user told
//       another name (hard link) of the catalog itself ──────► set aside, user told
//       unreadable, or cannot be set aside ──────────────────► the opening stops
//
// And the life of the journal while the catalog is open:
//
//     idle (empty) ──Capture+Write──► armed (durable, J1) ──catalog written+synced──►
//        ▲                              │                                           │
//        │                        failed write: RollBack                      Invalidate
//        └──────────────────────────────┴───────────────────────────────────────────┘
//
// Journal file layout (numbers little-endian):
//   0   8  magic "QLXJRNL3" ("QLXJRNL2" is the same layout without checked pieces and is
//          read as well; an older program wrote "QLXJRNL1" without identity: such a
//          journal is set aside, never applied)
//   8   8  device of the catalog file
//   16  8  inode of the catalog file
//   24  8  old size of the catalog file
//   32  4  CRC-32 of the catalog's old size bytes before the change
//   36  4  number of regions
//   40  4  length of the part that follows the head (name and regions)
//   44  4  CRC-32 of bytes 0 to 43 (the head)
//   48  2  length of the catalog file's name (its last component, at most 255)
//   50  .. that name
//   ..  4  number of writes of the change, then each: offset (8), length (4), the bytes;
//          or, for a checked piece (length with its top bit set), the checksum (4 each,
//          the low half of the XXH3 64-bit hash) of each part of it that one 512-byte
//          sector of the file holds, in order. A checked
//          piece lies past the old size and past every write before it: bytes that rolling
//          back cuts off anyway, which need not be copied to tell what they may hold.
//   ..  .. regions, each: offset (8), length (4), the original bytes
//   ..  4  CRC-32 of everything before it
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/file_system.h"

namespace qlz {

// A stretch of the catalog file that an operation writes over or cuts off.
struct JournalRegion {
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
};

// The largest catalog file the format allows: the header and 2500 free records of the
// largest size.
constexpr std::uint64_t kMaxCatalogFileSize = 120 + 2500ull * 32768;
// A journal's head, and the most regions one holds (a change never touches more than a
// few per record).
constexpr std::size_t kJournalHeadSize = 48;
constexpr std::uint64_t kMaxJournalRegions = 1u << 16;
constexpr std::size_t kMaxJournalName = 255;
// The sectors by which a checked piece is summed.
constexpr std::uint64_t kJournalSector = 512;
// The largest journal: its head and name, and writes and regions as large as the largest
// catalog each.
constexpr std::uint64_t kMaxJournalSize =
    kJournalHeadSize + 2 + 255 + 4 + 2 * (kMaxJournalRegions * 12 + kMaxCatalogFileSize) + 4;

// What a journal holds: what it belongs to, and the original bytes of the regions.
struct JournalImage {
  struct Saved {
    Saved() = default;
    Saved(std::uint64_t at, std::vector<std::uint8_t> saved)
        : offset(at), bytes(std::move(saved)) {}
    std::uint64_t offset = 0;
    std::vector<std::uint8_t> bytes;
    // A checked piece of the writes: its length, and the checksums of its sector parts
    // (bytes stays empty).
    std::uint64_t checked = 0;
    std::vector<std::uint32_t> sums;
  };
  FileIdentity identity;
  std::string name;  // the catalog file's own name, without its directory
  std::uint64_t old_size = 0;
  std::uint32_t old_crc = 0;
  std::vector<Saved> written;  // the bytes the change writes, in order
  std::vector<Saved> regions;  // the original bytes of what it overwrites or cuts off
};

// Why a journal is not applied.
enum class JournalFault {
  None,
  NotRegular,  // a directory, pipe, device or link by the journal's name
  Catalog,     // another name of the catalog file itself (a hard link): never read as one
  OldFormat,   // written by an older program, without identity
  Damaged,     // magic, checksum, structure or size wrong, or cut short
  Foreign,     // of another file (its identity)
  Stale,       // of this file, but the rollback does not give the recorded catalog
};

// The words for a fault: "damaged", "of another file", "out of date", "of an older
// version", "not a file", "the catalog itself".
std::string_view JournalFaultText(JournalFault fault);

// What a journal means for its catalog (see the states above).
enum class JournalState {
  Absent,
  Empty,       // the last change completed
  Torn,        // torn while being written: the catalog was not touched yet
  Idle,        // the catalog stands as the journal says it stood: nothing to undo
  Hot,         // belongs to the catalog: the rollback restores the recorded catalog
  Refused,     // not applied, to be set aside (fault says why)
  Unreadable,  // the journal could not be read (result says why)
};

struct JournalFinding {
  JournalState state = JournalState::Absent;
  JournalFault fault = JournalFault::None;
  std::string path;  // the journal's name, when there is one
  IoResult result = io::Ok;
  bool catalog_failed = false;  // Unreadable: it was the catalog that could not be read
  JournalImage image;           // Hot: what is put back
};

// The sorted, joined union of regions, cut to the file's old size (bytes beyond it did
// not exist before and go again with the cut to the old size).
std::vector<JournalRegion> NormalizeRegions(std::vector<JournalRegion> regions,
                                            std::uint64_t old_size);

// NAME.QLX -> NAME.QLX-journal.
std::string JournalPathOf(std::string_view catalog_path);
// Where a journal that is not applied is set aside: NAME.QLX-journal-refused, or with a
// number appended when that name is taken (attempt counts from 1).
std::string SetAsidePathOf(std::string_view journal_path, int attempt);

std::uint32_t Crc32Of(const std::uint8_t* bytes, std::size_t size);

std::vector<std::uint8_t> EncodeJournal(const JournalImage& image);
// JournalFault::None only for a whole journal of the current format with both checksums
// matching and a structure that holds (ValidateJournal); bytes after its end are ignored.
JournalFault DecodeJournal(const std::uint8_t* bytes, std::size_t size, JournalImage& image);
// The structure checks of J2, with arithmetic that cannot overflow.
bool ValidateJournal(const JournalImage& image);
// catalog (the file as it stands) becomes the file as the journal puts it back: exactly
// old_size bytes, the saved regions in place. image must have passed ValidateJournal.
void RollBackInMemory(const JournalImage& image, std::vector<std::uint8_t>& catalog);

// Decides what journal bytes mean for the catalog of identity id and file name name. The catalog's
// whole bytes are asked for only when the decision needs them (read_catalog fills catalog, or gives
// the failure); Hot leaves catalog as the journal restores it, every other state as it was read.
// Pure: touches no file.
JournalFinding ClassifyJournal(
    const std::uint8_t* journal, std::size_t size, const FileIdentity& id, std::string_view name,
    const std::function<IoResult(std::vector<std::uint8_t>&)>& read_catalog,
    std::vector<std::uint8_t>& catalog);

// Finds and reads the journal of the catalog whose real name is real_path (its status
// given), and classifies it. A catalog with several names also finds a journal beside it
// recorded for its identity under another name. Reads only; changes nothing on disk.
JournalFinding InspectJournal(
    FileSystem& files, const std::string& real_path, const FileStatus& catalog,
    const std::function<IoResult(std::vector<std::uint8_t>&)>& read_catalog,
    std::vector<std::uint8_t>& catalog_bytes);

// The bytes of the catalog at path as its journal would restore them: the way every
// reader that does not open the catalog for writing sees it (the file stays untouched).
// Links are resolved; a path that is not a regular file gives AccessDenied. finding says
// what the journal was; a journal that is not applied leaves the bytes as they stand.
// Only the first limit bytes are given (the whole file is still read when a journal
// needs it).
IoResult ReadCatalogRestored(FileSystem& files, std::string_view path,
                             std::vector<std::uint8_t>& bytes, JournalFinding& finding,
                             std::size_t limit = static_cast<std::size_t>(-1));

// What an opening did with the journal it found.
struct JournalRecovery {
  JournalFinding finding;
  bool rolled_back = false;
  std::string set_aside_as;  // Refused: the name it now has
  std::string blocked;       // the journal that stopped the opening (J5)
  std::vector<std::string> removed_leftovers;
};

// Takes the writes of a change one at a time, as they are made, into the journal being
// written (so that a change never needs them all in memory at once), and the regions of
// the catalog as it stands that they overwrite.
class JournalWriter {
 public:
  virtual ~JournalWriter() = default;
  // size bytes the change writes at offset: bytes, or zeros when bytes is null.
  virtual IoResult Written(std::uint64_t offset, const std::uint8_t* bytes, std::size_t size) = 0;
  virtual void Overwrites(JournalRegion region) = 0;
};
// Hands every write of a change to the writer, in order; run again from the start when
// the journal is written again (a retry).
using JournalProducer = std::function<IoResult(JournalWriter&)>;

// The journal of one open catalog. Every step gives an IoResult; the caller decides on
// retries. The journal file, once created, stays open (and empty between operations)
// until Remove.
class RollbackJournal {
 public:
  // catalog_path: the catalog's real name (links resolved).
  RollbackJournal(FileSystem& files, std::string catalog_path);
  ~RollbackJournal();
  RollbackJournal(const RollbackJournal&) = delete;
  RollbackJournal& operator=(const RollbackJournal&) = delete;

  const std::string& Path() const { return path_; }

  // Reads the catalog whole: its identity, size and checksum, and the original bytes of
  // regions, into the image kept here, with the bytes the change writes (written).
  IoResult Capture(File& catalog, const std::vector<JournalRegion>& regions,
                   const std::vector<JournalImage::Saved>& written = {});
  // Writes the captured image as the journal file and makes it durable: the journal is
  // synced, and its directory too when the file was created in this session. A retry
  // writes it whole again.
  IoResult Write();
  // Write with the bytes the change writes handed over by written, one at a time, in
  // place of those captured (so that they need not be copied into the image); written
  // may run twice, as for CaptureAndWrite. Every write goes as bytes: the change may cut
  // the file between its writes.
  IoResult Write(const JournalProducer& written);
  // Capture and Write in one, for a change whose writes come from produce one at a time
  // and never cut the file: they go to the journal after the head, and the regions they
  // overwrite are saved after them; a write past the old size and past every write before
  // it goes as a checked piece. The file is the one EncodeJournal gives for the same image.
  // produce runs once when what it gives fits in a bounded buffer (the head, written
  // first, says how long the rest is), else twice: once to count, once to write.
  IoResult CaptureAndWrite(File& catalog, const JournalProducer& produce);
  // The regions the journal holds (after Capture or CaptureAndWrite).
  std::vector<JournalRegion> Regions() const;
  // Marks the operation as complete: the journal is cut to zero length and synced.
  IoResult Invalidate();
  // The same, for a change that is written and synced: the catalog's size and checksum as
  // it now stands are worked out from what the journal holds (the old checksum and the
  // old bytes of every region written over) and what the file now holds there and past
  // its old end, so that the next change need not read the whole catalog for them.
  // appended, when given, is the checksum of everything written past the old end, from
  // there to the file's end in one run, in place of reading those bytes back.
  struct Appended {
    std::uint64_t length = 0;
    std::uint32_t crc = 0;
  };
  IoResult Invalidate(File& catalog, const Appended* appended = nullptr);
  // Puts the captured bytes back into catalog, cuts it to the old size and syncs it; the
  // journal is then invalidated. Until this succeeds, NeedsRollBack is true.
  IoResult RollBack(File& catalog);
  // True between a Write that succeeded and the Invalidate or RollBack that ends the
  // operation.
  bool NeedsRollBack() const { return armed_; }

  // On opening the catalog (open, locked, identity verified): the journal found for it is
  // applied, removed or set aside as the states above say; leftovers of an interrupted
  // create (NAME.QLX-new naming the catalog itself) are removed. A result other than Ok
  // is a failure to offer for retry; recovery.blocked set means the opening must stop.
  // known: the catalog's status as the opening verified it under its lock (its identity
  // that of catalog), so that it is not asked again; without it, it is.
  IoResult Recover(File& catalog, JournalRecovery& recovery, const FileStatus* known = nullptr);
  // Closes and deletes the journal file, and syncs the directory. Nothing to do when no
  // operation ever wrote one; a journal that still needs a roll back is kept. A removal
  // that fails is tried once more; its result is the second failure.
  IoResult Remove();

 private:
  FileSystem& files_;
  std::string catalog_path_;
  std::string path_;
  std::string dir_;
  std::unique_ptr<File> file_;
  bool dir_synced_ = false;
  bool armed_ = false;
  IoResult Describe(File& catalog, JournalImage& image);
  void NoteChecksum(File& catalog, const Appended* appended);

  // The catalog's checksum as the last completed change left it, for the file of that
  // identity and size. Taken by the next Describe, and forgotten on every other way out
  // of a change (a failure, a roll back, an opening), so that it never outlives the
  // bytes it was worked out from.
  struct KnownChecksum {
    bool known = false;
    FileIdentity identity;
    std::uint64_t size = 0;
    std::uint32_t crc = 0;
  };
  KnownChecksum checksum_;
  IoResult OpenFile();
  IoResult WriteStreamed(File* catalog, const JournalProducer& produce, bool check_appends);

  JournalImage image_;
};

}  // namespace qlz

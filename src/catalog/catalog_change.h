// The writes of one catalog operation, gathered before any of them reaches the file, and
// their application as one atomic step through the rollback journal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "catalog/rollback_journal.h"
#include "platform/file_system.h"

namespace qlz {

class CatalogChange {
 public:
  // One step of the change, in order: bytes written at offset, or the file cut to offset.
  struct Piece {
    std::uint64_t offset = 0;
    std::vector<std::uint8_t> bytes;  // written as they are, or
    std::size_t zeros = 0;            // this many zero bytes when bytes is empty
    bool cut = false;                 // the file ends at offset afterwards
    std::size_t Length() const { return bytes.empty() ? zeros : bytes.size(); }
  };

  void Write(std::uint64_t offset, const void* data, std::size_t size);
  void WriteZeros(std::uint64_t offset, std::size_t size);
  void CutAt(std::uint64_t size);
  // Everything of other, after what is here (a batch of operations).
  void Append(const CatalogChange& other);
  // Empties the change; the room of its first piece's bytes is kept for the next piece
  // (a merge empties its change after every entry it adds).
  void Clear();

  bool Empty() const { return pieces_.empty(); }
  const std::vector<Piece>& Pieces() const { return pieces_; }
  // The regions of a file of old_size bytes that the change overwrites or cuts off.
  std::vector<JournalRegion> Regions(std::uint64_t old_size) const;

 private:
  std::vector<Piece> pieces_;
  std::vector<std::uint8_t> spare_;
};

// Asked after a failed transfer (writing: a write, cut or sync of the catalog or journal;
// otherwise a read): true to repeat it, false to give up. The store's realisation offers
// the recoverable device conditions for retry and gives up on every other result.
using RetryAsk = std::function<bool(IoResult result, bool writing)>;

// Applies change to catalog so that the file goes from its state before to its state
// after in one step: the original bytes are journalled and made durable, the change is
// written and synced, the journal is invalidated. A failed sync, once retried, writes the
// whole change again before syncing (data whose sync failed may never have reached the
// disk). Gives io::Ok, or the result at which it gave up; the catalog then stands as it
// was before (put back from the journal), or, if even that failed, the journal stays
// valid (journal.NeedsRollBack()) and the next ApplyChange or the next opening of the
// catalog puts it back first.
IoResult ApplyChange(File& catalog, RollbackJournal& journal, const CatalogChange& change,
                     const RetryAsk& ask);

// Writes change and syncs the file without a journal, for a file that is not yet a
// catalog under its name; a retried sync writes everything again.
IoResult WriteChangeAndSync(File& file, const CatalogChange& change, const RetryAsk& ask);

// A change too large to gather in memory (a merge of a whole catalog), applied with the
// same guarantee as ApplyChange. Its journal goes first, over the regions of the file as
// it stands that the change may write over; bytes past the file's old end need none, as
// rolling back cuts the file to that size. The pieces then go to the file as they come,
// those that continue each other joined into writes that end at the file's 64 KB
// boundaries, and Commit syncs the file and invalidates the journal. Every write of the
// catalog below its old end is checked against the journalled regions first: one outside
// them fails the change with nothing written.
class StreamedChange {
 public:
  StreamedChange(File& catalog, RollbackJournal& journal, RetryAsk ask);
  ~StreamedChange();
  StreamedChange(const StreamedChange&) = delete;
  StreamedChange& operator=(const StreamedChange&) = delete;

  // Puts back a change an earlier ApplyChange could not finish, then makes the journal
  // of regions durable, with the bytes the change may write (written: every byte it
  // writes must be among them, or the journal would not be recognised as its own).
  IoResult Begin(const std::vector<JournalRegion>& regions,
                 const std::vector<JournalImage::Saved>& written);
  // Begin for a change whose writes produce hands to the journal one at a time (see
  // RollbackJournal::CaptureAndWrite).
  IoResult Begin(const JournalProducer& produce);
  // Writes (or queues) every piece of change, in order.
  IoResult Put(const CatalogChange& change);
  // Writes what is queued, syncs the catalog and invalidates the journal. After a failed
  // sync that the user wants repeated, rewrite is set: the data whose sync failed may
  // never reach the disk, so the whole change must be made again (RollBack, then Begin).
  IoResult Commit(bool& rewrite);
  // Puts the catalog back as before Begin (best effort: a journal left valid puts it
  // back at the next change or opening).
  IoResult RollBack();

 private:
  bool Journalled(std::uint64_t offset, std::uint64_t length) const;
  IoResult Flush();
  // Writes the first size bytes queued.
  IoResult Flush(std::size_t size);

  File& catalog_;
  RollbackJournal& journal_;
  RetryAsk ask_;
  std::uint64_t old_size_ = 0;
  std::vector<JournalRegion> regions_;  // normalised
  std::vector<std::uint8_t> queued_;    // bytes that continue each other, from queued_at_
  std::uint64_t queued_at_ = 0;
  // What the writes put past the old end, while they run on from it without a gap or an
  // overlap: its checksum spares the journal reading it back.
  RollbackJournal::Appended appended_;
  bool appended_in_one_run_ = true;
};

// Puts the catalog back after an earlier ApplyChange could not; io::Ok when there is
// nothing to put back.
IoResult FinishRollBack(File& catalog, RollbackJournal& journal, const RetryAsk& ask);

}  // namespace qlz

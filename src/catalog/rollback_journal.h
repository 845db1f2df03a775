// The rollback journal of a catalog: before an operation overwrites the first byte of
// the catalog, the original bytes of every region it will overwrite or cut off, the old
// file size and a checksum go to NAME.QLX-journal beside it and are made durable. Then
// the catalog is written and synced, and the journal is invalidated (cut to zero length,
// synced). A crash at any point therefore leaves either a valid journal, from which the
// catalog is put back as it was before the operation, or an invalid one (torn, or failing
// its checksum), written before the catalog was touched, which is thrown away.
//
// Journal file layout (numbers little-endian):
//   0   8  magic "QLXJRNL1"
//   8   8  old size of the catalog file
//   16  4  number of regions
//   20  4  length of the region part that follows
//   24  .. regions, each: offset (8), length (4), the original bytes
//   ..  4  CRC-32 of everything before it
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

namespace qlz {

// A stretch of the catalog file that an operation writes over or cuts off.
struct JournalRegion {
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
};

// What a journal holds: the catalog's size and the original bytes of the regions.
struct JournalImage {
  struct Saved {
    std::uint64_t offset = 0;
    std::vector<std::uint8_t> bytes;
  };
  std::uint64_t old_size = 0;
  std::vector<Saved> regions;
};

// NAME.QLX -> NAME.QLX-journal.
std::string JournalPathOf(std::string_view catalog_path);

std::vector<std::uint8_t> EncodeJournal(const JournalImage& image);
// False for anything but a whole journal with a matching checksum; bytes after its end
// are ignored.
bool DecodeJournal(const std::uint8_t* bytes, std::size_t size, JournalImage& image);

// The sorted, joined union of regions, cut to the file's old size (bytes beyond it did
// not exist before and go again with the cut to the old size).
std::vector<JournalRegion> NormalizeRegions(std::vector<JournalRegion> regions,
                                            std::uint64_t old_size);

// The catalog as image puts it back, for reading only: reads see the saved bytes over the
// file's own, and the file ends at the old size. catalog stays untouched; writes, cuts
// and syncs are refused with AccessDenied. Lock, identity and closing go to catalog.
std::unique_ptr<File> RolledBackView(std::unique_ptr<File> catalog, JournalImage image);

// The journal of one open catalog. Every step gives an IoResult; the caller decides on
// retries. The journal file, once created, stays open (and empty between operations)
// until Remove.
class RollbackJournal {
 public:
  RollbackJournal(FileSystem& files, std::string catalog_path);
  ~RollbackJournal();
  RollbackJournal(const RollbackJournal&) = delete;
  RollbackJournal& operator=(const RollbackJournal&) = delete;

  const std::string& Path() const { return path_; }

  // Reads the original bytes of regions from catalog into the image kept here.
  IoResult Capture(File& catalog, const std::vector<JournalRegion>& regions);
  // Writes the captured image as the journal file and makes it durable: the journal is
  // synced, and its directory too when the file was created in this session. A retry
  // writes it whole again.
  IoResult Write();
  // Marks the operation as complete: the journal is cut to zero length and synced.
  IoResult Invalidate();
  // Puts the captured bytes back into catalog, cuts it to the old size and syncs it; the
  // journal is then invalidated. Until this succeeds, NeedsRollBack is true.
  IoResult RollBack(File& catalog);
  // True between a Write that succeeded and the Invalidate or RollBack that ends the
  // operation.
  bool NeedsRollBack() const { return armed_; }

  // On opening the catalog: a valid journal beside it is rolled back into catalog; an
  // invalid one is thrown away. rolled_back tells which happened. Either way the journal
  // file is gone afterwards (on success).
  IoResult Recover(File& catalog, bool& rolled_back);
  // Reads the journal beside the catalog without applying it or touching any file: found
  // tells whether it holds a valid rollback, image receives it.
  IoResult ReadPending(JournalImage& image, bool& found);
  // Closes and deletes the journal file, and syncs the directory. Nothing to do when no
  // operation ever wrote one; a journal that still needs a roll back is kept.
  IoResult Remove();

 private:
  FileSystem& files_;
  std::string path_;
  std::string dir_;
  std::unique_ptr<File> file_;
  bool dir_synced_ = false;
  bool armed_ = false;
  JournalImage image_;
};

}  // namespace qlz

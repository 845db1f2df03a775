#include "catalog/catalog_change.h"

#include <zlib.h>

#include <algorithm>
#include <utility>

namespace qlz {
namespace {

constexpr std::size_t kZeroBlock = 4096;
constexpr std::uint8_t kZeros[kZeroBlock] = {};

// Runs step until it succeeds or ask gives up.
template <typename Step>
IoResult Retrying(const RetryAsk& ask, bool writing, Step step) {
  for (;;) {
    const IoResult r = step();
    if (r == io::Ok) return io::Ok;
    if (!ask || !ask(r, writing)) return r;
  }
}

IoResult WritePiece(File& file, const CatalogChange::Piece& piece) {
  if (piece.cut) return file.Truncate(piece.offset);
  if (const IoResult r = file.Seek(piece.offset); r != io::Ok) return r;
  if (!piece.bytes.empty()) return file.Write(piece.bytes.data(), piece.bytes.size());
  std::size_t left = piece.zeros;
  while (left > 0) {
    const std::size_t part = std::min(left, kZeroBlock);
    if (const IoResult r = file.Write(kZeros, part); r != io::Ok) return r;
    left -= part;
  }
  return io::Ok;
}

constexpr std::size_t kJoinedWrite = 64 * 1024;

// Writes every piece in order, pieces of bytes that continue each other joined into one
// write of up to 64 KB; each failed transfer is offered for retry on its own.
IoResult WriteAll(File& file, const CatalogChange& change, const RetryAsk& ask) {
  const std::vector<CatalogChange::Piece>& pieces = change.Pieces();
  std::vector<std::uint8_t> joined;
  for (std::size_t i = 0; i < pieces.size();) {
    const CatalogChange::Piece& piece = pieces[i];
    std::size_t next = i + 1;
    std::uint64_t end = piece.offset + piece.bytes.size();
    while (!piece.bytes.empty() && next < pieces.size() && !pieces[next].cut &&
           !pieces[next].bytes.empty() && pieces[next].offset == end &&
           end - piece.offset + pieces[next].bytes.size() <= kJoinedWrite) {
      end += pieces[next].bytes.size();
      ++next;
    }
    IoResult r = io::Ok;
    if (next == i + 1) {
      r = Retrying(ask, true, [&] { return WritePiece(file, piece); });
    } else {
      joined.clear();
      for (std::size_t j = i; j < next; ++j) {
        joined.insert(joined.end(), pieces[j].bytes.begin(), pieces[j].bytes.end());
      }
      r = Retrying(ask, true, [&] {
        if (const IoResult s = file.Seek(piece.offset); s != io::Ok) return s;
        return file.Write(joined.data(), joined.size());
      });
    }
    if (r != io::Ok) return r;
    i = next;
  }
  return io::Ok;
}

// The change written and synced; after a failed sync the user's retry writes it all
// again, because the kernel may have dropped the pages whose write-back failed.
IoResult WriteAndSyncAll(File& file, const CatalogChange& change, const RetryAsk& ask) {
  for (;;) {
    if (const IoResult r = WriteAll(file, change, ask); r != io::Ok) return r;
    const IoResult r = file.Sync();
    if (r == io::Ok) return io::Ok;
    if (!ask || !ask(r, true)) return r;
  }
}

// Saves what the regions hold now and puts the journal on disk, with the writes of the
// change from written, before the catalog is touched. A journal that fails to be written
// is invalidated: whatever of it reached the disk only holds the bytes the catalog still
// has.
IoResult JournalRegions(File& catalog, RollbackJournal& journal, const RetryAsk& ask,
                        const std::vector<JournalRegion>& regions, const JournalProducer& written) {
  IoResult r = Retrying(ask, false, [&] { return journal.Capture(catalog, regions); });
  if (r != io::Ok) return r;
  if ((r = Retrying(ask, true, [&] { return journal.Write(written); })) != io::Ok) {
    journal.Invalidate();
    return r;
  }
  return io::Ok;
}

// The writes of change with bytes, in order, handed to the journal where they lie.
JournalProducer WritesOf(const CatalogChange& change) {
  return [&change](JournalWriter& to_journal) -> IoResult {
    for (const CatalogChange::Piece& piece : change.Pieces()) {
      if (piece.bytes.empty()) continue;
      if (const IoResult r =
              to_journal.Written(piece.offset, piece.bytes.data(), piece.bytes.size());
          r != io::Ok) {
        return r;
      }
    }
    return io::Ok;
  };
}

JournalProducer WritesOf(const std::vector<JournalImage::Saved>& written) {
  return [&written](JournalWriter& to_journal) -> IoResult {
    for (const JournalImage::Saved& w : written) {
      if (const IoResult r = to_journal.Written(w.offset, w.bytes.data(), w.bytes.size());
          r != io::Ok) {
        return r;
      }
    }
    return io::Ok;
  };
}

}  // namespace

void CatalogChange::Write(std::uint64_t offset, const void* data, std::size_t size) {
  if (size == 0) return;
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  // Bytes that continue the last piece join it, up to a block: a batch of appended
  // records is a few pieces, not one each.
  if (!pieces_.empty()) {
    Piece& last = pieces_.back();
    if (!last.cut && !last.bytes.empty() && last.offset + last.bytes.size() == offset &&
        last.bytes.size() + size <= kJoinedWrite) {
      // A piece that is joined once is most likely a batch: it gets its block at once.
      if (last.bytes.capacity() < kJoinedWrite) last.bytes.reserve(kJoinedWrite);
      last.bytes.insert(last.bytes.end(), bytes, bytes + size);
      return;
    }
  }
  Piece piece{offset, std::move(spare_), 0, false};
  spare_ = {};
  piece.bytes.assign(bytes, bytes + size);
  pieces_.push_back(std::move(piece));
}

void CatalogChange::Clear() {
  if (!pieces_.empty()) {
    spare_ = std::move(pieces_.front().bytes);
    spare_.clear();
  }
  pieces_.clear();
}

void CatalogChange::WriteZeros(std::uint64_t offset, std::size_t size) {
  if (size == 0) return;
  pieces_.push_back(Piece{offset, {}, size, false});
}

void CatalogChange::CutAt(std::uint64_t size) {
  pieces_.push_back(Piece{size, {}, 0, true});
}

void CatalogChange::Append(const CatalogChange& other) {
  pieces_.insert(pieces_.end(), other.pieces_.begin(), other.pieces_.end());
}

std::vector<JournalRegion> CatalogChange::Regions(std::uint64_t old_size) const {
  std::vector<JournalRegion> regions;
  regions.reserve(pieces_.size() + 1);
  for (const Piece& piece : pieces_) {
    if (!piece.cut) {
      regions.push_back(JournalRegion{piece.offset, piece.Length()});
    } else if (piece.offset < old_size) {
      regions.push_back(JournalRegion{piece.offset, old_size - piece.offset});
    }
  }
  return NormalizeRegions(std::move(regions), old_size);
}

IoResult WriteChangeAndSync(File& file, const CatalogChange& change, const RetryAsk& ask) {
  return WriteAndSyncAll(file, change, ask);
}

IoResult FinishRollBack(File& catalog, RollbackJournal& journal, const RetryAsk& ask) {
  if (!journal.NeedsRollBack()) return io::Ok;
  return Retrying(ask, true, [&] { return journal.RollBack(catalog); });
}

IoResult ApplyChange(File& catalog, RollbackJournal& journal, const CatalogChange& change,
                     const RetryAsk& ask) {
  if (const IoResult r = FinishRollBack(catalog, journal, ask); r != io::Ok) return r;
  if (change.Empty()) return io::Ok;
  std::uint64_t old_size = 0;
  IoResult r = Retrying(ask, false, [&] { return catalog.Size(old_size); });
  if (r != io::Ok) return r;
  const std::vector<JournalRegion> regions = change.Regions(old_size);
  // What the change writes goes to the journal too: a torn catalog holds only those bytes
  // where it differs from the old one.
  if ((r = JournalRegions(catalog, journal, ask, regions, WritesOf(change))) != io::Ok) return r;
  r = WriteAndSyncAll(catalog, change, ask);
  if (r == io::Ok) r = Retrying(ask, true, [&] { return journal.Invalidate(catalog); });
  if (r != io::Ok) {
    // Best effort now; a journal left valid puts the catalog back later.
    journal.RollBack(catalog);
    return r;
  }
  return io::Ok;
}

constexpr std::size_t kStreamBlock = 64 * 1024;

StreamedChange::StreamedChange(File& catalog, RollbackJournal& journal, RetryAsk ask)
    : catalog_(catalog), journal_(journal), ask_(std::move(ask)) {}

StreamedChange::~StreamedChange() = default;

IoResult StreamedChange::Begin(const std::vector<JournalRegion>& regions,
                               const std::vector<JournalImage::Saved>& written) {
  queued_.clear();
  appended_ = {};
  appended_in_one_run_ = true;
  if (const IoResult r = FinishRollBack(catalog_, journal_, ask_); r != io::Ok) return r;
  IoResult r = Retrying(ask_, false, [&] { return catalog_.Size(old_size_); });
  if (r != io::Ok) return r;
  regions_ = NormalizeRegions(regions, old_size_);
  if ((r = JournalRegions(catalog_, journal_, ask_, regions_, WritesOf(written))) != io::Ok)
    return r;
  return io::Ok;
}

IoResult StreamedChange::Begin(const JournalProducer& produce) {
  queued_.clear();
  appended_ = {};
  appended_in_one_run_ = true;
  if (const IoResult r = FinishRollBack(catalog_, journal_, ask_); r != io::Ok) return r;
  IoResult r = Retrying(ask_, false, [&] { return catalog_.Size(old_size_); });
  if (r != io::Ok) return r;
  if ((r = Retrying(ask_, true, [&] { return journal_.CaptureAndWrite(catalog_, produce); })) !=
      io::Ok) {
    journal_.Invalidate();
    return r;
  }
  regions_ = journal_.Regions();
  return io::Ok;
}

bool StreamedChange::Journalled(std::uint64_t offset, std::uint64_t length) const {
  if (offset >= old_size_) return true;
  const std::uint64_t end = std::min(offset + length, old_size_);
  // The first region that ends after offset must hold all of [offset, end).
  const auto it = std::upper_bound(
      regions_.begin(), regions_.end(), offset,
      [](std::uint64_t at, const JournalRegion& r) { return at < r.offset + r.length; });
  return it != regions_.end() && it->offset <= offset && end <= it->offset + it->length;
}

IoResult StreamedChange::Flush() {
  return Flush(queued_.size());
}

IoResult StreamedChange::Flush(std::size_t size) {
  if (size == 0) return io::Ok;
  const IoResult r = Retrying(ask_, true, [&] {
    if (const IoResult s = catalog_.Seek(queued_at_); s != io::Ok) return s;
    return catalog_.Write(queued_.data(), size);
  });
  const std::uint64_t end = queued_at_ + size;
  if (r == io::Ok && end > old_size_) {
    const std::uint64_t from = std::max(queued_at_, old_size_);
    if (from == old_size_ + appended_.length) {
      appended_.crc = static_cast<std::uint32_t>(crc32(
          appended_.crc, queued_.data() + (from - queued_at_), static_cast<uInt>(end - from)));
      appended_.length += end - from;
    } else {
      appended_in_one_run_ = false;
    }
  }
  queued_.erase(queued_.begin(), queued_.begin() + static_cast<std::ptrdiff_t>(size));
  queued_at_ = end;
  return r;
}

IoResult StreamedChange::Put(const CatalogChange& change) {
  for (const CatalogChange::Piece& piece : change.Pieces()) {
    if (piece.cut || !Journalled(piece.offset, piece.Length())) return io::OtherError;
    const bool continues = !queued_.empty() && piece.offset == queued_at_ + queued_.size();
    if (!continues) {
      if (const IoResult r = Flush(); r != io::Ok) return r;
      queued_at_ = piece.offset;
    }
    if (piece.bytes.empty()) {
      queued_.insert(queued_.end(), piece.zeros, 0);
    } else {
      queued_.insert(queued_.end(), piece.bytes.begin(), piece.bytes.end());
    }
    // Joined writes end where the file's 64 KB blocks do: a write that a crash loses or
    // tears then leaves whole sectors as they were, as the journal's checked pieces of
    // appends need.
    for (;;) {
      const std::uint64_t boundary = (queued_at_ / kStreamBlock + 1) * kStreamBlock;
      if (queued_at_ + queued_.size() < boundary) break;
      if (const IoResult r = Flush(static_cast<std::size_t>(boundary - queued_at_)); r != io::Ok) {
        return r;
      }
    }
  }
  return io::Ok;
}

IoResult StreamedChange::Commit(bool& rewrite) {
  rewrite = false;
  IoResult r = Flush();
  if (r == io::Ok) {
    r = catalog_.Sync();
    if (r != io::Ok && ask_ && ask_(r, true)) {
      rewrite = true;
      return r;
    }
  }
  if (r == io::Ok) {
    r = Retrying(ask_, true, [&] {
      return journal_.Invalidate(catalog_, appended_in_one_run_ ? &appended_ : nullptr);
    });
  }
  return r;
}

IoResult StreamedChange::RollBack() {
  queued_.clear();
  return journal_.RollBack(catalog_);
}

}  // namespace qlz

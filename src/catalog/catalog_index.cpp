#include "catalog/catalog_index.h"

#include <algorithm>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "catalog/catalog_format.h"
#include "catalog/disk_retry.h"
#include "catalog/record_reader.h"
#include "catalog/restored_file.h"
#include "catalog/store_transaction.h"
#include "entries/entry_record.h"
#include "entries/issue_number.h"

namespace qlz {
namespace {

// Loading keeps this much memory back before taking in another entry.
constexpr std::size_t kLoadReserve = 3072;

std::string CatalogFileName(const CatalogPath& path) {
  return path.Dir.Str() + path.Name.Str() + path.Ext.Str();
}

// The loader's result for a fault of the record reader: the stream cut short or
// unreadable is a read error, anything else damage.
StoreResult LoadResultOf(const RecordFault& fault) {
  switch (fault.kind) {
    case RecordDamage::ReadFailed:
    case RecordDamage::HeaderPastEnd:
    case RecordDamage::PayloadPastEnd:
      return StoreReadError;
    default:
      return StoreDamaged;
  }
}

// Reads the record at the reader's position into slot (its FilePosition set, the rest
// zero) and, for an entry, its summary; a free record is skipped unread.
StoreResult ReadNextRecord(CatalogSession& s, RecordReader& reader, IndexSlot& slot) {
  slot = IndexSlot{};
  RecordInfo record;
  const bool header_ok = reader.NextHeader(record);
  slot.FilePosition = static_cast<std::uint32_t>(record.offset);
  if (!header_ok) return LoadResultOf(reader.Fault());
  slot.Kind = record.header.RecordKind;
  slot.RecordLength = static_cast<std::uint16_t>(record.Length());
  if (record.header.RecordKind == kEntryRecordKind) {
    if (s.largest_free_block && s.largest_free_block() <= kLoadReserve) return StoreNoMemory;
    // The whole payload must decode, though only its first items are kept here: both in
    // one walk over its length bytes.
    std::size_t readable = 0;
    if (!reader.TakeBody(record, readable)) return LoadResultOf(reader.Fault());
    const std::size_t length = record.header.PayloadLength;
    EntrySummary* summary = s.summaries->Allocate();
    if (summary == nullptr) {
      // A damaged entry is reported as such, memory or not.
      if (const RecordDamage d = CheckEntryEncoding(record.payload, length);
          d != RecordDamage::None) {
        reader.SetFault(d, record);
        return LoadResultOf(reader.Fault());
      }
      return StoreNoMemory;
    }
    slot.Summary = summary;
    if (const RecordDamage d = ReadCheckedSummary(record.payload, length, readable, *summary);
        d != RecordDamage::None) {
      reader.SetFault(d, record);
      return LoadResultOf(reader.Fault());
    }
    return StoreOk;
  }
  // A free record running past the end must never be joined with and zero-filled
  // beyond the end of the file.
  if (!reader.ReadBody(record)) return LoadResultOf(reader.Fault());
  return StoreOk;
}

// Takes in the free record just read into slot RecordCount + 1: joined with a free
// predecessor while the two stay within 32768 bytes, else kept as a slot of its own. The
// joined record's slot goes to joined, to be rewritten once the whole file is read.
void AcceptFreeRecord(CatalogSession& s, std::uint16_t& coalesced, std::vector<int>& joined) {
  CatalogIndex& index = s.index;
  IndexSlot& added = index.Slots[index.RecordCount + 1];
  if (index.RecordCount > 0) {
    IndexSlot& last = index.Slots[index.RecordCount];
    if (last.Kind == kFreeRecordKind &&
        static_cast<std::uint32_t>(last.RecordLength) + added.RecordLength <= kMaxFreeRecord) {
      last.RecordLength = static_cast<std::uint16_t>(last.RecordLength + added.RecordLength);
      added = IndexSlot{};
      ++coalesced;
      if (joined.empty() || joined.back() != index.RecordCount) joined.push_back(index.RecordCount);
      return;
    }
  }
  ++index.RecordCount;
}

// The folder of a real file name, where its journal goes.
std::string FolderOf(const std::string& real) {
  return real.substr(0, real.find_last_of('/') + 1);
}

// The real file a catalog's name leads to, opened and locked.
struct LockedOpen {
  std::unique_ptr<File> file;
  std::string real;           // the name it was opened under, links resolved
  FileStatus status;          // its status once locked
  IoResult refused = io::Ok;  // the open's result when the open itself failed
  StoreResult result = StoreReadError;
};

// Opens the real file the catalog's name leads to in mode and takes lock; then checks
// that the name still leads to the locked file (another program may have put a new file
// in its place between the open and the lock) and opens again if not.
LockedOpen OpenLocked(CatalogSession& s, const std::string& name, OpenMode mode, LockMode lock) {
  LockedOpen o;
  constexpr int kOpenAttempts = 5;
  for (int attempt = 1;; ++attempt) {
    o.result = StoreReadError;
    if (s.files.RealPath(name, o.real) != io::Ok) return o;
    FileStatus before;
    if (s.files.Status(o.real, true, before) != io::Ok) return o;
    if (before.type != FileType::Regular) {
      o.result = StoreNotAFile;
      return o;
    }
    o.file = s.files.Open(o.real, mode, o.refused);
    if (!o.file) return o;
    if (const IoResult r = o.file->Lock(lock); r != io::Ok) {
      o.file.reset();
      if (r == io::LockViolation) o.result = StoreInUse;
      return o;
    }
    FileIdentity locked;
    if (o.file->Identity(locked) != io::Ok) {
      o.file.reset();
      return o;
    }
    // The real name (where the journal goes) and the name asked for both still lead to
    // the locked file; a name without links is its own real name, and one look does.
    FileStatus named;
    if (s.files.Status(o.real, true, o.status) == io::Ok && o.status.type == FileType::Regular &&
        o.status.identity == locked &&
        (name == o.real ||
         (s.files.Status(name, true, named) == io::Ok && named.identity == locked))) {
      o.result = StoreOk;
      return o;
    }
    o.file.reset();
    if (attempt == kOpenAttempts) return o;
  }
}

// A write-protected catalog's file, opened for reading: it takes the shared lock and is
// put in s.file as its journal would restore it, read into memory when a journal beside
// it holds a change to undo (the files are not touched; a journal that does not belong
// is left as it is, as every reader leaves it). On failure file stays the caller's.
StoreResult UseReadOnly(CatalogSession& s, std::unique_ptr<File>&& file, const std::string& real,
                        const FileStatus& status, const RetryAsk& ask,
                        JournalFinding* seen = nullptr) {
  if (const IoResult r = file->Lock(LockMode::Shared); r != io::Ok) {
    return r == io::LockViolation ? StoreInUse : StoreReadError;
  }
  const auto read_catalog = [&](std::vector<std::uint8_t>& out) -> IoResult {
    std::uint64_t size = 0;
    if (const IoResult r = file->Size(size); r != io::Ok) return r;
    if (size > kMaxCatalogFileSize) return IoResult{io::OtherError};
    out.assign(static_cast<std::size_t>(size), 0);
    if (const IoResult r = file->Seek(0); r != io::Ok) return r;
    return out.empty() ? io::Ok : file->Read(out.data(), out.size());
  };
  for (;;) {
    std::vector<std::uint8_t> restored;
    const JournalFinding finding = InspectJournal(s.files, real, status, read_catalog, restored);
    if (finding.state == JournalState::Unreadable) {
      if (ask(finding.result, false)) continue;
      return StoreReadError;
    }
    if (finding.state == JournalState::Hot) {
      file = RestoredCatalogFile(std::move(file), std::move(restored));
    }
    if (seen != nullptr) *seen = finding;
    s.file = std::move(file);
    return StoreOk;
  }
}

// Opens the real file the catalog's name leads to, for reading and writing, under its
// exclusive lock, verified to be the file the name leads to; a journal left by an
// operation that did not finish then puts the file back as before it, or is set aside
// when it does not belong to the file. When writing the file, or making names in its
// folder (where the journal goes), is refused, the catalog is opened write-protected.
StoreResult OpenCatalogFile(CatalogSession& s, StoreEvents& events) {
  const std::string name = CatalogFileName(s.path);
  s.blocked_journal.clear();
  s.write_protection = WriteProtection::None;
  const RetryAsk ask = StoreRetryAsk(events, name);
  LockedOpen o = OpenLocked(s, name, OpenMode::ReadWrite, LockMode::Exclusive);
  if (o.file) {
    s.write_protection = WriteProtectionOf(s.files.WriteAccess(FolderOf(o.real)));
  } else if (o.result == StoreReadError) {
    s.write_protection = WriteProtectionOf(o.refused);
  }
  if (s.write_protection != WriteProtection::None) {
    o.file.reset();
    o = OpenLocked(s, name, OpenMode::Read, LockMode::Shared);
    if (!o.file) return o.result;
    s.journal = std::make_unique<RollbackJournal>(s.files, o.real);
    JournalFinding finding;
    const StoreResult r = UseReadOnly(s, std::move(o.file), o.real, o.status, ask, &finding);
    // A journal that does not belong cannot be set aside here: the user hears of it now.
    if (r == StoreOk && finding.state == JournalState::Refused) {
      events.JournalLeftInPlace(name, finding.path, JournalFaultText(finding.fault),
                                s.write_protection == WriteProtection::ReadOnlyMedia);
    }
    return r;
  }
  if (!o.file) return o.result;
  s.file = std::move(o.file);
  s.journal = std::make_unique<RollbackJournal>(s.files, o.real);
  for (;;) {
    JournalRecovery recovery;
    const IoResult r = s.journal->Recover(*s.file, recovery, &o.status);
    if (!recovery.set_aside_as.empty()) {
      events.JournalSetAside(name, recovery.finding.path, recovery.set_aside_as,
                             JournalFaultText(recovery.finding.fault));
    }
    if (r == io::Ok) return StoreOk;
    if (!recovery.blocked.empty()) {
      if (r != io::AccessDenied && ask(r, false)) continue;
      s.blocked_journal = recovery.blocked;
      s.journal.reset();
      s.file.reset();
      return StoreJournalBlocked;
    }
    if (!ask(r, true)) return StoreWriteError;
  }
}

// The write-protected catalog opened for writing after all; see RemoveWriteProtection.
IoResult ReopenForWriting(CatalogSession& s, const RetryAsk& ask) {
  const std::string name = CatalogFileName(s.path);
  // One more reader first (the shared lock goes with the other readers), so that the
  // catalog is never left unlocked while the reading file gives its lock up; taking the
  // exclusive lock then needs it to be the only one.
  LockedOpen o = OpenLocked(s, name, OpenMode::ReadWrite, LockMode::Shared);
  if (!o.file) return o.refused != io::Ok ? o.refused : io::OtherError;
  IoResult r = s.files.WriteAccess(FolderOf(o.real));
  if (r != io::Ok) return r;
  // The index describes the file read so far: the name must still lead to it.
  FileIdentity was;
  if ((r = s.file->Identity(was)) != io::Ok) return r;
  if (was != o.status.identity) return io::FileNotFound;
  s.file->Close();
  s.file.reset();
  const auto stay_protected = [&](IoResult why) {
    // Should even the shared lock be lost (a writer took the file in between), the index
    // is still read from the file; it is never left without one.
    if (UseReadOnly(s, std::move(o.file), o.real, o.status, ask) != StoreOk) {
      s.file = std::move(o.file);
    }
    return why;
  };
  // Another program reads it: it stays write-protected, read as before.
  if ((r = o.file->Lock(LockMode::Exclusive)) != io::Ok) return stay_protected(r);
  // A journal applied in memory so far is applied to the file now: the file then holds
  // what the index was built from.
  s.journal = std::make_unique<RollbackJournal>(s.files, o.real);
  for (;;) {
    JournalRecovery recovery;
    r = s.journal->Recover(*o.file, recovery, &o.status);
    if (r == io::Ok) break;
    if (!recovery.blocked.empty() || !ask(r, true)) {
      return stay_protected(r == io::Ok ? io::OtherError : r);
    }
  }
  s.file = std::move(o.file);
  s.write_protection = WriteProtection::None;
  return io::Ok;
}

// Closes the file (which gives its lock up) after putting back what a failed change could
// not, and removes the journal.
void CloseCatalogFile(CatalogSession& s, StoreEvents& events) {
  AbandonChange(s);
  if (s.file && s.journal) {
    FinishRollBack(*s.file, *s.journal, StoreRetryAsk(s, events));
    // Remove tries twice; a journal that stays is empty, and the next opening removes it.
    if (const IoResult r = s.journal->Remove(); r != io::Ok && !s.journal->NeedsRollBack()) {
      events.LeftoverKept(s.journal->Path(), r);
    }
  }
  s.journal.reset();
  if (s.file) {
    s.file->Close();
    s.file.reset();
  }
}

}  // namespace

WriteProtection WriteProtectionOf(IoResult refusal) {
  switch (refusal) {
    case io::AccessDenied:
      return WriteProtection::NoPermission;
    case io::WriteProtected:
      return WriteProtection::ReadOnlyMedia;
    default:
      return WriteProtection::None;
  }
}

bool RemoveWriteProtection(CatalogSession& s, const RetryAsk& ask) {
  if (s.write_protection == WriteProtection::None) return true;
  for (;;) {
    if (!ask(io::WriteProtected, true)) return false;
    if (!s.file) return false;
    const IoResult r = ReopenForWriting(s, ask);
    if (r == io::Ok) return true;
    // Anything but the protection itself (another program reading the catalog, a file
    // replaced meanwhile) fails the change as a write error.
    if (WriteProtectionOf(r) == WriteProtection::None) return false;
  }
}

bool ReadSummaryFields(const std::uint8_t* payload, std::size_t length, EntrySummary& summary) {
  ByteCursor cursor = ByteCursor::ForReading(payload, length);
  std::uint8_t category[2] = {};
  ShortString issue(60);
  UnpackBytes(cursor, category, 2);
  UnpackText(cursor, summary.Title);
  UnpackText(cursor, issue);
  UnpackText(cursor, summary.Keywords);
  if (cursor.failed) return false;
  summary.Category = static_cast<std::uint16_t>(category[0] | (category[1] << 8));
  // A stored issue number gives its number directly.
  summary.IssueNo =
      issue.Length() == 2 && issue[1] == IssueNumberCode ? issue[2] : IssueNumber(issue.View());
  return true;
}

RecordDamage ReadCheckedSummary(const std::uint8_t* payload, std::size_t length,
                                std::size_t readable, EntrySummary& summary) {
  // Where the title, the issue and the keywords are stored (their length bytes), found on
  // the way through every field.
  std::size_t stored[3] = {};
  std::size_t at = 2;
  for (int field = 0; field < kFieldCount; ++field) {
    if (at >= length) return RecordDamage::EncodingCut;
    const std::size_t n = payload[at];
    if (n > kFieldCapacity) return RecordDamage::TextTooLong;
    if (field < 3) stored[field] = at;
    at += 1u + n;
  }
  if (at >= length) return RecordDamage::EncodingCut;  // the flags byte
  summary.Category = static_cast<std::uint16_t>(payload[0] | (payload[1] << 8));
  summary.Title.AssignStored(payload + stored[0], readable - stored[0]);
  summary.Keywords.AssignStored(payload + stored[2], readable - stored[2]);
  const std::uint8_t* issue = payload + stored[1];
  summary.IssueNo =
      issue[0] == 2 && issue[1] == IssueNumberCode
          ? issue[2]
          : IssueNumber(std::string_view(reinterpret_cast<const char*>(issue + 1), issue[0]));
  return RecordDamage::None;
}

SummaryPool::~SummaryPool() {
  // Every summary has been released by now (the session empties its index first).
  while (blocks_ != nullptr) {
    Block* next = blocks_->next;
    blocks_->~Block();
    release_(blocks_);
    blocks_ = next;
  }
}

EntrySummary* SummaryPool::Allocate() {
  Cell* cell = free_;
  if (cell != nullptr) {
    free_ = cell->next_free;
  } else {
    if (used_in_block_ == kPerBlock) {
      void* memory = source_(sizeof(Block));
      if (memory == nullptr) return nullptr;
      blocks_ = new (memory) Block{blocks_, {}};
      used_in_block_ = 0;
    }
    cell = &blocks_->cells[used_in_block_++];
  }
  return new (&cell->summary) EntrySummary;
}

void SummaryPool::Release(EntrySummary* summary) {
  summary->~EntrySummary();
  Cell* cell = reinterpret_cast<Cell*>(summary);
  cell->next_free = free_;
  free_ = cell;
}

CatalogSession::~CatalogSession() {
  ClearIndex(*this, true);
}

StoreResult LoadCatalog(CatalogSession& s, StoreEvents& events) {
  ClearCatalog(s, events);
  if (const StoreResult r = OpenCatalogFile(s, events); r != StoreOk) {
    ClearCatalog(s, events);
    return r;
  }
  s.CatalogOpen = true;

  // The header and the count in one read: a header that cannot be read fails the load
  // (a comment saved later would replace the one on disk).
  std::uint8_t head[kCatalogFirstRecord];
  std::uint64_t file_size = 0;
  if (s.file->Size(file_size) != io::Ok || s.file->Seek(0) != io::Ok ||
      ReadWithRetry(events, *s.file, head, sizeof head) != io::Ok) {
    ClearCatalog(s, events);
    return StoreReadError;
  }
  // The comment as the file holds it now (a journal may just have put back another).
  if (std::string_view comment; ParseCatalogHeader(
          std::string_view(reinterpret_cast<const char*>(head), kCatalogHeaderSize), comment)) {
    s.path.Comment = comment;
  }
  const auto stored =
      static_cast<std::uint16_t>(head[kCatalogCountOffset] | (head[kCatalogCountOffset + 1] << 8));
  std::uint16_t coalesced = 0;
  std::vector<int> joined;
  s.index.RecordCount = 0;

  std::string caption = "Loading \"";
  caption += s.path.Name.View();
  caption += s.path.Ext.View();
  caption += "\"...";
  events.StartProgress(stored, "file load", caption);
  // The keywords are counted once every record is read (one tight pass over the summaries
  // runs faster than counting each list between reads) and linked into the dictionary
  // once, at the end; a load that fails leaves none of them.
  KeywordBuild keywords(s.keywords);
  // Every way out after this point ends the count first.
  const auto finish = [&](StoreResult r) {
    events.EndProgress();
    if (r == StoreOk) {
      keywords.Finish();
    } else {
      keywords.Abandon();
      ClearCatalog(s, events);
    }
    return r;
  };

  RetryingFileSource source(*s.file, events);
  // Reads every record into the index, joining free neighbours unless told not to.
  const auto read_records = [&](bool join) -> StoreResult {
    RecordReader reader(source, kCatalogFirstRecord, file_size);
    if (!reader.HasBuffer()) return StoreNoMemory;
    for (int i = 1; i <= stored; ++i) {
      // A file of this system never holds more records than the index has slots.
      if (s.index.RecordCount >= kMaxRecords) return StoreDamaged;
      IndexSlot& slot = s.index.Slots[s.index.RecordCount + 1];
      if (const StoreResult r = ReadNextRecord(s, reader, slot); r != StoreOk) return r;
      if (events.StepProgress(i)) return StoreCancelled;
      if (slot.Kind == kEntryRecordKind) {
        ++s.index.RecordCount;
        slot.Summary->Slot = s.index.RecordCount;
        ++s.index.EntryCount;
      } else if (join) {
        AcceptFreeRecord(s, coalesced, joined);
      } else {
        ++s.index.RecordCount;
      }
    }
    if (s.index.RecordCount + coalesced != stored) return StoreDamaged;
    for (int i = 1; i <= s.index.RecordCount; ++i) {
      const EntrySummary* summary = s.index.Slots[i].Summary;
      if (summary != nullptr &&
          !keywords.AddStoredList(summary->Keywords.Stored(), summary->Keywords.StoredSize())) {
        return StoreNoMemory;
      }
    }
    return StoreOk;
  };
  // A write-protected catalog is indexed as it stands, its free neighbours apart: the
  // index then matches the file if a change writes it after all.
  const bool join = s.write_protection == WriteProtection::None;
  if (const StoreResult r = read_records(join); r != StoreOk) return finish(r);
  if (!joined.empty()) {
    // All joins and the lowered count as one change, durable before the load succeeds.
    CatalogChange change;
    for (const int slot : joined) PutFreeRecord(change, s.index.Slots[slot]);
    PutRecordCount(change, s.index.RecordCount);
    if (ApplyChange(*s.file, *s.journal, change, StoreRetryAsk(s, events)) != io::Ok) {
      // The file could not be put back: it is not loaded in a state between.
      if (s.journal->NeedsRollBack()) return finish(StoreWriteError);
      // The file stands as it was: the joins are only housekeeping, so it is loaded as
      // it is, and a later load joins them.
      keywords.Abandon();
      FreeKeywordDictionary(s.keywords);
      ClearIndex(s, true);
      coalesced = 0;
      joined.clear();
      if (const StoreResult r = read_records(false); r != StoreOk) return finish(r);
    }
  }
  s.HeaderDirty = false;
  return finish(StoreOk);
}

StoreResult CreateCatalog(CatalogSession& s, StoreEvents& events) {
  ClearCatalog(s, events);
  const std::string name = CatalogFileName(s.path);
  const RetryAsk ask = StoreRetryAsk(events, name);
  const CatalogHeader header = BuildCatalogHeader(ProgramLine, s.path.Comment.View());
  CatalogChange contents;
  contents.Write(0, header.data(), header.size());
  PutRecordCount(contents, 0);
  // The catalog is written whole under a name of its own and then linked to its name, so
  // that no crash can leave a part of it there: the name holds the whole file or nothing.
  // The link never replaces a file that appeared since the name was checked.
  const std::string building = name + "-new";
  IoResult r = io::Ok;
  // Made exclusively: a file of that name left by a create that never finished is taken
  // over, unless a program creating the same catalog now holds its lock.
  std::unique_ptr<File> file = s.files.Create(building, CreateMode::Exclusive, r);
  const bool left_over = !file && r == io::FileExists;
  if (left_over) {
    // Only a regular file of that name is taken over; a link or a device is left alone.
    FileStatus status;
    if (s.files.Status(building, false, status) != io::Ok || status.type != FileType::Regular) {
      return StoreWriteError;
    }
    file = s.files.Open(building, OpenMode::ReadWrite, r);
  }
  if (!file) return StoreWriteError;
  bool linked = false;
  const auto fail = [&] {
    file->Close();
    s.files.Remove(building);
    if (linked) s.files.Remove(name);
    s.files.SyncDirectory(s.path.Dir.Str());
    return StoreWriteError;
  };
  if (file->Lock(LockMode::Exclusive) != io::Ok) {
    // Another program is creating the same catalog: its file stays.
    if (left_over) return StoreWriteError;
    return fail();
  }
  if (left_over && file->Truncate(0) != io::Ok) return fail();
  if (WriteChangeAndSync(*file, contents, ask) != io::Ok) return fail();
  r = s.files.Link(building, name);
  if (r == io::AccessDenied) {
    // A file system without links: the file is made under its own name, exclusively.
    file->Close();
    s.files.Remove(building);
    file = s.files.Create(name, CreateMode::Exclusive, r);
    if (!file) return StoreWriteError;
    linked = true;
    if (file->Lock(LockMode::Exclusive) != io::Ok ||
        WriteChangeAndSync(*file, contents, ask) != io::Ok) {
      return fail();
    }
  } else if (r != io::Ok) {
    return fail();
  } else {
    linked = true;
    s.files.Remove(building);
  }
  for (;;) {
    r = s.files.SyncDirectory(s.path.Dir.Str());
    if (r == io::Ok) break;
    if (!ask(r, true)) return fail();
  }
  // The file stays open through the descriptor that holds its lock.
  s.file = std::move(file);
  std::string real;
  if (s.files.RealPath(name, real) != io::Ok) real = name;
  s.journal = std::make_unique<RollbackJournal>(s.files, real);
  s.CatalogOpen = true;
  s.HeaderDirty = false;
  return StoreOk;
}

StoreResult WriteCatalogHeader(CatalogSession& s, StoreEvents& events) {
  if (!s.file) return StoreWriteError;
  BeginChange(s);
  s.HeaderDirty = true;
  const CatalogHeader header = BuildCatalogHeader(ProgramLine, s.path.Comment.View());
  PendingWrites(s).Write(0, header.data(), header.size());
  return EndChange(s, StoreRetryAsk(s, events));
}

StoreResult CommitCatalog(CatalogSession& s, StoreEvents& events) {
  if (!s.file) return StoreWriteError;
  BeginChange(s);
  return EndChange(s, StoreRetryAsk(s, events));
}

void ClearCatalog(CatalogSession& s, StoreEvents& events) {
  // A change still open (the program ending in the middle of it) is rolled back instead.
  if (s.CatalogOpen && s.HeaderDirty && !InChange(s)) CommitCatalog(s, events);
  CloseCatalogFile(s, events);
  const int n = s.index.RecordCount;
  if (n > 50) {
    events.OpenBusy("Clearing previous file from memory.");
  }
  FreeKeywordDictionary(s.keywords);
  ClearIndex(s, true);
  s.CatalogOpen = false;
  s.HeaderDirty = false;
  s.write_protection = WriteProtection::None;
  if (n > 50) events.CloseBusy();
}

void CloseCatalogAtExit(CatalogSession& s, StoreEvents& events) {
  if (!s.CatalogOpen) return;
  // A change still open (a signal in the middle of it) is rolled back instead.
  if (s.HeaderDirty && !InChange(s)) CommitCatalog(s, events);
  CloseCatalogFile(s, events);
  s.CatalogOpen = false;
}

void ClearIndex(CatalogSession& s, bool release) {
  CatalogIndex& index = s.index;
  if (release) {
    s.summaries->ReleasingAll();
    // Every summary still held, above RecordCount too: a load that failed part-way may
    // leave one in the slot it was reading.
    for (int i = kMaxRecords; i >= 1; --i) {
      if (index.Slots[i].Summary != nullptr) s.summaries->Release(index.Slots[i].Summary);
    }
  }
  std::fill(std::begin(index.Slots), std::end(index.Slots), IndexSlot{});
  index.RecordCount = 0;
  index.EntryCount = 0;
  index.FreeSlots.clear();
  index.FreeSlotsKnown = false;
}

int SlotOfSummary(const CatalogIndex& index, const EntrySummary* summary) {
  if (summary == nullptr) return 0;
  if (summary->Slot >= 1 && summary->Slot <= index.RecordCount &&
      index.Slots[summary->Slot].Summary == summary) {
    return summary->Slot;
  }
  for (int i = 1; i <= index.RecordCount; ++i) {
    if (index.Slots[i].Summary == summary) return i;
  }
  return 0;
}

}  // namespace qlz

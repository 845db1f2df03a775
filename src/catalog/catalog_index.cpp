#include "catalog/catalog_index.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "catalog/catalog_format.h"
#include "catalog/disk_retry.h"
#include "catalog/record_reader.h"
#include "catalog/store_transaction.h"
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
// zero) and, for an entry, its summary and keywords; a free record is skipped unread.
StoreResult ReadNextRecord(CatalogSession& s, RecordReader& reader, IndexSlot& slot,
                           KeywordBuild& keywords) {
  slot = IndexSlot{};
  RecordInfo record;
  const bool header_ok = reader.NextHeader(record);
  slot.FilePosition = static_cast<std::uint32_t>(record.offset);
  if (!header_ok) return LoadResultOf(reader.Fault());
  slot.Kind = record.header.RecordKind;
  slot.RecordLength = static_cast<std::uint16_t>(record.Length());
  if (record.header.RecordKind == kEntryRecordKind) {
    if (s.largest_free_block && s.largest_free_block() <= kLoadReserve) return StoreNoMemory;
    // The whole payload must decode, though only its first items are kept here.
    if (!reader.ReadBody(record)) return LoadResultOf(reader.Fault());
    EntrySummary* summary = s.summaries->Allocate();
    if (summary == nullptr) return StoreNoMemory;
    slot.Summary = summary;
    if (!ReadSummaryFields(record.payload, record.header.PayloadLength, *summary)) {
      return StoreDamaged;
    }
    if (!keywords.AddList(summary->Keywords.View())) return StoreNoMemory;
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

// Opens the real file the catalog's name leads to, for reading and writing, and takes its
// lock; then checks that the name still leads to the locked file (another program may
// have put a new file in its place between the open and the lock) and opens again if
// not. A journal left by an operation that did not finish then puts the file back as
// before it, or is set aside when it does not belong to the file.
StoreResult OpenCatalogFile(CatalogSession& s, StoreEvents& events) {
  const std::string name = CatalogFileName(s.path);
  s.blocked_journal.clear();
  std::string real;
  constexpr int kOpenAttempts = 5;
  for (int attempt = 1;; ++attempt) {
    if (s.files.RealPath(name, real) != io::Ok) return StoreReadError;
    FileStatus before;
    if (s.files.Status(real, true, before) != io::Ok) return StoreReadError;
    if (before.type != FileType::Regular) return StoreNotAFile;
    IoResult opened = io::Ok;
    s.file = s.files.Open(real, OpenMode::ReadWrite, opened);
    if (!s.file) return StoreReadError;
    if (const IoResult r = s.file->Lock(LockMode::Exclusive); r != io::Ok) {
      s.file.reset();
      return r == io::LockViolation ? StoreInUse : StoreReadError;
    }
    FileIdentity locked;
    FileStatus now;
    std::string real_now;
    if (s.file->Identity(locked) != io::Ok) {
      s.file.reset();
      return StoreReadError;
    }
    if (s.files.RealPath(name, real_now) == io::Ok && real_now == real &&
        s.files.Status(real, true, now) == io::Ok && now.type == FileType::Regular &&
        now.identity == locked) {
      break;
    }
    s.file.reset();
    if (attempt == kOpenAttempts) return StoreReadError;
  }
  s.journal = std::make_unique<RollbackJournal>(s.files, real);
  const RetryAsk ask = StoreRetryAsk(events, name);
  for (;;) {
    JournalRecovery recovery;
    const IoResult r = s.journal->Recover(*s.file, recovery);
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

EntrySummary* HeapSummaryAllocator::Allocate() {
  return new (std::nothrow) EntrySummary;
}
void HeapSummaryAllocator::Release(EntrySummary* summary) {
  delete summary;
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
  // The keywords are counted as the records come and linked into the dictionary once, at
  // the end; a load that fails leaves none of them.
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
      if (const StoreResult r = ReadNextRecord(s, reader, slot, keywords); r != StoreOk) return r;
      if (events.StepProgress(i)) return StoreCancelled;
      if (slot.Kind == kEntryRecordKind) {
        ++s.index.RecordCount;
        ++s.index.EntryCount;
      } else if (join) {
        AcceptFreeRecord(s, coalesced, joined);
      } else {
        ++s.index.RecordCount;
      }
    }
    if (s.index.RecordCount + coalesced != stored) return StoreDamaged;
    return StoreOk;
  };
  if (const StoreResult r = read_records(true); r != StoreOk) return finish(r);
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
    // Every summary still held, above RecordCount too: a load that failed part-way may
    // leave one in the slot it was reading.
    for (int i = kMaxRecords; i >= 1; --i) {
      if (index.Slots[i].Summary != nullptr) s.summaries->Release(index.Slots[i].Summary);
    }
  }
  std::fill(std::begin(index.Slots), std::end(index.Slots), IndexSlot{});
  index.RecordCount = 0;
  index.EntryCount = 0;
}

int SlotOfSummary(const CatalogIndex& index, const EntrySummary* summary) {
  if (summary == nullptr) return 0;
  for (int i = 1; i <= index.RecordCount; ++i) {
    if (index.Slots[i].Summary == summary) return i;
  }
  return 0;
}

}  // namespace qlz

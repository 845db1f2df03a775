#include "catalog/catalog_index.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "catalog/catalog_merge.h"
#include "catalog/entry_storage.h"
#include "platform/program_exit.h"
#include "store_rig.h"

namespace qlz {
namespace {

using testing::CatalogBytes;
using testing::EntryBytes;
using testing::FreeRecord;
using testing::HeaderBytes;
using testing::SizedEntry;
using testing::StoreRig;

class CatalogIndexTest : public ::testing::Test {
 protected:
  CatalogSession& session() { return *rig_.session; }
  StoreResult Load() { return LoadCatalog(session(), rig_.events); }
  void ExpectNoCatalog() const { rig_.ExpectNoCatalog(); }

  StoreRig rig_;
};

TEST_F(CatalogIndexTest, CreateWritesTheEmptyCatalog) {
  session().path.Comment = "Games from the spring issues";
  ASSERT_EQ(CreateCatalog(session(), rig_.events), StoreOk);
  EXPECT_TRUE(session().CatalogOpen);
  EXPECT_FALSE(session().HeaderDirty);
  const std::string bytes = rig_.FileBytes();
  ASSERT_EQ(bytes.size(), 120u);
  EXPECT_EQ(bytes, CatalogBytes(0, "", "Games from the spring issues"));
  // The comment line, its end, the end mark, zeros, and the count 0.
  EXPECT_EQ(bytes.substr(53, 28), "Games from the spring issues");
  EXPECT_EQ(bytes.substr(81, 3), "\r\n\x1A");
  EXPECT_EQ(bytes.substr(84), std::string(36, '\0'));
  // The new catalog loads as an empty one.
  ASSERT_EQ(Load(), StoreOk);
  EXPECT_TRUE(session().CatalogOpen);
  EXPECT_EQ(rig_.RecordCount(), 0);
}

// A create that fails leaves no file behind, so that the next try does not find the
// name taken.
TEST_F(CatalogIndexTest, CreateFailuresLeaveNoCatalogAndNoFile) {
  // An existing file is never truncated, even when it appears after the name was checked.
  rig_.WriteFile("someone else's file");
  EXPECT_EQ(CreateCatalog(session(), rig_.events), StoreWriteError);
  ExpectNoCatalog();
  EXPECT_EQ(rig_.FileBytes(), "someone else's file");
  std::remove(rig_.dir.File("TEST.QLX").c_str());

  struct Case {
    FaultOp op;
    IoResult result;
  };
  const Case cases[] = {
      {FaultOp::Create, io::AccessDenied}, {FaultOp::Lock, io::LockViolation},
      {FaultOp::Write, io::DiskFull},      {FaultOp::Sync, io::WriteFault},
      {FaultOp::Link, io::FileExists},     {FaultOp::SyncDirectory, io::WriteFault},
  };
  for (const Case& c : cases) {
    rig_.files.FailNth(c.op, 1, c.result, true);
    EXPECT_EQ(CreateCatalog(session(), rig_.events), StoreWriteError) << static_cast<int>(c.op);
    rig_.files.ClearAll();
    ExpectNoCatalog();
    std::vector<std::string> names;
    rig_.posix.ListFiles(rig_.dir.Dir(), names);
    EXPECT_TRUE(names.empty()) << static_cast<int>(c.op) << ": " << names.front();
  }
  // Without links on the file system the file is made under its name; a failure there
  // removes it too.
  rig_.files.FailNth(FaultOp::Link, 1, io::AccessDenied);
  rig_.files.FailNth(FaultOp::Sync, 2, io::WriteFault);
  EXPECT_EQ(CreateCatalog(session(), rig_.events), StoreWriteError);
  rig_.files.ClearAll();
  EXPECT_FALSE(std::filesystem::exists(rig_.dir.File("TEST.QLX")));
  rig_.files.FailNth(FaultOp::Link, 1, io::AccessDenied);
  ASSERT_EQ(CreateCatalog(session(), rig_.events), StoreOk);
  EXPECT_EQ(rig_.FileBytes(), CatalogBytes(0, ""));

  // What a create cut short by a crash left is taken over by the next one.
  ClearCatalog(session(), rig_.events);
  std::remove(rig_.dir.File("TEST.QLX").c_str());
  rig_.dir.Write("TEST.QLX-new", "QLZ (c)Brin");
  ASSERT_EQ(CreateCatalog(session(), rig_.events), StoreOk);
  EXPECT_EQ(rig_.FileBytes(), CatalogBytes(0, ""));
  std::vector<std::string> names;
  rig_.posix.ListFiles(rig_.dir.Dir(), names);
  EXPECT_EQ(names, std::vector<std::string>{"TEST.QLX"});
}

TEST_F(CatalogIndexTest, LoadBuildsSummariesAndKeywords) {
  EntryRecord a = SizedEntry(60, "Zebra Paint", "paint,\xFFgraphics");
  a.Category = 0x0203;
  a.Field(IssueField) = "QLZ #42";
  EntryRecord b = SizedEntry(40, "Chess", "games");
  b.Field(IssueField) = "Quarterlyzine Subscription Renewal Premium";
  rig_.WriteFile(CatalogBytes(3, EntryBytes(a) + FreeRecord(50) + EntryBytes(b, 3)));
  ASSERT_EQ(Load(), StoreOk);
  EXPECT_TRUE(session().CatalogOpen);
  EXPECT_FALSE(session().HeaderDirty);
  ASSERT_EQ(rig_.RecordCount(), 3);
  EXPECT_EQ(rig_.EntryCount(), 2);

  const IndexSlot& s1 = rig_.Slot(1);
  EXPECT_EQ(s1.FilePosition, 120u);
  EXPECT_EQ(s1.Kind, kEntryRecordKind);
  ASSERT_NE(s1.Summary, nullptr);
  EXPECT_EQ(s1.Summary->Title, "Zebra Paint");
  EXPECT_EQ(s1.Summary->Category, 0x0203);
  EXPECT_EQ(s1.Summary->IssueNo, 42);
  EXPECT_EQ(s1.Summary->Keywords, "paint,\xFFgraphics");
  const IndexSlot& s2 = rig_.Slot(2);
  EXPECT_EQ(s2.FilePosition, s1.FilePosition + s1.RecordLength);
  EXPECT_EQ(s2.Kind, kFreeRecordKind);
  EXPECT_EQ(s2.RecordLength, 50);
  EXPECT_EQ(s2.Summary, nullptr);
  const IndexSlot& s3 = rig_.Slot(3);
  EXPECT_EQ(s3.FilePosition, s2.FilePosition + 50);
  EXPECT_EQ(s3.RecordLength, EntryBytes(b, 3).size());  // slack included
  EXPECT_EQ(s3.Summary->IssueNo, 0);
  EXPECT_EQ(rig_.Slot(4).Kind, kNoRecordKind);

  // Keywords in order, each once.
  const KeywordNode* k = session().keywords.Head;
  ASSERT_NE(k, nullptr);
  EXPECT_EQ(k->Text(), "games");
  EXPECT_EQ(k->Next->Text(), "graphics");
  EXPECT_EQ(k->Next->Next->Text(), "paint");

  EXPECT_EQ(SlotOfSummary(session().index, s3.Summary), 3);
  EntrySummary stranger;
  EXPECT_EQ(SlotOfSummary(session().index, &stranger), 0);
  EXPECT_EQ(SlotOfSummary(session().index, nullptr), 0);
}

// The one walk of a load reads and checks an entry exactly as the check of its encoding
// and the reading of its summary do one after the other: on whole payloads of every text
// length about the sixteen-byte steps, with and without bytes after them in the buffer, and
// on every cut and every text made too long.
TEST(ReadCheckedSummaryTest, AgreesWithTheCheckAndTheSummaryReadApart) {
  std::vector<std::string> payloads;
  const std::string texts[] = {"",
                               "A",
                               std::string(15, 'b'),
                               std::string(16, 'C'),
                               std::string(17, 'd'),
                               std::string(47, 'E'),
                               std::string(60, 'f')};
  const char* issues[] = {"", "QLZ #42", "Quarterlyzine Subscription"};
  for (std::size_t t = 0; t < std::size(texts); ++t) {
    EntryRecord e;
    e.Category = static_cast<std::uint16_t>(0x0102 * t);
    e.Field(TitleField) = texts[t];
    e.Field(IssueField) = issues[t % std::size(issues)];
    e.Field(KeywordsField) = texts[std::size(texts) - 1 - t];
    e.Field(AuthorField) = "Author";
    std::uint8_t bytes[kMaxEncodedEntry];
    const std::string whole(reinterpret_cast<const char*>(bytes),
                            static_cast<std::size_t>(EncodeEntry(e, bytes)));
    payloads.push_back(whole + "slack");
    for (std::size_t n = 0; n <= whole.size(); ++n) payloads.push_back(whole.substr(0, n));
    // Each length byte in turn made 61, found by walking the fields.
    std::size_t at = 2;
    for (int field = 0; field < kFieldCount; ++field) {
      std::string too_long = whole;
      too_long[at] = 61;
      payloads.push_back(too_long);
      at += 1u + static_cast<std::uint8_t>(whole[at]);
    }
  }
  for (const std::string& payload : payloads) {
    // Alone in its buffer, and followed by bytes the summary must not take in.
    for (const std::size_t after : {std::size_t{0}, std::size_t{80}}) {
      SCOPED_TRACE(::testing::PrintToString(payload) + " +" + std::to_string(after));
      std::vector<std::uint8_t> buffer(payload.begin(), payload.end());
      buffer.resize(payload.size() + after, 0xEE);
      const std::uint8_t* data = buffer.data();
      EntrySummary fused;
      const RecordDamage damage = ReadCheckedSummary(data, payload.size(), buffer.size(), fused);
      ASSERT_EQ(damage, CheckEntryEncoding(data, payload.size()));
      if (damage != RecordDamage::None) continue;
      EntrySummary apart;
      ASSERT_TRUE(ReadSummaryFields(data, payload.size(), apart));
      EXPECT_EQ(fused.Category, apart.Category);
      EXPECT_EQ(fused.IssueNo, apart.IssueNo);
      // Every position up to the capacity, so that the bytes after the texts agree too.
      for (int i = 1; i <= kFieldCapacity; ++i) {
        ASSERT_EQ(fused.Title[i], apart.Title[i]) << i;
        ASSERT_EQ(fused.Keywords[i], apart.Keywords[i]) << i;
      }
      EXPECT_EQ(fused.Title, apart.Title);
      EXPECT_EQ(fused.Keywords, apart.Keywords);
    }
  }
}

TEST_F(CatalogIndexTest, LoadEmptyAndShortCounts) {
  rig_.WriteFile(CatalogBytes(0, ""));
  ASSERT_EQ(Load(), StoreOk);
  EXPECT_TRUE(session().CatalogOpen);
  EXPECT_EQ(rig_.RecordCount(), 0);
  EXPECT_FALSE(HasKeywords(session().keywords));

  // A stored count below the records loads only that many.
  const std::string two =
      EntryBytes(SizedEntry(30, "One", "first")) + EntryBytes(SizedEntry(30, "Two", "second"));
  rig_.WriteFile(CatalogBytes(1, two));
  ASSERT_EQ(Load(), StoreOk);
  EXPECT_EQ(rig_.RecordCount(), 1);
  EXPECT_EQ(rig_.Slot(1).Summary->Title, "One");
  EXPECT_EQ(session().keywords.Head->Next, nullptr);
}

// Files from elsewhere: each gets its result, nothing is written to it, and no catalog
// stays open.
TEST_F(CatalogIndexTest, DamagedFilesAreRefusedUntouched) {
  const std::string e = EntryBytes(SizedEntry(40, "Fine", "kw"));
  // A title length byte of 61 with enough bytes after it.
  std::string long_field = EntryBytes(SizedEntry(200, "T"));
  long_field[3 + 2] = 61;
  std::string short_payload = HeaderBytes(14, kEntryRecordKind) + std::string(14, '\0');
  std::string over_length = HeaderBytes(740, kEntryRecordKind) + std::string(740, '\0');
  struct Case {
    const char* what;
    std::string bytes;
    StoreResult expected;
  };
  const Case cases[] = {
      {"count above the records", CatalogBytes(3, e + e), StoreReadError},
      {"huge count", CatalogBytes(0xFFFF, e), StoreReadError},
      {"record kind 0", CatalogBytes(2, e + HeaderBytes(10, 0) + std::string(10, '\0')),
       StoreDamaged},
      {"record kind 3", CatalogBytes(1, HeaderBytes(10, 3) + std::string(10, '\0')), StoreDamaged},
      {"entry payload above 739", CatalogBytes(1, over_length), StoreDamaged},
      {"text longer than a field", CatalogBytes(1, long_field), StoreDamaged},
      {"payload ends inside the encoding", CatalogBytes(1, short_payload), StoreDamaged},
      {"entry cut off", CatalogBytes(1, e.substr(0, 20)), StoreReadError},
      {"record header cut off", CatalogBytes(2, e + "\x05"), StoreReadError},
      {"free record above 32768", CatalogBytes(1, FreeRecord(32769)), StoreDamaged},
      {"free record of 65538", CatalogBytes(1, HeaderBytes(0xFFFF, 2)), StoreDamaged},
      // Joining these would zero-fill past the end of the file.
      {"free record past the end",
       CatalogBytes(2, FreeRecord(100) + HeaderBytes(200, 2) + std::string(50, '\0')),
       StoreReadError},
      {"no count", CatalogBytes(0, "").substr(0, 119), StoreReadError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rig_.WriteFile(c.bytes);
    EXPECT_EQ(Load(), c.expected);
    ExpectNoCatalog();
    EXPECT_EQ(rig_.FileBytes(), c.bytes);
  }
  std::remove(rig_.dir.File("TEST.QLX").c_str());
  EXPECT_EQ(Load(), StoreReadError);
  ExpectNoCatalog();
}

TEST_F(CatalogIndexTest, MoreRecordsThanSlotsIsDamaged) {
  std::string records;
  const std::string e = EntryBytes(SizedEntry(18, ""));
  for (int i = 0; i < kMaxRecords + 1; ++i) records += e;
  rig_.WriteFile(CatalogBytes(kMaxRecords + 1, records));
  EXPECT_EQ(Load(), StoreDamaged);
  ExpectNoCatalog();
  rig_.WriteFile(CatalogBytes(kMaxRecords, records));
  EXPECT_EQ(Load(), StoreOk);
  EXPECT_EQ(rig_.RecordCount(), kMaxRecords);
}

TEST_F(CatalogIndexTest, AdjacentFreeRecordsAreJoinedOnDisk) {
  const std::string e1 = EntryBytes(SizedEntry(40, "First"));
  const std::string e2 = EntryBytes(SizedEntry(50, "Second"));
  rig_.WriteFile(CatalogBytes(4, e1 + FreeRecord(300) + FreeRecord(500) + e2));
  ASSERT_EQ(Load(), StoreOk);
  EXPECT_EQ(rig_.RecordCount(), 3);
  EXPECT_EQ(rig_.Slot(2).RecordLength, 800);
  EXPECT_EQ(rig_.Slot(3).FilePosition, 120u + 40 + 800);
  EXPECT_EQ(rig_.Slot(3).Summary->Title, "Second");
  EXPECT_FALSE(session().HeaderDirty);
  const std::string joined = CatalogBytes(3, e1 + FreeRecord(800) + e2);
  EXPECT_EQ(rig_.FileBytes(), joined);
  // Loading again finds nothing more to join.
  ASSERT_EQ(Load(), StoreOk);
  EXPECT_EQ(rig_.FileBytes(), joined);
}

TEST_F(CatalogIndexTest, JoiningOnLoadStopsAt32768) {
  struct Case {
    std::string records;
    std::uint16_t stored;
    std::string expected;
    int record_count;
  };
  const std::string e = EntryBytes(SizedEntry(30));
  std::string entries;
  for (int i = 0; i < 300; ++i) entries += e;
  const Case cases[] = {
      {FreeRecord(16384) + FreeRecord(16384), 2, FreeRecord(32768), 1},
      // A count above 255 written back: both of its bytes.
      {entries + FreeRecord(100) + FreeRecord(100), 302, entries + FreeRecord(200), 301},
      {FreeRecord(16384) + FreeRecord(16385), 2, FreeRecord(16384) + FreeRecord(16385), 2},
      // The count is lowered record by record as three join into one.
      {e + FreeRecord(100) + FreeRecord(100) + FreeRecord(100), 4, e + FreeRecord(300), 2},
      // A free record first is joined with nothing before it.
      {FreeRecord(300) + e + FreeRecord(10), 3, FreeRecord(300) + e + FreeRecord(10), 3},
  };
  for (const Case& c : cases) {
    rig_.WriteFile(CatalogBytes(c.stored, c.records));
    ASSERT_EQ(Load(), StoreOk);
    EXPECT_EQ(rig_.RecordCount(), c.record_count);
    EXPECT_EQ(rig_.FileBytes(),
              CatalogBytes(static_cast<std::uint16_t>(c.record_count), c.expected));
    // The count written is the one the next load reads.
    ASSERT_EQ(Load(), StoreOk);
    EXPECT_EQ(rig_.RecordCount(), c.record_count);
  }
}

TEST_F(CatalogIndexTest, NoMemoryForASummaryOrTheReserve) {
  std::string records;
  for (int i = 0; i < 3; ++i) records += EntryBytes(SizedEntry(30, "E", "word"));
  rig_.WriteFile(CatalogBytes(3, records));
  testing::RationedSummaries two(2);
  session().summaries = &two;
  EXPECT_EQ(Load(), StoreNoMemory);
  ExpectNoCatalog();
  session().summaries = &session().summary_pool;

  std::size_t free_block = 3072;
  session().largest_free_block = [&] { return free_block; };
  EXPECT_EQ(Load(), StoreNoMemory);
  ExpectNoCatalog();
  free_block = 3073;
  EXPECT_EQ(Load(), StoreOk);

  // No memory for a keyword node either.
  session().keywords.allocate = [](std::size_t) -> void* { return nullptr; };
  EXPECT_EQ(Load(), StoreNoMemory);
  ExpectNoCatalog();
}

// Blocks of summaries from a budget; the count lives here because the hook has no context.
int g_summary_blocks_left = 0;
void* BudgetedBlock(std::size_t size) {
  if (g_summary_blocks_left <= 0) return nullptr;
  --g_summary_blocks_left;
  return DefaultKeywordAlloc(size);
}

// The pool asks the heap for a block only when every summary it has is taken: a refused
// block is the load's no-memory result, and a catalog loaded again reuses the summaries
// given back.
TEST_F(CatalogIndexTest, SummaryPoolRunsOutOnlyWhenItsBlocksAreTaken) {
  std::string records;
  for (int i = 0; i < 3; ++i) records += EntryBytes(SizedEntry(30, "E", "word"));
  rig_.WriteFile(CatalogBytes(3, records));
  SummaryPool pool(&BudgetedBlock, &DefaultKeywordRelease);
  session().summaries = &pool;
  g_summary_blocks_left = 0;
  EXPECT_EQ(Load(), StoreNoMemory);
  ExpectNoCatalog();
  g_summary_blocks_left = 1;
  ASSERT_EQ(Load(), StoreOk);
  ASSERT_EQ(Load(), StoreOk);  // with no block left: the summaries given back are reused
  EXPECT_EQ(rig_.EntryCount(), 3);
  EXPECT_EQ(rig_.Slot(3).Summary->Title.View(), "E");

  // A block holds many: the 257th summary needs a second block.
  std::vector<EntrySummary*> taken;
  for (std::size_t i = 3; i < SummaryPool::kPerBlock; ++i) taken.push_back(pool.Allocate());
  EXPECT_EQ(std::count(taken.begin(), taken.end(), nullptr), 0);
  EXPECT_EQ(pool.Allocate(), nullptr);
  pool.Release(taken.back());
  EXPECT_EQ(pool.Allocate(), taken.back());
  for (EntrySummary* summary : taken) pool.Release(summary);
  ClearCatalog(session(), rig_.events);
  session().summaries = &session().summary_pool;
}

// The joins of a load are housekeeping: when they cannot be written and the file stands
// as it was, it is loaded as it is, unjoined, and nothing in it changes.
TEST_F(CatalogIndexTest, FailedJoinOnLoadLoadsTheFileAsItIs) {
  const std::string bytes =
      CatalogBytes(4, EntryBytes(SizedEntry(30, "A", "one")) + FreeRecord(300) + FreeRecord(500) +
                          EntryBytes(SizedEntry(30, "B", "two")));
  struct Case {
    FaultOp op;
    int nth;
    IoResult result;
    bool every_after;
  };
  // The journal's write, a write of the catalog, the journal's sync, a full disk; and
  // every sync failing from the journal's on, so that not even the journal can be
  // invalidated: it is removed all the same when the catalog closes, as the catalog was
  // never touched.
  for (const Case& c :
       {Case{FaultOp::Write, 1, io::AccessDenied, false},
        Case{FaultOp::Write, 2, io::WriteFault, false},
        Case{FaultOp::Sync, 1, io::WriteFault, false}, Case{FaultOp::Write, 1, io::DiskFull, false},
        Case{FaultOp::Sync, 1, io::WriteFault, true}}) {
    SCOPED_TRACE(::testing::Message() << "fault " << static_cast<int>(c.op) << " #" << c.nth);
    rig_.WriteFile(bytes);
    rig_.files.ClearAll();
    rig_.files.FailNth(c.op, c.nth, c.result, c.every_after);
    ASSERT_EQ(Load(), StoreOk);
    EXPECT_EQ(rig_.RecordCount(), 4);
    EXPECT_EQ(rig_.EntryCount(), 2);
    // Read twice, counted once.
    const KeywordNode* first = session().keywords.Head;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Text(), "one");
    EXPECT_EQ(first->UseCount, 1);
    ClearCatalog(session(), rig_.events);
    rig_.files.ClearAll();
    EXPECT_EQ(rig_.FileBytes(), bytes);
    EXPECT_FALSE(std::filesystem::exists(rig_.dir.File("TEST.QLX-journal")));
  }
  // When not even the roll back can be written, no catalog is open; the next load puts
  // the file back and joins.
  rig_.WriteFile(bytes);
  rig_.files.ClearAll();
  rig_.files.FailNth(FaultOp::Write, 2, io::WriteFault, true);
  EXPECT_EQ(Load(), StoreWriteError);
  ExpectNoCatalog();
  rig_.files.ClearAll();
  ASSERT_EQ(Load(), StoreOk);
  EXPECT_EQ(rig_.RecordCount(), 3);
  EXPECT_EQ(rig_.EntryCount(), 2);
}

TEST_F(CatalogIndexTest, HeaderRewriteIsOneChange) {
  ASSERT_EQ(CreateCatalog(session(), rig_.events), StoreOk);
  session().path.Comment = "new comment";
  ASSERT_EQ(WriteCatalogHeader(session(), rig_.events), StoreOk);
  EXPECT_FALSE(session().HeaderDirty);
  EXPECT_EQ(rig_.FileBytes(), CatalogBytes(0, "", "new comment"));
  // A failed write or sync, anywhere: the header stays as it was on disk.
  for (const FaultOp op : {FaultOp::Write, FaultOp::Sync}) {
    for (int nth = 1; nth <= 3; ++nth) {
      session().path.Comment = "other";
      const int failures = rig_.files.Failures(op);
      rig_.files.FailNth(op, nth, io::AccessDenied);
      const StoreResult r = WriteCatalogHeader(session(), rig_.events);
      const bool failed = rig_.files.Failures(op) > failures;
      rig_.files.ClearAll();
      if (!failed) {
        // Past the last transfer of its kind: the rewrite went through; put it back.
        session().path.Comment = "new comment";
        ASSERT_EQ(WriteCatalogHeader(session(), rig_.events), StoreOk);
        continue;
      }
      EXPECT_EQ(r, StoreWriteError);
      EXPECT_EQ(rig_.FileBytes(), CatalogBytes(0, "", "new comment")) << nth;
    }
  }
}

// After changes, every way out leaves the file complete, the journal gone and the lock
// given up.
TEST_F(CatalogIndexTest, EndingTheProgramLeavesTheCatalogCompleteAndUnlocked) {
  const std::string records = EntryBytes(SizedEntry(40, "A")) + FreeRecord(60) +
                              EntryBytes(SizedEntry(40, "B")) + EntryBytes(SizedEntry(40, "C"));
  const std::string after = CatalogBytes(
      3, EntryBytes(SizedEntry(40, "A")) + FreeRecord(100) + EntryBytes(SizedEntry(40, "C")));
  const auto change = [&] {
    rig_.WriteFile(CatalogBytes(4, records));
    ASSERT_EQ(Load(), StoreOk);
    int slot = 3;
    ASSERT_EQ(DeleteEntry(session(), rig_.events, slot), StoreOk);
  };
  const auto closed = [&] {
    EXPECT_EQ(rig_.FileBytes(), after);
    EXPECT_EQ(rig_.dir.Read("TEST.QLX-journal"), "");
    std::vector<std::string> names;
    rig_.posix.ListFiles(rig_.dir.Dir(), names);
    EXPECT_EQ(names, std::vector<std::string>{"TEST.QLX"});
    IoResult r = io::OtherError;
    auto other = rig_.posix.Open(rig_.dir.File("TEST.QLX"), OpenMode::ReadWrite, r);
    ASSERT_TRUE(other);
    EXPECT_EQ(other->Lock(LockMode::Exclusive), io::Ok);
  };
  change();
  EXPECT_EXIT(
      {
        SetCatalogCloser([this] { CloseCatalogAtExit(session(), rig_.events); });
        EndProgram(0);
      },
      ::testing::ExitedWithCode(0), "");
  CloseCatalogAtExit(session(), rig_.events);
  closed();
  change();
  ClearCatalog(session(), rig_.events);
  closed();
}

// While a catalog is open here, a second program (a process started by the test) can
// neither load it nor merge it into its own catalog, and writes nothing to it.
TEST_F(CatalogIndexTest, ASecondProgramCannotLoadOrMergeAnOpenCatalog) {
  rig_.WriteFile(CatalogBytes(2, EntryBytes(SizedEntry(40, "A")) + FreeRecord(50)));
  ASSERT_EQ(Load(), StoreOk);
  const std::string before = rig_.FileBytes();
  rig_.dir.Write("OTHER.QLX", CatalogBytes(0, ""));
  const auto second_program = [&] {
    const pid_t child = ::fork();
    if (child == 0) {
      PosixFileSystem files;
      testing::ScriptedStoreEvents events;
      CatalogSession second(files);
      second.path = session().path;
      int code = LoadCatalog(second, events) == StoreInUse ? 0 : 1;
      second.path.Name = "OTHER";
      if (LoadCatalog(second, events) != StoreOk) code |= 2;
      const MergeOutcome merge = MergeCatalogFile(second, events, session().path);
      if (merge.stop != MergeStop::InUse || merge.merged != 0) code |= 4;
      if (merge.stop == MergeStop::Done) code |= 8;
      ::_exit(code);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  EXPECT_EQ(second_program(), 0);
  EXPECT_EQ(rig_.FileBytes(), before);
  // Closed here, the catalog is free for the other program: it loads and merges it.
  ClearCatalog(session(), rig_.events);
  EXPECT_EQ(second_program(), 1 | 4 | 8);
}

}  // namespace
}  // namespace qlz

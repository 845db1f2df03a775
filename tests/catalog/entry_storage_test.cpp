#include "catalog/entry_storage.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "catalog/catalog_index.h"
#include "catalog/store_transaction.h"
#include "store_rig.h"

namespace qlz {
namespace {

using testing::CatalogBytes;
using testing::CountBytes;
using testing::EntryBytes;
using testing::FreeRecord;
using testing::SizedEntry;
using testing::StoreRig;

// The record stream as the file should hold it, kept as plain bytes per record, with the
// rules for placing and freeing records written out again in their simplest form.
class StreamModel {
 public:
  struct Record {
    bool entry;
    std::string bytes;
  };

  int Add(const EntryRecord& e) {
    const std::string record = EntryBytes(e);
    const std::size_t needed = record.size();
    for (std::size_t i = 0; i < records.size(); ++i) {
      if (records[i].entry || records[i].bytes.size() < needed) continue;
      const std::size_t rest = records[i].bytes.size() - needed;
      if (rest >= 5) {
        if (records.size() >= kMaxRecords) return StoreCatalogFull;
        records[i] = {true, record};
        records.insert(records.begin() + static_cast<long>(i) + 1,
                       {false, FreeRecord(static_cast<int>(rest))});
      } else {
        records[i] = {true, EntryBytes(e, static_cast<int>(rest))};
      }
      return static_cast<int>(i) + 1;
    }
    if (records.size() >= kMaxRecords) return StoreCatalogFull;
    records.push_back({true, record});
    return Count();
  }

  void Delete(int& slot) {
    std::size_t i = static_cast<std::size_t>(slot - 1);
    records[i] = {false, FreeRecord(Length(i))};
    if (i > 0 && !records[i - 1].entry && Length(i - 1) + Length(i) < 32768) {
      Join(i - 1);
      --i;
    }
    if (i + 1 < records.size() && !records[i + 1].entry && Length(i) + Length(i + 1) < 32768) {
      Join(i);
    }
    slot = static_cast<int>(i) + 1;
    if (i + 1 == records.size()) records.pop_back();
  }

  std::string File() const {
    std::string all;
    for (const Record& r : records) all += r.bytes;
    // Every change writes the record count with it.
    return CatalogBytes(Count(), all);
  }
  std::uint16_t Count() const { return static_cast<std::uint16_t>(records.size()); }
  int Length(std::size_t i) const { return static_cast<int>(records[i].bytes.size()); }

  std::vector<Record> records;

 private:
  void Join(std::size_t a) {
    records[a] = {false, FreeRecord(Length(a) + Length(a + 1))};
    records.erase(records.begin() + static_cast<long>(a) + 1);
  }
};

class EntryStorageTest : public ::testing::Test {
 protected:
  void SetUp() override { rig_.files.SetSpace(DriveSpace{1 << 30, 1 << 29}); }

  CatalogSession& session() { return *rig_.session; }
  void Open(const std::string& records, std::uint16_t count) {
    // The catalog open before is closed first, so its commit cannot touch the new file.
    ClearCatalog(session(), rig_.events);
    rig_.WriteFile(CatalogBytes(count, records));
    ASSERT_EQ(LoadCatalog(session(), rig_.events), StoreOk);
  }
  StoreResult Add(const EntryRecord& e) { return AddEntry(session(), rig_.events, e); }
  StoreResult Delete(int& slot) { return DeleteEntry(session(), rig_.events, slot); }
  // The index agrees with the model record for record.
  void ExpectIndexIs(const StreamModel& model) {
    ASSERT_EQ(rig_.RecordCount(), model.Count());
    std::uint32_t position = 120;
    int entries = 0;
    for (std::size_t i = 0; i < model.records.size(); ++i) {
      const IndexSlot& slot = rig_.Slot(static_cast<int>(i) + 1);
      EXPECT_EQ(slot.FilePosition, position) << "slot " << i + 1;
      EXPECT_EQ(slot.RecordLength, model.Length(i)) << "slot " << i + 1;
      EXPECT_EQ(slot.Kind, model.records[i].entry ? kEntryRecordKind : kFreeRecordKind);
      EXPECT_EQ(slot.Summary != nullptr, model.records[i].entry);
      entries += model.records[i].entry ? 1 : 0;
      position += static_cast<std::uint32_t>(model.Length(i));
    }
    EXPECT_EQ(rig_.EntryCount(), entries);
    EXPECT_EQ(rig_.Slot(model.Count() + 1).Kind, kNoRecordKind);
  }

  StoreRig rig_;
};

TEST_F(EntryStorageTest, AddToAnEmptyCatalog) {
  ASSERT_EQ(CreateCatalog(session(), rig_.events), StoreOk);
  EntryRecord e = SizedEntry(100, "Star Trader   ", "space");
  e.Field(IssueField) = "QLZ #7";
  ASSERT_EQ(Add(e), 1);
  EXPECT_FALSE(session().HeaderDirty);
  EXPECT_EQ(rig_.Slot(1).FilePosition, 120u);
  EXPECT_EQ(rig_.RecordCount(), 1);
  // The stored entry and its summary have lost the trailing blanks.
  EXPECT_EQ(rig_.Slot(1).Summary->Title, "Star Trader");
  EXPECT_EQ(rig_.Slot(1).Summary->IssueNo, 7);
  EXPECT_EQ(rig_.Slot(1).Summary->Keywords, "space");
  EXPECT_EQ(rig_.FileBytes(), CatalogBytes(1, EntryBytes(e)));
  EXPECT_EQ(rig_.FileBytes().size(), 120u + rig_.Slot(1).RecordLength);
  EntryRecord back;
  ASSERT_EQ(ReadEntry(session(), rig_.events, 1, back), StoreOk);
  EXPECT_EQ(back.Field(TitleField), "Star Trader");
  EXPECT_EQ(back.Field(IssueField), "Quarterlyzine # 7");
}

TEST_F(EntryStorageTest, FreeRecordIsTakenWholeOrSplit) {
  const EntryRecord e = SizedEntry(100, "New");
  const std::string tail = EntryBytes(SizedEntry(30, "Tail"));
  struct Case {
    int free_length;
    std::string expected;
    int record_count;
  };
  const Case cases[] = {
      {100, EntryBytes(e) + tail, 2},
      {104, EntryBytes(e, 4) + tail, 2},
      {105, EntryBytes(e) + FreeRecord(5) + tail, 3},
      {400, EntryBytes(e) + FreeRecord(300) + tail, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.free_length);
    Open(FreeRecord(c.free_length) + tail, 2);
    ASSERT_EQ(Add(e), 1);
    EXPECT_EQ(rig_.RecordCount(), c.record_count);
    EXPECT_EQ(rig_.FileBytes(),
              CatalogBytes(static_cast<std::uint16_t>(c.record_count), c.expected));
    EXPECT_EQ(rig_.Slot(c.record_count).Summary->Title, "Tail");
    // Slack is part of the record and ignored when reading.
    EntryRecord back;
    ASSERT_EQ(ReadEntry(session(), rig_.events, 1, back), StoreOk);
    EXPECT_EQ(back.Field(TitleField), "New");
    EXPECT_EQ(back.Field(Description4Field), e.Field(Description4Field));
  }
}

TEST_F(EntryStorageTest, FirstFitTakesTheLowestSlot) {
  const std::string e = EntryBytes(SizedEntry(30, "E"));
  Open(e + FreeRecord(500) + e + FreeRecord(100) + e, 5);
  ASSERT_EQ(Add(SizedEntry(95, "Fits both")), 2);
  EXPECT_EQ(rig_.Slot(3).Kind, kFreeRecordKind);
  EXPECT_EQ(rig_.Slot(3).RecordLength, 405);
  EXPECT_EQ(rig_.Slot(5).RecordLength, 100);
}

TEST_F(EntryStorageTest, FullCatalogAndFullDisk) {
  const std::string e = EntryBytes(SizedEntry(18, ""));
  std::string records;
  for (int i = 0; i < kMaxRecords - 1; ++i) records += e;
  // A 2500-record catalog whose last record is free.
  const EntryRecord fits_with_slack = SizedEntry(96);
  const EntryRecord leaves_five = SizedEntry(95);
  Open(records + FreeRecord(100), kMaxRecords);
  const std::string before = rig_.FileBytes();
  EXPECT_EQ(Add(leaves_five), StoreCatalogFull);
  EXPECT_EQ(rig_.FileBytes(), before);
  EXPECT_EQ(Add(SizedEntry(101)), StoreCatalogFull);
  // Full before the disk is even asked.
  rig_.files.SetSpace(DriveSpace{0, 0});
  EXPECT_EQ(Add(SizedEntry(101)), StoreCatalogFull);
  EXPECT_EQ(Add(fits_with_slack), kMaxRecords);
  EXPECT_EQ(rig_.RecordCount(), kMaxRecords);
  EXPECT_EQ(rig_.Slot(kMaxRecords).RecordLength, 100);

  Open(EntryBytes(SizedEntry(40)), 1);
  const std::string one = rig_.FileBytes();
  const EntryRecord hundred = SizedEntry(100);
  for (std::int64_t free_bytes : {std::int64_t{-1}, std::int64_t{0}, std::int64_t{100}}) {
    rig_.files.SetSpace(DriveSpace{1000, free_bytes});
    EXPECT_EQ(Add(hundred), StoreDiskFull) << free_bytes;
  }
  EXPECT_EQ(rig_.FileBytes(), one);
  rig_.files.SetSpace(DriveSpace{1000, 101});
  EXPECT_EQ(Add(hundred), 2);
}

TEST_F(EntryStorageTest, DeleteJoinsAndCuts) {
  const std::string a = EntryBytes(SizedEntry(40, "A"));
  const std::string b = EntryBytes(SizedEntry(300, "B"));
  const std::string c = EntryBytes(SizedEntry(100, "C"));
  const std::string z = EntryBytes(SizedEntry(50, "Z"));

  // Between free records of 100 and 200: one free record of 600, the slot one lower.
  Open(a + FreeRecord(100) + b + FreeRecord(200) + z, 5);
  int slot = 3;
  ASSERT_EQ(Delete(slot), StoreOk);
  EXPECT_EQ(slot, 2);
  EXPECT_EQ(rig_.RecordCount(), 3);
  EXPECT_EQ(rig_.Slot(2).RecordLength, 600);
  EXPECT_EQ(rig_.Slot(3).Summary->Title, "Z");
  // The lowered count goes to the file with the joined record, in the same change.
  EXPECT_FALSE(session().HeaderDirty);
  EXPECT_EQ(rig_.FileBytes(), CatalogBytes(3, a + FreeRecord(600) + z));

  // A join would pass 32767 bytes: the two stay apart.
  Open(a + FreeRecord(32700) + c + z, 4);
  slot = 3;
  ASSERT_EQ(Delete(slot), StoreOk);
  EXPECT_EQ(slot, 3);
  EXPECT_EQ(rig_.RecordCount(), 4);
  EXPECT_EQ(rig_.FileBytes(), CatalogBytes(4, a + FreeRecord(32700) + FreeRecord(100) + z));

  // The last record: the file ends where it began, the free one before it goes too.
  Open(a + c + FreeRecord(100) + z, 4);
  slot = 4;
  ASSERT_EQ(Delete(slot), StoreOk);
  EXPECT_EQ(slot, 3);
  EXPECT_EQ(rig_.RecordCount(), 2);
  EXPECT_FALSE(session().HeaderDirty);
  EXPECT_EQ(rig_.FileBytes(), CatalogBytes(2, a + c));
  slot = 2;
  ASSERT_EQ(Delete(slot), StoreOk);
  EXPECT_EQ(rig_.FileBytes(), CatalogBytes(1, a));
  slot = 1;
  ASSERT_EQ(Delete(slot), StoreOk);
  EXPECT_EQ(rig_.FileBytes(), CatalogBytes(0, ""));
  EXPECT_EQ(rig_.EntryCount(), 0);
}

// The joined record may reach 32767 bytes and no more, on either side of the freed one.
TEST_F(EntryStorageTest, DeleteJoinsUpTo32767Bytes) {
  const std::string a = EntryBytes(SizedEntry(40, "A"));
  const std::string e = EntryBytes(SizedEntry(100, "E"));
  const std::string z = EntryBytes(SizedEntry(50, "Z"));
  const std::string freed = FreeRecord(100);
  struct Case {
    bool free_before;  // the free neighbour lies before the freed entry, else after it
    int free_length;
    bool joined;
    int slot_after;  // DeleteEntry's slot on return
  };
  for (const Case& c : {Case{true, 32667, true, 2}, Case{true, 32668, false, 3},
                        Case{false, 32667, true, 2}, Case{false, 32668, false, 2}}) {
    SCOPED_TRACE(::testing::Message() << (c.free_before ? "before " : "after ") << c.free_length);
    const std::string free = FreeRecord(c.free_length);
    Open(a + (c.free_before ? free + e : e + free) + z, 4);
    int slot = c.free_before ? 3 : 2;
    ASSERT_EQ(Delete(slot), StoreOk);
    EXPECT_EQ(slot, c.slot_after);
    const std::uint16_t records = c.joined ? 3 : 4;
    EXPECT_EQ(rig_.RecordCount(), records);
    std::string middle = c.free_before ? free + freed : freed + free;
    if (c.joined) middle = FreeRecord(c.free_length + 100);
    EXPECT_EQ(rig_.FileBytes(), CatalogBytes(records, a + middle + z));
  }
}

// Random adds and deletes, the file compared byte for byte with the model after each
// step, then loaded again.
TEST_F(EntryStorageTest, AddDeleteSequenceMatchesTheModel) {
  ASSERT_EQ(CreateCatalog(session(), rig_.events), StoreOk);
  StreamModel model;
  std::mt19937 random(20260101);
  for (int step = 0; step < 400; ++step) {
    SCOPED_TRACE(step);
    const int roll = static_cast<int>(random() % 100);
    const bool add = rig_.EntryCount() == 0 || roll < 55;
    if (add && roll % 9 == 0) {
      // An add and a delete thrown away together: the index goes back as it was.
      BeginChange(session());
      ASSERT_GT(Add(SizedEntry(18 + roll, "gone")), 0);
      int first = 0;
      for (int i = 1; first == 0 && i <= rig_.RecordCount(); ++i) {
        if (rig_.Slot(i).Kind == kEntryRecordKind) first = i;
      }
      ASSERT_EQ(Delete(first), StoreOk);
      AbandonChange(session());
    } else if (add) {
      const int length = 18 + static_cast<int>(random() % 400);
      const EntryRecord e = SizedEntry(length, "S" + std::to_string(step));
      const int expected = model.Add(e);
      ASSERT_EQ(Add(e), expected);
      EXPECT_EQ(rig_.Slot(expected).Summary->Title, "S" + std::to_string(step));
    } else {
      // The k-th entry in slot order.
      int k = static_cast<int>(random() % rig_.EntryCount());
      int slot = 0;
      for (int i = 1; i <= rig_.RecordCount(); ++i) {
        if (rig_.Slot(i).Kind == kEntryRecordKind && k-- == 0) {
          slot = i;
          break;
        }
      }
      int model_slot = slot;
      model.Delete(model_slot);
      ASSERT_EQ(Delete(slot), StoreOk);
      EXPECT_EQ(slot, model_slot);
    }
    ASSERT_EQ(rig_.FileBytes(), model.File());
    ExpectIndexIs(model);
    // Every summary knows its slot, however the slots moved.
    for (int i = 1; i <= rig_.RecordCount(); ++i) {
      if (const EntrySummary* summary = rig_.Slot(i).Summary) {
        ASSERT_EQ(summary->Slot, i);
      }
    }
  }
  std::vector<std::string> titles;
  for (int i = 1; i <= rig_.RecordCount(); ++i) {
    if (const EntrySummary* s = rig_.Slot(i).Summary) titles.push_back(s->Title.Str());
  }
  ClearCatalog(session(), rig_.events);
  EXPECT_EQ(rig_.FileBytes(), model.File());
  ASSERT_EQ(LoadCatalog(session(), rig_.events), StoreOk);
  ExpectIndexIs(model);
  std::size_t t = 0;
  for (int i = 1; i <= rig_.RecordCount(); ++i) {
    if (rig_.Slot(i).Kind != kEntryRecordKind) continue;
    ASSERT_LT(t, titles.size());
    EXPECT_EQ(rig_.Slot(i).Summary->Title, titles[t++]);
    EntryRecord back;
    ASSERT_EQ(ReadEntry(session(), rig_.events, i, back), StoreOk);
    EXPECT_EQ(back.Field(TitleField), rig_.Slot(i).Summary->Title);
  }
  EXPECT_EQ(t, titles.size());
}

TEST_F(EntryStorageTest, FailedWritesOfANewEntryLeaveTheCatalogAsItWas) {
  const std::string z = EntryBytes(SizedEntry(50, "Z"));
  struct Case {
    const char* what;
    std::string records;
    std::uint16_t count;
    int failing_write;
  };
  const Case cases[] = {
      {"into a free record", FreeRecord(200) + z, 2, 1},
      // The rest was split off and written before the entry failed.
      {"split", FreeRecord(400) + z, 2, 3},
      {"append", z, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Open(c.records, c.count);
    const std::string before = rig_.FileBytes();
    // The entry's own write fails once; the rewrite of the free space after it does not.
    rig_.files.FailNth(FaultOp::Write, c.failing_write, io::AccessDenied);
    EXPECT_EQ(Add(SizedEntry(100, "New")), StoreWriteError);
    rig_.files.ClearAll();
    EXPECT_EQ(rig_.FileBytes(), before);
    EXPECT_EQ(rig_.RecordCount(), c.count);
    EXPECT_EQ(rig_.EntryCount(), 1);
    EXPECT_EQ(rig_.Slot(1).Summary == nullptr, c.count == 2);
  }
}

TEST_F(EntryStorageTest, NoMemoryAndAFailedSyncLeaveTheCatalogAsItWas) {
  Open(EntryBytes(SizedEntry(50, "Z")), 1);
  const std::string before = rig_.FileBytes();
  testing::RationedSummaries none(0);
  session().summaries = &none;
  EXPECT_EQ(Add(SizedEntry(100)), StoreNoMemory);
  EXPECT_EQ(rig_.RecordCount(), 1);
  session().summaries = &session().summary_pool;

  // The entry was written but could not be made durable: it is taken out again.
  rig_.files.FailNth(FaultOp::Sync, 2, io::WriteFault);
  EXPECT_EQ(Add(SizedEntry(100, "Gone")), StoreWriteError);
  EXPECT_EQ(rig_.events.retry_results, std::vector<IoResult>{io::WriteFault});
  EXPECT_EQ(rig_.RecordCount(), 1);
  EXPECT_EQ(rig_.Slot(2).Kind, kNoRecordKind);
  EXPECT_FALSE(session().HeaderDirty);
  EXPECT_EQ(rig_.FileBytes(), before);
}

// A failed delete is no delete: the file, the index and the summary stay as they were,
// and the same delete can be tried again.
TEST_F(EntryStorageTest, AFailedDeleteChangesNothing) {
  const std::string a = EntryBytes(SizedEntry(40, "A"));
  const std::string b = EntryBytes(SizedEntry(40, "B"));
  const std::string c = EntryBytes(SizedEntry(40, "C"));
  struct Case {
    const char* what;
    int slot;
    FaultOp op;
    int nth;  // counting the journal's transfers as well
  };
  const Case cases[] = {
      {"free record header", 3, FaultOp::Write, 2},
      {"free record zeros", 3, FaultOp::Write, 3},
      {"record count", 3, FaultOp::Write, 4},
      {"sync of the catalog", 3, FaultOp::Sync, 2},
      {"cut of the last record", 4, FaultOp::Truncate, 2},
      {"journal", 4, FaultOp::Write, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Open(a + FreeRecord(60) + b + c, 4);
    const std::string before = rig_.FileBytes();
    const EntrySummary* summary = rig_.Slot(k.slot).Summary;
    int slot = k.slot;
    rig_.files.FailNth(k.op, k.nth, io::AccessDenied);
    EXPECT_EQ(Delete(slot), StoreWriteError);
    rig_.files.ClearAll();
    EXPECT_EQ(slot, k.slot);
    EXPECT_TRUE(session().CatalogOpen);
    EXPECT_EQ(rig_.RecordCount(), 4);
    EXPECT_EQ(rig_.EntryCount(), 3);
    EXPECT_EQ(rig_.Slot(k.slot).Summary, summary);
    EXPECT_EQ(rig_.Slot(2).RecordLength, 60);
    EXPECT_EQ(rig_.FileBytes(), before);
    ASSERT_EQ(Delete(slot), StoreOk);
    ASSERT_EQ(LoadCatalog(session(), rig_.events), StoreOk);
    EXPECT_EQ(rig_.EntryCount(), 2);
  }
}

// The old record deleted and the new one added as one change: either both happen or
// neither does.
TEST_F(EntryStorageTest, ReplaceIsOneChange) {
  const std::string a = EntryBytes(SizedEntry(40, "A"));
  const std::string b = EntryBytes(SizedEntry(40, "B"));
  const std::string c = EntryBytes(SizedEntry(40, "C"));
  struct Failure {
    const char* what;
    FaultOp op;
    int nth;
  };
  const Failure failures[] = {
      {"journal write", FaultOp::Write, 1},
      {"the free record", FaultOp::Write, 2},
      {"the new record", FaultOp::Write, 4},
      {"sync", FaultOp::Sync, 2},
  };
  Open(a + b + c, 3);
  const std::string before = rig_.FileBytes();
  const EntrySummary* old = rig_.Slot(2).Summary;
  for (const Failure& f : failures) {
    SCOPED_TRACE(f.what);
    rig_.files.FailNth(f.op, f.nth, io::AccessDenied);
    EXPECT_EQ(ReplaceEntry(session(), rig_.events, 2, SizedEntry(100, "B2")), StoreWriteError);
    rig_.files.ClearAll();
    EXPECT_EQ(rig_.FileBytes(), before);
    EXPECT_EQ(rig_.RecordCount(), 3);
    EXPECT_EQ(rig_.Slot(2).Summary, old);
  }
  // No room for the new entry's summary: the old one stays too.
  testing::RationedSummaries none(0);
  session().summaries = &none;
  EXPECT_EQ(ReplaceEntry(session(), rig_.events, 2, SizedEntry(100, "B2")), StoreNoMemory);
  session().summaries = &session().summary_pool;
  EXPECT_EQ(rig_.FileBytes(), before);
  EXPECT_EQ(rig_.Slot(2).Summary, old);

  // Too long for B's record: B's record is freed and the new entry appended.
  EXPECT_EQ(ReplaceEntry(session(), rig_.events, 2, SizedEntry(100, "B2")), 4);
  EXPECT_EQ(rig_.FileBytes(),
            CatalogBytes(4, a + FreeRecord(40) + c + EntryBytes(SizedEntry(100, "B2"))));
  // Shorter: it takes the first fit, the record B2 leaves behind joins nothing.
  EXPECT_EQ(ReplaceEntry(session(), rig_.events, 4, SizedEntry(30, "B3")), 2);
  EXPECT_EQ(rig_.FileBytes(),
            CatalogBytes(4, a + EntryBytes(SizedEntry(30, "B3")) + FreeRecord(10) + c));
  EXPECT_EQ(rig_.EntryCount(), 3);
}

TEST_F(EntryStorageTest, ReadEntryFailures) {
  Open(EntryBytes(SizedEntry(40, "A")) + FreeRecord(30), 2);
  EntryRecord back;
  EXPECT_EQ(ReadEntry(session(), rig_.events, 2, back), StoreReadError);  // free
  EXPECT_EQ(ReadEntry(session(), rig_.events, 3, back), StoreReadError);
  EXPECT_EQ(ReadEntry(session(), rig_.events, 0, back), StoreReadError);
  rig_.files.FailNth(FaultOp::Read, 1, io::ReadFault);
  rig_.events.retry_answers = {false};
  EXPECT_EQ(ReadEntry(session(), rig_.events, 1, back), StoreReadError);
  EXPECT_EQ(rig_.events.retry_results, std::vector<IoResult>{io::ReadFault});
  ASSERT_EQ(ReadEntry(session(), rig_.events, 1, back), StoreOk);
  EXPECT_EQ(back.Field(TitleField), "A");
}

}  // namespace
}  // namespace qlz

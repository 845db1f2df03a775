#include "catalog/rollback_journal.h"

#include <gtest/gtest.h>

#include "catalog/catalog_change.h"
#include "platform/posix_file_system.h"
#include "platform/scratch_dir.h"
#include "support/crash_file_system.h"
#include "support/fault_file_system.h"

namespace qlz {
namespace {

using testing::ScratchDir;

JournalImage SampleImage() {
  JournalImage image;
  image.identity = {7, 1234567};
  image.old_size = 1000;
  image.old_crc = 0xDEADBEEF;
  image.name = "GAMES.QLX";
  image.written.push_back({118, {8, 0}});
  image.written.push_back({1000, std::vector<std::uint8_t>(10, 0x11)});
  image.regions.push_back({118, {7, 0}});
  image.regions.push_back({500, std::vector<std::uint8_t>(300, 0xAB)});
  return image;
}

TEST(JournalCodecTest, OnlyAWholeJournalWithItsChecksumDecodes) {
  const std::vector<std::uint8_t> bytes = EncodeJournal(SampleImage());
  JournalImage image;
  ASSERT_EQ(DecodeJournal(bytes.data(), bytes.size(), image), JournalFault::None);
  EXPECT_EQ(image.identity, (FileIdentity{7, 1234567}));
  EXPECT_EQ(image.old_size, 1000u);
  EXPECT_EQ(image.old_crc, 0xDEADBEEFu);
  ASSERT_EQ(image.regions.size(), 2u);
  EXPECT_EQ(image.regions[1].offset, 500u);
  EXPECT_EQ(image.regions[1].bytes, SampleImage().regions[1].bytes);
  EXPECT_EQ(image.name, "GAMES.QLX");
  ASSERT_EQ(image.written.size(), 2u);
  EXPECT_EQ(image.written[1].offset, 1000u);
  EXPECT_EQ(image.written[1].bytes, SampleImage().written[1].bytes);
  // Bytes after the end (a longer journal of before) do not matter.
  std::vector<std::uint8_t> longer = bytes;
  longer.resize(bytes.size() + 50, 0x55);
  EXPECT_EQ(DecodeJournal(longer.data(), longer.size(), image), JournalFault::None);
  // Every torn journal, and every journal with one byte changed, is refused.
  for (std::size_t n = 0; n < bytes.size(); ++n) {
    EXPECT_NE(DecodeJournal(bytes.data(), n, image), JournalFault::None) << "cut at " << n;
    std::vector<std::uint8_t> changed = bytes;
    changed[n] ^= 0x10;
    EXPECT_NE(DecodeJournal(changed.data(), changed.size(), image), JournalFault::None)
        << "byte " << n;
  }
}

// Journals whose checksums are right but whose structure would write outside the old
// catalog, or size it wrongly: none passes.
TEST(JournalCodecTest, AStructureOutsideTheRulesIsRefusedWhateverItsChecksums) {
  const auto with = [](std::uint64_t old_size,
                       std::vector<std::pair<std::uint64_t, std::size_t>> rs) {
    JournalImage image;
    image.old_size = old_size;
    for (const auto& [offset, length] : rs) {
      image.regions.push_back({offset, std::vector<std::uint8_t>(length, 1)});
    }
    return image;
  };
  struct Case {
    const char* name;
    JournalImage image;
    bool valid;
  };
  const std::uint64_t kNear64 = ~std::uint64_t{0} - 4;
  const Case cases[] = {
      {"sound", with(1000, {{0, 120}, {500, 10}}), true},
      {"region ending at the old size", with(1000, {{990, 10}}), true},
      {"old size 0", with(0, {}), false},
      {"old size below the header", with(119, {}), false},
      {"old size past the largest catalog", with(kMaxCatalogFileSize + 1, {}), false},
      {"region past the old size", with(1000, {{995, 10}}), false},
      {"region starting at the old size", with(1000, {{1000, 1}}), false},
      {"overlapping regions", with(1000, {{100, 50}, {149, 5}}), false},
      {"regions out of order", with(1000, {{500, 5}, {100, 5}}), false},
      {"empty region", with(1000, {{100, 0}}), false},
      {"offset near 2^63", with(1000, {{std::uint64_t{1} << 63, 4}}), false},
      {"offset near 2^64", with(1000, {{kNear64, 8}}), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ValidateJournal(c.image), c.valid) << c.name;
    const std::vector<std::uint8_t> bytes = EncodeJournal(c.image);
    JournalImage back;
    EXPECT_EQ(DecodeJournal(bytes.data(), bytes.size(), back) == JournalFault::None, c.valid)
        << c.name;
  }
}

TEST(JournalRegionsTest, JoinedSortedAndCutToTheOldSize) {
  struct Case {
    std::vector<JournalRegion> in;
    std::uint64_t old_size;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> out;
  };
  const Case cases[] = {
      {{{200, 10}, {118, 2}}, 1000, {{118, 2}, {200, 10}}},
      // Overlapping and touching regions become one.
      {{{100, 50}, {120, 10}, {150, 5}}, 1000, {{100, 55}}},
      // Past the old end nothing existed; a region across it is cut there.
      {{{900, 200}, {1000, 5}, {5, 0}}, 1000, {{900, 100}}},
  };
  for (const Case& c : cases) {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> got;
    for (const JournalRegion& r : NormalizeRegions(c.in, c.old_size)) {
      got.emplace_back(r.offset, r.length);
    }
    EXPECT_EQ(got, c.out);
  }
}

class JournalTest : public ::testing::Test {
 protected:
  std::string Catalog() const { return dir_.File("GAMES.QLX"); }
  std::string JournalFile() const { return dir_.Read("GAMES.QLX-journal"); }
  std::unique_ptr<File> OpenCatalog(FileSystem& fs) {
    IoResult r = io::OtherError;
    return fs.Open(Catalog(), OpenMode::ReadWrite, r);
  }
  // Overwrites 3 bytes, zero-fills 2 and cuts the file after 8 bytes.
  static CatalogChange SampleChange() {
    CatalogChange change;
    change.Write(1, "XYZ", 3);
    change.WriteZeros(6, 2);
    change.CutAt(150);
    return change;
  }

  ScratchDir dir_;
  PosixFileSystem posix_;
  // A catalog-sized file: a journal is only ever valid for at least a header's 120 bytes.
  static std::string Pattern() {
    std::string bytes;
    for (int i = 0; i < 200; ++i) bytes.push_back(static_cast<char>('0' + i % 64));
    return bytes;
  }
  const std::string before_ = Pattern();
  const std::string after_ = before_.substr(0, 1) + "XYZ" + before_.substr(4, 2) +
                             std::string(2, '\0') + before_.substr(8, 142);
};

TEST_F(JournalTest, ApplyChangeLeavesTheChangeAndAnEmptyJournal) {
  dir_.Write("GAMES.QLX", before_);
  auto catalog = OpenCatalog(posix_);
  RollbackJournal journal(posix_, Catalog());
  EXPECT_EQ(journal.Path(), Catalog() + "-journal");
  ASSERT_EQ(ApplyChange(*catalog, journal, SampleChange(), nullptr), io::Ok);
  EXPECT_EQ(dir_.Read("GAMES.QLX"), after_);
  EXPECT_TRUE(JournalFile().empty());
  EXPECT_FALSE(journal.NeedsRollBack());
  // Pieces go out in order: a cut, then a record written at the new end.
  CatalogChange cut_then_append;
  cut_then_append.CutAt(4);
  cut_then_append.Write(4, "ab", 2);
  ASSERT_EQ(ApplyChange(*catalog, journal, cut_then_append, nullptr), io::Ok);
  EXPECT_EQ(dir_.Read("GAMES.QLX"), "0XYZab");
  ASSERT_EQ(journal.Remove(), io::Ok);
  std::vector<std::string> names;
  posix_.ListFiles(dir_.Dir(), names);
  EXPECT_EQ(names, std::vector<std::string>{"GAMES.QLX"});
}

// Every crash point of one change (every prefix, torn writes, unsynced steps lost): the
// next opening finds the file as before or as after, never anything else.
TEST_F(JournalTest, EveryCrashPointRecoversToBeforeOrAfter) {
  dir_.Write("GAMES.QLX", before_);
  CrashRecorder crash(posix_);
  crash.Start(dir_.Dir());
  {
    auto catalog = OpenCatalog(crash);
    RollbackJournal journal(crash, Catalog());
    ASSERT_EQ(ApplyChange(*catalog, journal, SampleChange(), nullptr), io::Ok);
  }
  crash.Stop();
  int before = 0, after = 0, rolled = 0;
  for (const CrashPoint& point : crash.CrashPoints()) {
    crash.Materialize(crash.FilesAt(point));
    auto catalog = OpenCatalog(posix_);
    ASSERT_TRUE(catalog);
    RollbackJournal journal(posix_, Catalog());
    JournalRecovery recovery;
    ASSERT_EQ(journal.Recover(*catalog, recovery), io::Ok);
    rolled += recovery.rolled_back ? 1 : 0;
    // J4: what a crash leaves is applied or removed, never set aside.
    EXPECT_TRUE(recovery.set_aside_as.empty()) << JournalFaultText(recovery.finding.fault);
    const std::string now = dir_.Read("GAMES.QLX");
    before += now == before_ ? 1 : 0;
    after += now == after_ ? 1 : 0;
    ASSERT_TRUE(now == before_ || now == after_)
        << "at step " << point.steps << " torn " << point.torn << " lost "
        << static_cast<int>(point.lost);
    EXPECT_TRUE(dir_.Read("GAMES.QLX-journal").empty());
  }
  // Both outcomes occur, and some of the "before" ones needed the journal.
  EXPECT_GT(before, 0);
  EXPECT_GT(after, 0);
  EXPECT_GT(rolled, 0);
}

TEST_F(JournalTest, AFailedWriteOrSyncGivenUpLeavesTheFileAsBefore) {
  struct Case {
    FaultOp op;
    int nth;
  };
  // The second piece, the cut, the sync of the catalog.
  for (const Case c :
       {Case{FaultOp::Write, 2}, Case{FaultOp::Truncate, 1}, Case{FaultOp::Sync, 1}}) {
    dir_.Write("GAMES.QLX", before_);
    FaultFileSystem faults(posix_);
    auto catalog = OpenCatalog(faults);
    RollbackJournal journal(posix_, Catalog());
    faults.FailNth(c.op, c.nth, io::WriteFault);
    int asked = 0;
    const RetryAsk give_up = [&](IoResult r, bool writing) {
      EXPECT_EQ(r, io::WriteFault);
      EXPECT_TRUE(writing);
      ++asked;
      return false;
    };
    EXPECT_EQ(ApplyChange(*catalog, journal, SampleChange(), give_up), io::WriteFault);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(dir_.Read("GAMES.QLX"), before_) << static_cast<int>(c.op);
    EXPECT_FALSE(journal.NeedsRollBack());
  }
}

TEST_F(JournalTest, ARetriedSyncWritesTheWholeChangeAgain) {
  dir_.Write("GAMES.QLX", before_);
  FaultFileSystem faults(posix_);
  auto catalog = OpenCatalog(faults);
  RollbackJournal journal(posix_, Catalog());
  faults.FailNth(FaultOp::Sync, 1, io::DriveNotReady);
  const RetryAsk retry = [](IoResult, bool) { return true; };
  ASSERT_EQ(ApplyChange(*catalog, journal, SampleChange(), retry), io::Ok);
  // Both pieces and the cut went out twice; the zero piece is one write of 2 bytes.
  EXPECT_EQ(faults.Calls(FaultOp::Write), 4);
  EXPECT_EQ(faults.Calls(FaultOp::Truncate), 2);
  EXPECT_EQ(faults.Calls(FaultOp::Sync), 2);
  EXPECT_EQ(dir_.Read("GAMES.QLX"), after_);
}

TEST_F(JournalTest, AJournalThatCannotBeWrittenLeavesTheCatalogUntouched) {
  for (const FaultOp op :
       {FaultOp::Create, FaultOp::Write, FaultOp::Sync, FaultOp::SyncDirectory}) {
    dir_.Write("GAMES.QLX", before_);
    FaultFileSystem faults(posix_);
    FaultFileSystem catalog_faults(posix_);
    auto catalog = OpenCatalog(catalog_faults);
    RollbackJournal journal(faults, Catalog());
    faults.FailNth(op, 1, io::DiskFull);
    EXPECT_EQ(ApplyChange(*catalog, journal, SampleChange(), [](IoResult, bool) { return false; }),
              io::DiskFull);
    EXPECT_EQ(catalog_faults.Calls(FaultOp::Write), 0) << static_cast<int>(op);
    EXPECT_EQ(dir_.Read("GAMES.QLX"), before_);
  }
}

TEST_F(JournalTest, ARollBackThatFailsIsFinishedBeforeTheNextChange) {
  dir_.Write("GAMES.QLX", before_);
  FaultFileSystem faults(posix_);
  auto catalog = OpenCatalog(faults);
  RollbackJournal journal(posix_, Catalog());
  // The catalog's sync fails for good: neither the change nor its roll back gets through.
  faults.FailNth(FaultOp::Sync, 1, io::WriteFault, true);
  const RetryAsk give_up = [](IoResult, bool) { return false; };
  EXPECT_EQ(ApplyChange(*catalog, journal, SampleChange(), give_up), io::WriteFault);
  EXPECT_TRUE(journal.NeedsRollBack());
  EXPECT_FALSE(JournalFile().empty());
  EXPECT_EQ(journal.Remove(), io::AccessDenied);
  faults.ClearAll();
  CatalogChange other;
  other.Write(0, "!", 1);
  ASSERT_EQ(ApplyChange(*catalog, journal, other, give_up), io::Ok);
  EXPECT_EQ(dir_.Read("GAMES.QLX"), "!" + before_.substr(1));
}

}  // namespace
}  // namespace qlz

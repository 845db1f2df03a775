/*
 * Tests how a catalog file is protected by a journal kept beside it, from the encoded bytes up to
 * recovery of real files. The codec tests encode, decode and validate images in memory, and the
 * region test covers how saved ranges are merged. The fixture tests then run changes through
 * ApplyChange, which must have the journal on disk before it touches the catalog and leaves the
 * journal empty once the change is complete. Faults and simulated crashes interrupt that order at
 * different steps, and the tests compare the file with its exact contents before and after the
 * change.
 */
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

// The piece at 118 replaces old bytes, so it appears both in written (new bytes 8, 0) and in
// regions (old bytes 7, 0). The piece at 1000 starts at the old size, where there was nothing to
// save, so it has no region. The regions are in ascending order and end at 800, inside the old
// size, as a valid image requires.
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
  // The decoder has to find the journal's end from its contents, because the size passed in may
  // include leftovers.
  longer.resize(bytes.size() + 50, 0x55);
  EXPECT_EQ(DecodeJournal(longer.data(), longer.size(), image), JournalFault::None);
  // Every torn journal, and every journal with one byte changed, is refused.
  for (std::size_t n = 0; n < bytes.size(); ++n) {
    // The cuts run from 0 bytes to one byte short of the whole, so the empty journal is refused
    // too.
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
  // Identity, name and written pieces keep their defaults, so the old size and the regions alone
  // decide whether an image is valid.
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
  // This is 2^64 - 5. With a length of 8 the end wraps round to 3, which a plain check of offset +
  // length against the old size of 1000 would accept.
  const std::uint64_t kNear64 = ~std::uint64_t{0} - 4;
  // Several cases sit right at a limit: 990 + 10 ends exactly at 1000 and passes, 119 is one byte
  // short of the 120-byte header, and the region from 100 to 150 overlaps the one starting at 149
  // by a single byte.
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
    // EncodeJournal writes an invalid image without complaint and gives it correct checksums, so a
    // refusal by DecodeJournal here comes from the structure.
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
  // In the second case [100,150) contains [120,130) and touches [150,155), which gives [100,155),
  // or offset 100 and length 55. In the third, [900,1100) is cut at 1000, while the region
  // starting at 1000 and the empty one at 5 disappear.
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

// Gives each test a scratch directory with a catalog in it. The catalog and the journal can be
// opened through different file systems, so a test can make one fail and count its calls without
// disturbing the other.
class JournalTest : public ::testing::Test {
 protected:
  std::string Catalog() const { return dir_.File("GAMES.QLX"); }
  std::string JournalFile() const { return dir_.Read("GAMES.QLX-journal"); }
  std::unique_ptr<File> OpenCatalog(FileSystem& fs) {
    // The result code is dropped here, so callers have only the returned pointer to judge the open
    // by.
    IoResult r = io::OtherError;
    return fs.Open(Catalog(), OpenMode::ReadWrite, r);
  }
  // Overwrites 3 bytes, zero-fills 2 and cuts the file after 8 bytes.
  static CatalogChange SampleChange() {
    // The pieces cover [1,4) and [6,8), and the cut shortens the 200-byte pattern to 150 bytes. A
    // full run is therefore two writes and one truncate, which the call counts and the fault
    // numbers below rely on.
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
    // The bytes run from 48 to 111 and repeat every 64, so none is zero and a zero-filled range
    // always differs from the original.
    std::string bytes;
    for (int i = 0; i < 200; ++i) bytes.push_back(static_cast<char>('0' + i % 64));
    return bytes;
  }
  // Must stay declared ahead of after_, which is built from it during member initialisation.
  const std::string before_ = Pattern();
  // The parts are 1 + 3 + 2 + 2 + 142 = 150 bytes, the length at which SampleChange cuts.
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
  // The order shows in the result: writing "ab" at 4 first and cutting at 4 afterwards would leave
  // just "0XYZ".
  cut_then_append.CutAt(4);
  cut_then_append.Write(4, "ab", 2);
  ASSERT_EQ(ApplyChange(*catalog, journal, cut_then_append, nullptr), io::Ok);
  EXPECT_EQ(dir_.Read("GAMES.QLX"), "0XYZab");
  ASSERT_EQ(journal.Remove(), io::Ok);
  std::vector<std::string> names;
  // Finishing a change only empties the journal; it takes Remove to delete the file, so that the
  // listing shows the catalog alone.
  posix_.ListFiles(dir_.Dir(), names);
  EXPECT_EQ(names, std::vector<std::string>{"GAMES.QLX"});
}

// Every crash point of one change (every prefix, torn writes, unsynced steps lost): the
// next opening finds the file as before or as after, never anything else.
TEST_F(JournalTest, EveryCrashPointRecoversToBeforeOrAfter) {
  dir_.Write("GAMES.QLX", before_);
  // Catalog and journal both go through the recorder, so the crash points cover the order of steps
  // between the two files.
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
    // A new journal object knows nothing of the interrupted change, so recovery has to work from
    // the files alone, as it would in a new process.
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
    // Only the catalog goes through the faulty file system. The journal's own writes and syncs are
    // not counted, so Sync 1 is the catalog's first sync.
    FaultFileSystem faults(posix_);
    auto catalog = OpenCatalog(faults);
    RollbackJournal journal(posix_, Catalog());
    faults.FailNth(c.op, c.nth, io::WriteFault);
    int asked = 0;
    // Returning false gives up, and ApplyChange then returns the same error. The fault strikes
    // once, so the roll back that follows gets through without a second question.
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
  // A failed sync does not tell which earlier writes reached the disk, so syncing again would not
  // be enough and the pieces have to be sent again.
  faults.FailNth(FaultOp::Sync, 1, io::DriveNotReady);
  const RetryAsk retry = [](IoResult, bool) { return true; };
  ASSERT_EQ(ApplyChange(*catalog, journal, SampleChange(), retry), io::Ok);
  // Both pieces and the cut went out twice; the zero piece is one write of 2 bytes.
  EXPECT_EQ(faults.Calls(FaultOp::Write), 4);
  EXPECT_EQ(faults.Calls(FaultOp::Truncate), 2);
  EXPECT_EQ(faults.Calls(FaultOp::Sync), 2);
  EXPECT_EQ(dir_.Read("GAMES.QLX"), after_);
}

// Bytes appended past the old end are journalled as the checksums of their sector parts,
// not copied: the journal still tells every catalog a crash can leave (each part as
// written, never written, or the one a torn write cut short) from one changed since.
TEST_F(JournalTest, AppendsAreJournalledAsChecksumsThatTellWhatACrashLeaves) {
  dir_.Write("GAMES.QLX", before_);
  auto catalog = OpenCatalog(posix_);
  RollbackJournal journal(posix_, Catalog());
  // The old file is 200 bytes long, so p fills [200,900) and q fills [900,1200). The two writes
  // touch and are journalled as one run, whose parts are split at multiples of 512 and not where p
  // ends.
  std::string p(700, '\0'), q(300, '\0');
  for (std::size_t i = 0; i < p.size(); ++i) p[i] = static_cast<char>('a' + i % 26);
  for (std::size_t i = 0; i < q.size(); ++i) q[i] = static_cast<char>('A' + i % 26);
  const auto bytes = [](const std::string& t) {
    return reinterpret_cast<const std::uint8_t*>(t.data());
  };
  const std::string tail(100, 'r');
  // [10,14) as bytes; the run [200,1200) in parts [200,512) [512,1024) [1024,1200); after
  // a gap, the run [1300,1400).
  ASSERT_EQ(journal.CaptureAndWrite(*catalog,
                                    [&](JournalWriter& w) {
                                      // Only [10,14) lies inside the old file and has old bytes to
                                      // save. The appends need no such call, since undoing them is
                                      // just a cut back to 200.
                                      w.Overwrites(JournalRegion{10, 4});
                                      IoResult r = w.Written(10, bytes("ABCD"), 4);
                                      if (r == io::Ok) r = w.Written(200, bytes(p), p.size());
                                      if (r == io::Ok) r = w.Written(900, bytes(q), q.size());
                                      if (r == io::Ok) {
                                        r = w.Written(1300, bytes(tail), tail.size());
                                      }
                                      return r;
                                    }),
            io::Ok);
  const std::string written = JournalFile();
  JournalImage image;
  ASSERT_EQ(DecodeJournal(bytes(written), written.size(), image), JournalFault::None);
  ASSERT_EQ(image.written.size(), 3u);
  EXPECT_EQ(image.written[0].bytes.size(), 4u);
  EXPECT_EQ(image.written[1].offset, 200u);
  EXPECT_EQ(image.written[1].checked, 1000u);
  EXPECT_EQ(image.written[1].sums.size(), 3u);
  EXPECT_EQ(image.written[2].offset, 1300u);
  EXPECT_EQ(image.written[2].checked, 100u);
  EXPECT_EQ(image.written[2].sums.size(), 1u);
  // The 1100 appended bytes are represented by four checksums, which keeps the whole journal under
  // 200 bytes.
  EXPECT_LT(written.size(), 200u);
  EXPECT_EQ(EncodeJournal(image), std::vector<std::uint8_t>(written.begin(), written.end()));

  // The lengths add up to 200 + 700 + 300 + 100 + 100 = 1400. The gap [1200,1300) was not written
  // and reads as zeros.
  const std::string after =
      before_.substr(0, 10) + "ABCD" + before_.substr(14) + p + q + std::string(100, '\0') + tail;
  FileIdentity id;
  ASSERT_EQ(catalog->Identity(id), io::Ok);
  // The text is taken by value and the replaced range is as long as the part, so each case starts
  // from an untouched copy and keeps its length.
  const auto with = [&](std::string t, std::size_t at, const std::string& part) {
    return t.replace(at, part.size(), part);
  };
  // At most one part may match neither its checksum nor zeros. Zeros from 700 on tear [512,1024)
  // and lose the later parts, which is accepted. A "?" at 300 and another at 1100 spoil two parts,
  // and so does a "?" at 300 with zeros in [1000,1024), so both are refused. The gap must still be
  // zero, and the file may not reach past 1400.
  struct Case {
    const char* name;
    std::string catalog;
    bool applied;
  } cases[] = {
      {"as written", after, true},
      {"appends never written", after.substr(0, 200) + std::string(1200, '\0'), true},
      {"cut inside a part", after.substr(0, 700), true},
      {"one part torn, the rest lost", with(after, 700, std::string(700, '\0')), true},
      {"parts lost between written ones",
       with(with(after, 512, std::string(512, '\0')), 1300, std::string(100, '\0')), true},
      {"two parts changed", with(with(after, 300, "?"), 1100, "?"), false},
      {"a part changed beside a torn one", with(with(after, 300, "?"), 1000, std::string(24, '\0')),
       false},
      {"a byte in the gap between runs", with(after, 1250, "?"), false},
      {"bytes past every write", after + "x", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> restored;
    const JournalFinding f = ClassifyJournal(
        bytes(written), written.size(), id, "GAMES.QLX",
        [&](std::vector<std::uint8_t>& out) {
          out.assign(c.catalog.begin(), c.catalog.end());
          return IoResult{io::Ok};
        },
        restored);
    if (c.applied) {
      EXPECT_EQ(f.state, JournalState::Hot);
      // Rolling back in memory undoes "ABCD" and drops everything past byte 200, whatever state
      // the appended parts were in.
      EXPECT_EQ(std::string(restored.begin(), restored.end()), before_);
    } else {
      EXPECT_EQ(f.state, JournalState::Refused);
      EXPECT_EQ(f.fault, JournalFault::Stale);
    }
  }

  // The layout before checked pieces holds none: such a journal is damaged.
  std::string plain = written;
  plain[7] = '2';
  // Stores the checksum of the first covered bytes at the given place, lowest byte first:
  // 0x11223344 becomes 44 33 22 11.
  const auto put_crc = [&](std::size_t at, std::size_t covered) {
    const std::uint32_t crc = Crc32Of(bytes(plain), covered);
    for (std::size_t i = 0; i < 4; ++i) plain[at + i] = static_cast<char>(crc >> (8 * i));
  };
  // The order matters: the checksum at the end covers everything ahead of it, including the one at
  // 44, so it has to be computed last. With both correct, the refusal comes from the checked
  // pieces and not from a checksum.
  put_crc(44, 44);
  put_crc(plain.size() - 4, plain.size() - 4);
  EXPECT_EQ(DecodeJournal(bytes(plain), plain.size(), image), JournalFault::Damaged);
  // Only the copy in plain was altered, so the journal on disk is still whole and can restore the
  // catalog.
  ASSERT_EQ(journal.RollBack(*catalog), io::Ok);
  EXPECT_EQ(dir_.Read("GAMES.QLX"), before_);
}

TEST_F(JournalTest, AJournalThatCannotBeWrittenLeavesTheCatalogUntouched) {
  for (const FaultOp op :
       {FaultOp::Create, FaultOp::Write, FaultOp::Sync, FaultOp::SyncDirectory}) {
    dir_.Write("GAMES.QLX", before_);
    // The first file system fails the journal's operations, while the second injects nothing and
    // just counts what reaches the catalog.
    FaultFileSystem faults(posix_);
    FaultFileSystem catalog_faults(posix_);
    auto catalog = OpenCatalog(catalog_faults);
    RollbackJournal journal(faults, Catalog());
    faults.FailNth(op, 1, io::DiskFull);
    EXPECT_EQ(ApplyChange(*catalog, journal, SampleChange(), [](IoResult, bool) { return false; }),
              io::DiskFull);
    // No write at all may arrive, even when only the sync of the directory fails: without it a
    // crash could lose the journal's name and with it the way back.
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
  // While a roll back is pending the journal holds the old bytes the catalog still needs, so
  // Remove refuses to delete it.
  EXPECT_EQ(journal.Remove(), io::AccessDenied);
  faults.ClearAll();
  CatalogChange other;
  other.Write(0, "!", 1);
  ASSERT_EQ(ApplyChange(*catalog, journal, other, give_up), io::Ok);
  // Had the pending roll back been skipped, "XYZ" would still stand at offset 1 and the file would
  // be 150 bytes long. Only the first byte differs, so the old contents came back before the new
  // change was applied.
  EXPECT_EQ(dir_.Read("GAMES.QLX"), "!" + before_.substr(1));
}

}  // namespace
}  // namespace qlz

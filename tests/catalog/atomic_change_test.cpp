// Every operation that changes a catalog goes from one consistent file to the next. Each
// scenario runs once while its file steps are recorded; the files are then rebuilt as a
// crash at every point would have left them (every prefix of the steps, the last write
// torn, unsynced steps lost), and each must open as the catalog before the operation or
// after it, never anything between (after it once it has returned), and load. Then every write and
// sync of each scenario fails in turn with each recoverable and unrecoverable result, answered by
// one retry or by giving up: a reported success has the whole change in the file, a failure none of
// it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "catalog/catalog_index.h"
#include "catalog/catalog_merge.h"
#include "catalog/entry_storage.h"
#include "catalog/rollback_journal.h"
#include "catalog/store_transaction.h"
#include "store_rig.h"
#include "support/crash_file_system.h"

namespace qlz::testing {
namespace {

EntryRecord Titled(int length, const std::string& title) {
  EntryRecord e = SizedEntry(length, title);
  e.Field(KeywordsField) = "K" + title;
  return e;
}
std::string Rec(int length, const std::string& title) {
  return EntryBytes(Titled(length, title));
}

struct Scenario {
  const char* name;
  std::string catalog;  // TEST.QLX before; empty: no file (create)
  bool load_first;      // the operation works on the loaded catalog
  std::function<StoreResult(CatalogSession&, StoreEvents&)> run;
  std::set<std::string> kept;      // entries that must be there before and after
  std::set<std::string> optional;  // the operation's own entries: there whole, or not at all
  // The change is housekeeping: the operation may succeed with the file as it was.
  bool change_optional = false;
  // Loaded write-protected; the protection is removed while the change's prompt is up.
  bool write_protected = false;
  // Changes made after the load and before the operation, outside the crash points and
  // failures (the catalog before is the one they leave): the operation's journal then
  // records the checksum these changes left, not one read from the whole file.
  std::function<StoreResult(CatalogSession&, StoreEvents&)> prepare = nullptr;
};

// The slot of the entry titled title, 0 when there is none.
int SlotTitled(const CatalogSession& s, const std::string& title) {
  for (int i = 1; i <= s.index.RecordCount; ++i) {
    if (s.index.Slots[i].Summary != nullptr && s.index.Slots[i].Summary->Title.Str() == title) {
      return i;
    }
  }
  return 0;
}

CatalogPath MergeSource(const CatalogSession& s) {
  CatalogPath p = s.path;
  p.Name = "M";
  return p;
}

// The merge source: three entries and two free records.
const std::string kMergeSource = CatalogBytes(
    5, Rec(60, "M1") + FreeRecord(40) + Rec(200, "M2") + FreeRecord(90) + Rec(80, "M3"));

// A merge source of 300 entries, 75 KB: appended past the end, its records go to the
// catalog in two writes and cross many sectors.
std::set<std::string> BigMergeTitles() {
  std::set<std::string> titles;
  for (int i = 1; i <= 300; ++i) titles.insert(std::string(1, 'B').append(std::to_string(i)));
  return titles;
}
std::string BigMergeSource() {
  std::string records;
  for (int i = 1; i <= 300; ++i) records += Rec(250, std::string(1, 'B').append(std::to_string(i)));
  return CatalogBytes(300, records);
}

std::vector<Scenario> Scenarios() {
  const auto add = [](int length, const char* title) {
    return [=](CatalogSession& s, StoreEvents& e) { return AddEntry(s, e, Titled(length, title)); };
  };
  const auto remove = [](int slot) {
    return [=](CatalogSession& s, StoreEvents& e) {
      int at = slot;
      return DeleteEntry(s, e, at);
    };
  };
  // The whole merge of the source, or with the user cancelling at record cancel_at.
  const auto merge = [](int cancel_at) {
    return [=](CatalogSession& s, StoreEvents& e) {
      auto& events = static_cast<ScriptedStoreEvents&>(e);
      events.cancel_at = cancel_at;
      const MergeOutcome m = MergeCatalogFile(s, e, MergeSource(s));
      events.cancel_at = 0;
      const MergeStop expected = cancel_at == 0 ? MergeStop::Done : MergeStop::Cancelled;
      if (m.stop == expected) return StoreResult{StoreOk};
      return m.store_result < 0 ? m.store_result : StoreResult{StoreDamaged};
    };
  };
  return {
      {"load with joins",
       CatalogBytes(9, Rec(50, "A") + FreeRecord(300) + FreeRecord(400) + Rec(60, "B") +
                           FreeRecord(1000) + Rec(70, "C") + FreeRecord(100) + FreeRecord(150) +
                           Rec(80, "D")),
       false,
       [](CatalogSession& s, StoreEvents& e) { return LoadCatalog(s, e); },
       {"A", "B", "C", "D"},
       {},
       true},
      {"add with split",
       CatalogBytes(3, Rec(50, "A") + FreeRecord(400) + Rec(60, "Z")),
       true,
       add(100, "New"),
       {"A", "Z"},
       {"New"}},
      {"add with slack",
       CatalogBytes(3, Rec(50, "A") + FreeRecord(103) + Rec(60, "Z")),
       true,
       add(100, "New"),
       {"A", "Z"},
       {"New"}},
      {"add as append",
       CatalogBytes(2, Rec(50, "A") + Rec(60, "Z")),
       true,
       add(100, "New"),
       {"A", "Z"},
       {"New"}},
      {"delete between free records",
       CatalogBytes(
           5, Rec(50, "A") + FreeRecord(100) + Rec(300, "B") + FreeRecord(200) + Rec(60, "Z")),
       true,
       remove(3),
       {"A", "Z"},
       {"B"}},
      {"delete of the last record",
       CatalogBytes(4, Rec(50, "A") + Rec(70, "C") + FreeRecord(100) + Rec(60, "Z")),
       true,
       remove(4),
       {"A", "C"},
       {"Z"}},
      {"comment save",
       CatalogBytes(2, Rec(50, "A") + Rec(60, "Z"), "old comment"),
       true,
       [](CatalogSession& s, StoreEvents& e) {
         s.path.Comment = "a new comment";
         return WriteCatalogHeader(s, e);
       },
       {"A", "Z"},
       {}},
      {"merge into free space",
       CatalogBytes(3, Rec(50, "A") + FreeRecord(500) + Rec(60, "Z")),
       true,
       [](CatalogSession& s, StoreEvents& e) {
         const MergeOutcome m = MergeCatalogFile(s, e, MergeSource(s));
         return m.stop == MergeStop::Done ? StoreResult{StoreOk} : m.store_result;
       },
       {"A", "Z"},
       {"M1", "M2", "M3"}},
      {"merge appended past the end",
       CatalogBytes(2, Rec(50, "A") + Rec(60, "Z")),
       true,
       merge(0),
       {"A", "Z"},
       {"M1", "M2", "M3"}},
      {"merge into free space and past the end",
       CatalogBytes(3, Rec(50, "A") + FreeRecord(120) + Rec(60, "Z")),
       true,
       merge(0),
       {"A", "Z"},
       {"M1", "M2", "M3"}},
      {"merge of 300 past the end",
       CatalogBytes(2, Rec(50, "A") + Rec(60, "Z")),
       true,
       [](CatalogSession& s, StoreEvents& e) {
         CatalogPath big = MergeSource(s);
         big.Name = "B";
         const MergeOutcome m = MergeCatalogFile(s, e, big);
         return m.stop == MergeStop::Done ? StoreResult{StoreOk} : m.store_result;
       },
       {"A", "Z"},
       BigMergeTitles()},
      // Cancelled at the fourth record: M1 and M2 are merged, M3 never is.
      {"merge cancelled part-way",
       CatalogBytes(3, Rec(50, "A") + FreeRecord(500) + Rec(60, "Z")),
       true,
       merge(4),
       {"A", "Z"},
       {"M1", "M2"}},
      // As an import adds its rows: one into free space, the rest appended past the end,
      // all of them one change.
      {"batch of adds",
       CatalogBytes(3, Rec(50, "A") + FreeRecord(300) + Rec(60, "Z")),
       true,
       [](CatalogSession& s, StoreEvents& e) {
         BeginChange(s);
         for (const char* title : {"I1", "I2", "I3", "I4"}) {
           if (const StoreResult slot = AddEntry(s, e, Titled(200, title)); slot <= 0) {
             AbandonChange(s);
             return slot;
           }
         }
         return EndChange(s, e);
       },
       {"A", "Z"},
       {"I1", "I2", "I3", "I4"}},
      {"replace",
       CatalogBytes(3, Rec(50, "A") + Rec(60, "B") + Rec(70, "Z")),
       true,
       [](CatalogSession& s, StoreEvents& e) { return ReplaceEntry(s, e, 2, Titled(90, "B2")); },
       {"A", "Z"},
       {"B", "B2"}},
      {"replace, write-protected",
       CatalogBytes(4, Rec(50, "A") + Rec(300, "B") + FreeRecord(100) + Rec(60, "Z")),
       true,
       [](CatalogSession& s, StoreEvents& e) { return ReplaceEntry(s, e, 2, Titled(90, "B2")); },
       {"A", "Z"},
       {"B", "B2"},
       false,
       true},
      {"create",
       "",
       false,
       [](CatalogSession& s, StoreEvents& e) { return CreateCatalog(s, e); },
       {},
       {}},
      {"replace after an append and a replace",
       CatalogBytes(3, Rec(50, "A") + Rec(60, "B") + Rec(70, "Z")),
       true,
       [](CatalogSession& s, StoreEvents& e) {
         return ReplaceEntry(s, e, SlotTitled(s, "B"), Titled(90, "B2"));
       },
       {"A", "Z", "P"},
       {"B", "B2"},
       false,
       false,
       [](CatalogSession& s, StoreEvents& e) {
         const StoreResult added = AddEntry(s, e, Titled(100, "P"));
         if (added <= 0) return added;
         return ReplaceEntry(s, e, SlotTitled(s, "A"), Titled(40, "A"));
       }},
      {"add after the last record was cut off",
       CatalogBytes(4, Rec(50, "A") + Rec(70, "C") + FreeRecord(300) + Rec(60, "Z")),
       true,
       add(80, "New"),
       {"A", "C", "P"},
       {"New"},
       false,
       false,
       [](CatalogSession& s, StoreEvents& e) {
         int last = 4;
         const StoreResult deleted = DeleteEntry(s, e, last);
         if (deleted != StoreOk) return deleted;
         return AddEntry(s, e, Titled(60, "P"));
       }},
      {"add after a merge",
       CatalogBytes(3, Rec(50, "A") + FreeRecord(120) + Rec(60, "Z")),
       true,
       add(100, "New"),
       {"A", "Z", "M1", "M2", "M3"},
       {"New"},
       false,
       false,
       [](CatalogSession& s, StoreEvents& e) {
         const MergeOutcome m = MergeCatalogFile(s, e, MergeSource(s));
         return m.stop == MergeStop::Done ? StoreResult{StoreOk} : StoreResult{StoreDamaged};
       }},
  };
}

// The catalog file as it stands, or nothing.
std::optional<std::string> CatalogOf(const ScratchDir& dir) {
  if (std::FILE* f = std::fopen(dir.File("TEST.QLX").c_str(), "rb")) {
    std::fclose(f);
    return dir.Read("TEST.QLX");
  }
  return std::nullopt;
}

class AtomicChangeTest : public ::testing::Test {
 protected:
  void WriteStart(const Scenario& sc) {
    std::vector<std::string> names;
    posix_.ListFiles(dir_.Dir(), names);
    for (const std::string& n : names) std::remove(dir_.File(n).c_str());
    if (!sc.catalog.empty()) dir_.Write("TEST.QLX", sc.catalog);
    dir_.Write("M.QLX", kMergeSource);
    dir_.Write("B.QLX", big_source_);
  }
  std::unique_ptr<CatalogSession> Session(FileSystem& files) {
    auto s = std::make_unique<CatalogSession>(files);
    s->path.Dir = dir_.Dir();
    s->path.Name = "TEST";
    s->path.Ext = ".QLX";
    return s;
  }
  // The titles of the file's entries, each read back whole and checked against the entry
  // its title names; empty with ok false when it does not load.
  std::set<std::string> LoadTitles(bool& ok) {
    PosixFileSystem files;
    ScriptedStoreEvents events;
    auto s = Session(files);
    std::set<std::string> titles;
    ok = LoadCatalog(*s, events) == StoreOk;
    for (int i = 1; ok && i <= s->index.RecordCount; ++i) {
      if (s->index.Slots[i].Kind != kEntryRecordKind) continue;
      EntryRecord back;
      ok = ReadEntry(*s, events, i, back) == StoreOk;
      const std::string title = back.Field(TitleField).Str();
      titles.insert(title);
      if (ok && back.Field(KeywordsField) != ("K" + title)) ok = false;
    }
    CloseCatalogAtExit(*s, events);
    return titles;
  }

  ScratchDir dir_;
  PosixFileSystem posix_;
  const std::string big_source_ = BigMergeSource();
};

TEST_F(AtomicChangeTest, EveryCrashPointGivesTheCatalogBeforeOrAfter) {
  int total_points = 0;
  for (const Scenario& sc : Scenarios()) {
    SCOPED_TRACE(sc.name);
    WriteStart(sc);
    std::optional<std::string> before = CatalogOf(dir_);
    CrashRecorder crash(posix_);
    FaultFileSystem faults(crash);
    ScriptedStoreEvents events;
    auto session = Session(faults);
    if (sc.write_protected) faults.RefuseWriting(io::WriteProtected);
    if (sc.load_first) {
      ASSERT_EQ(LoadCatalog(*session, events), StoreOk);
    }
    if (sc.prepare) {
      ASSERT_GE(sc.prepare(*session, events), StoreOk);
      before = CatalogOf(dir_);
    }
    if (sc.write_protected) {
      ASSERT_EQ(session->write_protection, WriteProtection::ReadOnlyMedia);
      events.retry_answers = {true};
      events.while_asked = [&] { faults.AllowWriting(); };
    }
    crash.Start(dir_.Dir());
    ASSERT_GE(sc.run(*session, events), StoreOk);
    crash.Stop();
    const std::optional<std::string> after = CatalogOf(dir_);
    ASSERT_NE(before, after);
    session.reset();

    const std::vector<CrashPoint> points = crash.CrashPoints();
    int as_before = 0, as_after = 0;
    for (const CrashPoint& point : points) {
      SCOPED_TRACE(::testing::Message()
                   << "after " << point.steps << " of " << crash.StepCount() << " steps, torn at "
                   << point.torn << ", lost " << static_cast<int>(point.lost));
      crash.Materialize(crash.FilesAt(point));
      // Opening puts a valid journal back: the file is then exactly one of the two.
      std::optional<std::string> now = CatalogOf(dir_);
      if (now) {
        IoResult r = io::Ok;
        auto file = posix_.Open(dir_.File("TEST.QLX"), OpenMode::ReadWrite, r);
        ASSERT_TRUE(file);
        RollbackJournal journal(posix_, dir_.File("TEST.QLX"));
        JournalRecovery recovery;
        ASSERT_EQ(journal.Recover(*file, recovery), io::Ok);
        // J4: a crash never leaves a journal that is not applied or removed.
        EXPECT_TRUE(recovery.set_aside_as.empty()) << JournalFaultText(recovery.finding.fault);
        file->Close();
        now = CatalogOf(dir_);
      }
      ASSERT_TRUE(now == before || now == after);
      // Once the operation has returned, its result is on the disk whatever was not
      // synced: only the catalog after may stand.
      if (point.steps == crash.StepCount() && point.torn == 0) {
        ASSERT_TRUE(now == after);
      }
      as_before += now == before ? 1 : 0;
      as_after += now == after ? 1 : 0;
      if (!now) continue;  // a create that did not happen
      bool ok = false;
      const std::set<std::string> titles = LoadTitles(ok);
      ASSERT_TRUE(ok);
      for (const std::string& t : sc.kept) EXPECT_EQ(titles.count(t), 1u) << t;
      for (const std::string& t : titles) {
        EXPECT_TRUE(sc.kept.count(t) + sc.optional.count(t) == 1) << t;
      }
    }
    EXPECT_GT(as_before, 0);
    EXPECT_GT(as_after, 0);
    total_points += static_cast<int>(points.size());
    std::printf("[ crash    ] %-28s %3zu steps, %4zu crash points\n", sc.name, crash.StepCount(),
                points.size());
  }
  std::printf("[ crash    ] %d crash points in all\n", total_points);
}

// A change made through one name of the catalog and cut short by a crash is rolled back
// when the catalog is next opened through another name: through a symbolic link beside
// it, a hard link beside it, or a symbolic link in another folder (J1, J2, J4: the
// journal lies beside the real file, or is found by the identity it records, and is
// applied or removed, never set aside). The links stay as they were.
TEST_F(AtomicChangeTest, ACrashThroughOneNameIsRolledBackThroughAnother) {
  struct Link {
    const char* name;
    bool hard;
    bool other_folder;
  };
  ScratchDir elsewhere;
  const std::string start = CatalogBytes(3, Rec(50, "A") + FreeRecord(400) + Rec(60, "Z"));
  for (const Link& link :
       {Link{"symbolic link beside it", false, false}, Link{"hard link beside it", true, false},
        Link{"symbolic link in another folder", false, true}}) {
    SCOPED_TRACE(link.name);
    const std::string link_dir = link.other_folder ? elsewhere.Dir() : dir_.Dir();
    const std::string link_path = link_dir + "LINK.QLX";
    for (const std::string& run :
         {std::string("through the link"), std::string("through the name")}) {
      SCOPED_TRACE(run);
      const bool via_link = run == "through the link";
      WriteStart(Scenario{"", start, true, nullptr, {}, {}});
      std::remove(link_path.c_str());
      if (link.hard) {
        ASSERT_EQ(::link(dir_.File("TEST.QLX").c_str(), link_path.c_str()), 0);
      } else {
        ASSERT_EQ(::symlink(dir_.File("TEST.QLX").c_str(), link_path.c_str()), 0);
      }
      const std::optional<std::string> before = CatalogOf(dir_);
      const auto session_at = [&](FileSystem& files, bool through_link) {
        auto s = Session(files);
        if (through_link) {
          s->path.Dir = link_dir;
          s->path.Name = "LINK";
        }
        return s;
      };
      CrashRecorder crash(posix_);
      ScriptedStoreEvents events;
      {
        auto s = session_at(crash, via_link);
        ASSERT_EQ(LoadCatalog(*s, events), StoreOk);
        crash.Start(dir_.Dir());
        ASSERT_GT(AddEntry(*s, events, Titled(100, "New")), 0);
        crash.Stop();
      }
      const std::optional<std::string> after = CatalogOf(dir_);
      ASSERT_NE(before, after);
      int rolled = 0;
      for (const CrashPoint& point : crash.CrashPoints()) {
        SCOPED_TRACE(::testing::Message()
                     << "after " << point.steps << " steps, torn at " << point.torn << ", lost "
                     << static_cast<int>(point.lost));
        crash.Materialize(crash.FilesAt(point));
        const bool journal_left = [&] {
          FileStatus st;
          return posix_.Status(dir_.File("TEST.QLX-journal"), false, st) == io::Ok ||
                 posix_.Status(link_dir + "LINK.QLX-journal", false, st) == io::Ok;
        }();
        // Opened through the other name.
        auto s = session_at(posix_, !via_link);
        ScriptedStoreEvents open_events;
        ASSERT_EQ(LoadCatalog(*s, open_events), StoreOk);
        CloseCatalogAtExit(*s, open_events);
        const std::optional<std::string> now = CatalogOf(dir_);
        ASSERT_TRUE(now == before || now == after);
        rolled += journal_left && now == before ? 1 : 0;
        // None set aside, and no journal left but one torn while being written under the
        // other name of a hard link: nothing ties that to the file (it could be another
        // catalog's, written now), and it holds nothing to put back.
        std::vector<std::string> names;
        posix_.ListFiles(dir_.Dir(), names);
        for (const std::string& n : names) {
          EXPECT_EQ(n.find("-refused"), std::string::npos) << n;
          if (n.find("-journal") == std::string::npos) continue;
          EXPECT_TRUE(link.hard && n == (via_link ? "LINK.QLX-journal" : "TEST.QLX-journal")) << n;
          const std::string left = dir_.Read(n);
          std::vector<std::uint8_t> catalog;
          const JournalFinding f =
              ClassifyJournal(reinterpret_cast<const std::uint8_t*>(left.data()), left.size(),
                              FileIdentity{}, "LINK.QLX", nullptr, catalog);
          EXPECT_TRUE(f.state == JournalState::Empty || f.state == JournalState::Torn) << n;
        }
        // The link is still a link to the catalog.
        FileStatus real, through;
        ASSERT_EQ(posix_.Status(dir_.File("TEST.QLX"), false, real), io::Ok);
        ASSERT_EQ(posix_.Status(link_path, false, through), io::Ok);
        if (link.hard) {
          EXPECT_EQ(through.identity, real.identity);
        } else {
          EXPECT_EQ(through.type, FileType::Link);
        }
      }
      EXPECT_GT(rolled, 0);
    }
  }
}

// The results a write or sync fails with: the recoverable ones offered for retry, and
// 161 (a read fault, not retried on writing) and a full disk (ENOSPC), which are not.
// EIO on writing is 160.
constexpr IoResult kFailures[] = {io::WriteProtected, io::DriveNotReady,   io::WriteFault,
                                  io::ReadFault,      io::HardwareFailure, io::DiskFull};
constexpr FaultOp kWriteOps[] = {FaultOp::Write,         FaultOp::Sync,   FaultOp::Truncate,
                                 FaultOp::SyncDirectory, FaultOp::Create, FaultOp::Link};

TEST_F(AtomicChangeTest, EveryFailedWriteGivesTheCatalogBeforeOrAfter) {
  int runs = 0;
  for (const Scenario& sc : Scenarios()) {
    SCOPED_TRACE(sc.name);
    // The reference run: the file after, and how many calls of each kind it makes.
    WriteStart(sc);
    std::optional<std::string> before = CatalogOf(dir_);
    std::map<FaultOp, int> calls;
    std::optional<std::string> after;
    {
      FaultFileSystem faults(posix_);
      ScriptedStoreEvents events;
      auto session = Session(faults);
      if (sc.load_first) {
        ASSERT_EQ(LoadCatalog(*session, events), StoreOk);
      }
      if (sc.prepare) {
        ASSERT_GE(sc.prepare(*session, events), StoreOk);
        before = CatalogOf(dir_);
      }
      for (const FaultOp op : kWriteOps) calls[op] = -faults.Calls(op);
      ASSERT_GE(sc.run(*session, events), StoreOk);
      for (const FaultOp op : kWriteOps) calls[op] += faults.Calls(op);
      after = CatalogOf(dir_);
    }
    for (const FaultOp op : kWriteOps) {
      for (int nth = 1; nth <= calls[op]; ++nth) {
        for (const IoResult result : kFailures) {
          for (const bool retry_once : {true, false}) {
            SCOPED_TRACE(::testing::Message()
                         << "call " << nth << " of kind " << static_cast<int>(op) << " fails with "
                         << result << (retry_once ? ", Enter" : ", Esc"));
            WriteStart(sc);
            FaultFileSystem faults(posix_);
            ScriptedStoreEvents events;
            auto session = Session(faults);
            if (sc.load_first) {
              ASSERT_EQ(LoadCatalog(*session, events), StoreOk);
            }
            if (sc.prepare) {
              ASSERT_GE(sc.prepare(*session, events), StoreOk);
            }
            std::vector<std::string> index_before;
            for (int i = 1; i <= session->index.RecordCount; ++i) {
              const IndexSlot& slot = session->index.Slots[i];
              index_before.push_back(std::to_string(slot.FilePosition) + ":" +
                                     std::to_string(slot.RecordLength) +
                                     (slot.Summary ? slot.Summary->Title.Str() : ""));
            }
            if (retry_once) events.retry_answers = {true};
            faults.FailNth(op, nth, result);
            const StoreResult r = sc.run(*session, events);
            faults.ClearAll();
            const std::optional<std::string> now = CatalogOf(dir_);
            ++runs;
            const bool offered = result != io::ReadFault && result != io::DiskFull;
            const bool retried =
                retry_once && offered && op != FaultOp::Create && op != FaultOp::Link;
            if (r >= StoreOk && sc.change_optional && now == before) {
              // A load whose joins could not be written loads the file as it stands.
              if (retried) ADD_FAILURE() << "a retried failure did not go through";
              EXPECT_EQ(session->index.EntryCount, static_cast<int>(sc.kept.size()));
              continue;
            }
            if (r >= StoreOk) {
              // Never a success for a change that did not happen.
              EXPECT_EQ(now, after);
              continue;
            }
            EXPECT_EQ(now, before);
            if (sc.load_first) {
              std::vector<std::string> index_now;
              for (int i = 1; i <= session->index.RecordCount; ++i) {
                const IndexSlot& slot = session->index.Slots[i];
                index_now.push_back(std::to_string(slot.FilePosition) + ":" +
                                    std::to_string(slot.RecordLength) +
                                    (slot.Summary ? slot.Summary->Title.Str() : ""));
              }
              EXPECT_EQ(index_now, index_before);
            }
            // A retried recoverable failure goes through.
            if (retried) ADD_FAILURE() << "a retried failure did not go through";
          }
        }
      }
    }
  }
  std::printf("[ failures ] %d failed-write runs\n", runs);
}

// However many entries a merge takes in, it is one change: the journal is made durable
// once, the catalog synced once, the journal invalidated once; the records appended go
// out in blocks, and the drive's free space is asked about once per pass.
TEST_F(AtomicChangeTest, AMergeSyncsAFixedNumberOfTimesAndWritesInBlocks) {
  std::string records;
  for (int i = 0; i < 400; ++i) records += Rec(300, std::string(1, 'S').append(std::to_string(i)));
  dir_.Write("TEST.QLX", CatalogBytes(2, Rec(50, "A") + FreeRecord(700)));
  dir_.Write("M.QLX", CatalogBytes(400, records));
  FaultFileSystem faults(posix_);
  ScriptedStoreEvents events;
  auto session = Session(faults);
  ASSERT_EQ(LoadCatalog(*session, events), StoreOk);
  const int syncs = faults.Calls(FaultOp::Sync);
  const int writes = faults.Calls(FaultOp::Write);
  const MergeOutcome m = MergeCatalogFile(*session, events, MergeSource(*session));
  ASSERT_EQ(m.stop, MergeStop::Done);
  EXPECT_EQ(m.merged, 400);
  EXPECT_LE(faults.Calls(FaultOp::Sync) - syncs, 3);
  // 400 records of about 300 bytes: two blocks, the filled free record, the count and
  // the journal's few writes.
  EXPECT_LE(faults.Calls(FaultOp::Write) - writes, 12);
  CloseCatalogAtExit(*session, events);
  bool ok = false;
  EXPECT_EQ(LoadTitles(ok).size(), 401u);
  EXPECT_TRUE(ok);
}

}  // namespace
}  // namespace qlz::testing

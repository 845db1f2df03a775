// Catalogs that cannot be written: a file or folder without write permission, a read-only
// file system. They load for reading under a shared lock, exactly as they stand; every
// change meets the write-protect condition at its first write, and either changes nothing
// (the user gives up) or, once writing is allowed again, goes through the journal as usual.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "catalog/catalog_index.h"
#include "catalog/catalog_merge.h"
#include "catalog/entry_storage.h"
#include "catalog/rollback_journal.h"
#include "store_rig.h"

namespace qlz {
namespace {

using testing::CatalogBytes;
using testing::EntryBytes;
using testing::FreeRecord;
using testing::SizedEntry;
using testing::StoreRig;

// What a catalog's index and dictionary say, in a form to compare: every slot (position,
// length, kind, title) and every keyword with its count.
struct IndexPicture {
  std::vector<std::string> slots;
  std::vector<std::string> keywords;
  int entries = 0;
  bool operator==(const IndexPicture&) const = default;
};

IndexPicture PictureOf(const CatalogSession& s) {
  IndexPicture p;
  for (int i = 1; i <= s.index.RecordCount; ++i) {
    const IndexSlot& slot = s.index.Slots[i];
    p.slots.push_back(std::to_string(slot.FilePosition) + "+" + std::to_string(slot.RecordLength) +
                      " " + std::to_string(slot.Kind) + " " +
                      (slot.Summary ? slot.Summary->Title.Str() + "|" + slot.Summary->Keywords.Str()
                                    : std::string("-")));
  }
  for (const KeywordNode* k = s.keywords.Head; k != nullptr; k = k->Next) {
    p.keywords.push_back(std::string(k->Text()) + "=" + std::to_string(k->UseCount));
  }
  p.entries = s.index.EntryCount;
  return p;
}

// The titles of the entries in file order.
std::vector<std::string> Titles(const CatalogSession& s) {
  std::vector<std::string> titles;
  for (int i = 1; i <= s.index.RecordCount; ++i) {
    if (s.index.Slots[i].Summary) titles.push_back(s.index.Slots[i].Summary->Title.Str());
  }
  return titles;
}

// The picture with free neighbours joined, as a writable load leaves them.
IndexPicture Joined(IndexPicture p, const CatalogSession& s) {
  p.slots.clear();
  std::uint32_t free_at = 0, free_length = 0;
  const auto flush = [&] {
    if (free_length == 0) return;
    p.slots.push_back(std::to_string(free_at) + "+" + std::to_string(free_length) + " 2 -");
    free_length = 0;
  };
  for (int i = 1; i <= s.index.RecordCount; ++i) {
    const IndexSlot& slot = s.index.Slots[i];
    if (slot.Kind == kFreeRecordKind) {
      if (free_length == 0) free_at = slot.FilePosition;
      free_length += slot.RecordLength;
      continue;
    }
    flush();
    p.slots.push_back(std::to_string(slot.FilePosition) + "+" + std::to_string(slot.RecordLength) +
                      " 1 " + slot.Summary->Title.Str() + "|" + slot.Summary->Keywords.Str());
  }
  flush();
  return p;
}

// Three entries, with two free records next to each other that a writable load joins.
std::string SampleCatalog() {
  return CatalogBytes(5,
                      EntryBytes(SizedEntry(60, "Chess", "games,\xFFstrategy")) + FreeRecord(40) +
                          FreeRecord(50) + EntryBytes(SizedEntry(70, "Paint", "graphics")) +
                          EntryBytes(SizedEntry(45, "Go", "games")),
                      "sample comment");
}

// The ways writing is refused: the file's permissions, its folder's (no journal can be
// made beside it), a read-only file system.
struct Protection {
  const char* name;
  IoResult result;
  bool folder_only;
  WriteProtection expected;
};
constexpr Protection kProtections[] = {
    {"no permission", io::AccessDenied, false, WriteProtection::NoPermission},
    {"folder without permission", io::AccessDenied, true, WriteProtection::NoPermission},
    {"read-only file system", io::WriteProtected, false, WriteProtection::ReadOnlyMedia},
};

class WriteProtectTest : public ::testing::TestWithParam<Protection> {
 protected:
  CatalogSession& session() { return *rig_.session; }
  StoreResult Load() { return LoadCatalog(session(), rig_.events); }
  void Protect() {
    const Protection& p = GetParam();
    if (p.folder_only) {
      rig_.files.FailNth(FaultOp::Create, 1, p.result, true);
      rig_.files.FailNth(FaultOp::WriteAccess, 1, p.result, true);
    } else {
      rig_.files.RefuseWriting(p.result);
    }
  }
  std::string Journal() const { return rig_.dir.File("TEST.QLX-journal"); }
  bool JournalExists() const { return ::access(Journal().c_str(), F_OK) == 0; }

  StoreRig rig_;
};

INSTANTIATE_TEST_SUITE_P(Protections, WriteProtectTest, ::testing::ValuesIn(kProtections),
                         [](const auto& param_info) {
                           std::string name = param_info.param.name;
                           for (char& c : name) {
                             if (c == ' ' || c == '-') c = '_';
                           }
                           return name;
                         });

TEST_P(WriteProtectTest, LoadsAsTheFileStandsWithoutWritingAnything) {
  const std::string bytes = SampleCatalog();
  // A writable load of the same bytes, for comparison: it joins the two free records.
  rig_.WriteFile(bytes);
  ASSERT_EQ(Load(), StoreOk);
  const IndexPicture writable = PictureOf(session());
  EXPECT_EQ(session().write_protection, WriteProtection::None);
  ClearCatalog(session(), rig_.events);
  ASSERT_NE(rig_.FileBytes(), bytes);

  rig_.WriteFile(bytes);
  Protect();
  const int writes = rig_.files.Calls(FaultOp::Write);
  ASSERT_EQ(Load(), StoreOk);
  EXPECT_TRUE(session().CatalogOpen);
  EXPECT_EQ(session().write_protection, GetParam().expected);
  const IndexPicture protected_load = PictureOf(session());
  EXPECT_EQ(session().index.RecordCount, 5);
  EXPECT_EQ(Joined(protected_load, session()), writable);
  EXPECT_EQ(protected_load.keywords, writable.keywords);
  EXPECT_EQ(protected_load.keywords,
            (std::vector<std::string>{"games=2", "graphics=1", "strategy=1"}));
  // Entries read from the file.
  EntryRecord paint;
  ASSERT_EQ(ReadEntry(session(), rig_.events, 4, paint), StoreOk);
  EXPECT_EQ(paint.Field(TitleField), "Paint");
  ClearCatalog(session(), rig_.events);
  EXPECT_EQ(rig_.files.Calls(FaultOp::Write), writes);
  EXPECT_EQ(rig_.FileBytes(), bytes);
  EXPECT_FALSE(JournalExists());
  EXPECT_TRUE(rig_.events.retry_results.empty());
}

// Every change command of the store, on the catalog loaded write-protected; each returns
// whether it reported success.
struct Change {
  const char* name;
  bool (*run)(StoreRig& rig);
};

bool AddOne(StoreRig& rig) {
  return AddEntry(*rig.session, rig.events, SizedEntry(50, "Added", "new")) > 0;
}
bool EditPaint(StoreRig& rig) {
  return ReplaceEntry(*rig.session, rig.events, 4, SizedEntry(80, "Paint II", "graphics,\xFFnew")) >
         0;
}
bool DeleteChess(StoreRig& rig) {
  int slot = 1;
  return DeleteEntry(*rig.session, rig.events, slot) == StoreOk;
}
bool DeleteLast(StoreRig& rig) {
  int slot = 5;
  return DeleteEntry(*rig.session, rig.events, slot) == StoreOk;
}
bool SaveComment(StoreRig& rig) {
  rig.session->path.Comment = "changed comment";
  return WriteCatalogHeader(*rig.session, rig.events) == StoreOk;
}
bool MergeInto(StoreRig& rig) {
  rig.dir.Write("SOURCE.QLX", CatalogBytes(2, EntryBytes(SizedEntry(50, "Merged 1", "new")) +
                                                  EntryBytes(SizedEntry(50, "Merged 2"))));
  CatalogPath source = rig.session->path;
  source.Name = "SOURCE";
  const MergeOutcome m = MergeCatalogFile(*rig.session, rig.events, source);
  return m.stop == MergeStop::Done && m.merged == 2;
}
bool Commit(StoreRig& rig) {
  return CommitCatalog(*rig.session, rig.events) == StoreOk;
}

constexpr Change kChanges[] = {
    {"add", AddOne},          {"edit", EditPaint},
    {"delete", DeleteChess},  {"delete last", DeleteLast},
    {"comment", SaveComment}, {"merge", MergeInto},
    {"commit", Commit},
};

TEST_P(WriteProtectTest, EveryChangeMeetsTheWriteProtectPromptAndEscChangesNothing) {
  for (const Change& change : kChanges) {
    SCOPED_TRACE(change.name);
    rig_.files.AllowWriting();
    rig_.WriteFile(SampleCatalog());
    Protect();
    ASSERT_EQ(Load(), StoreOk);
    const IndexPicture before = PictureOf(session());
    const std::string comment = session().path.Comment.Str();
    rig_.events.retry_results.clear();
    rig_.events.retry_answers.clear();  // Esc
    EXPECT_FALSE(change.run(rig_));
    EXPECT_EQ(rig_.events.retry_results, std::vector<IoResult>{io::WriteProtected});
    EXPECT_EQ(PictureOf(session()), before);
    EXPECT_FALSE(session().HeaderDirty);
    EXPECT_EQ(session().write_protection, GetParam().expected);
    EXPECT_EQ(rig_.FileBytes(), SampleCatalog());
    EXPECT_FALSE(JournalExists());
    session().path.Comment = comment;
    ClearCatalog(session(), rig_.events);
    EXPECT_EQ(rig_.FileBytes(), SampleCatalog());
  }
}

TEST_P(WriteProtectTest, EnterOnceWritingIsAllowedCompletesTheChangeThroughTheJournal) {
  for (const Change& change : kChanges) {
    SCOPED_TRACE(change.name);
    rig_.files.AllowWriting();
    rig_.WriteFile(SampleCatalog());
    Protect();
    ASSERT_EQ(Load(), StoreOk);
    rig_.events.retry_results.clear();
    // Enter while still protected asks again; then the user makes it writable and retries.
    rig_.events.retry_answers = {true, true};
    int asked = 0;
    rig_.events.while_asked = [&] {
      if (++asked == 2) rig_.files.AllowWriting();
    };
    const int creates = rig_.files.Calls(FaultOp::Create);
    EXPECT_TRUE(change.run(rig_));
    rig_.events.while_asked = nullptr;
    EXPECT_EQ(rig_.events.retry_results,
              (std::vector<IoResult>{io::WriteProtected, io::WriteProtected}));
    EXPECT_EQ(session().write_protection, WriteProtection::None);
    // The journal was made for the change (and emptied after it).
    EXPECT_GT(rig_.files.Calls(FaultOp::Create), creates);
    const std::vector<std::string> after = Titles(session());
    ClearCatalog(session(), rig_.events);
    EXPECT_FALSE(JournalExists());
    // The file holds what the index said: a fresh load (writable) finds the same entries.
    ASSERT_EQ(Load(), StoreOk);
    EXPECT_EQ(Titles(session()), after);
    EXPECT_NE(rig_.FileBytes(), SampleCatalog());
    ClearCatalog(session(), rig_.events);
  }
}

TEST_P(WriteProtectTest, AHotJournalIsAppliedInMemoryAndTheFilesStayAsTheyAre) {
  const std::string before = SampleCatalog();
  rig_.WriteFile(before);
  // A change interrupted after its journal became durable: the journal holds the
  // original bytes, the catalog a torn new entry in place of Chess and more at the end.
  {
    PosixFileSystem host;
    IoResult r = io::Ok;
    std::unique_ptr<File> file = host.Open(rig_.dir.File("TEST.QLX"), OpenMode::ReadWrite, r);
    ASSERT_TRUE(file);
    // What the change writes: a new entry over Chess, one more at the end, the count.
    const auto bytes_of = [](const std::string& text) {
      return std::vector<std::uint8_t>(text.begin(), text.end());
    };
    const std::vector<JournalImage::Saved> written = {
        {120, bytes_of(EntryBytes(SizedEntry(63, "Garbled")))},
        {before.size(), bytes_of(EntryBytes(SizedEntry(40, "Appended")))},
        {118, {6, 0}},
    };
    RollbackJournal journal(host, rig_.dir.File("TEST.QLX"));
    ASSERT_EQ(journal.Capture(*file, {{120, 63}, {118, 2}}, written), io::Ok);
    ASSERT_EQ(journal.Write(), io::Ok);
    // The crash came after every write but before the journal was emptied.
    for (const JournalImage::Saved& w : written) {
      file->Seek(w.offset);
      ASSERT_EQ(file->Write(w.bytes.data(), w.bytes.size()), io::Ok);
    }
    file->Close();
  }
  const std::string torn = rig_.FileBytes();
  const std::string journal = rig_.dir.Read("TEST.QLX-journal");
  ASSERT_FALSE(journal.empty());

  Protect();
  ASSERT_EQ(Load(), StoreOk);
  ASSERT_EQ(session().index.EntryCount, 3);
  EXPECT_EQ(session().index.Slots[1].Summary->Title, "Chess");
  EntryRecord chess;
  ASSERT_EQ(ReadEntry(session(), rig_.events, 1, chess), StoreOk);
  EXPECT_EQ(chess.Field(KeywordsField), "games,\xFFstrategy");
  std::uint64_t size = 0;
  ASSERT_EQ(session().file->Size(size), io::Ok);
  EXPECT_EQ(size, before.size());

  // A merge from the catalog, by another writable one, reads it the same way.
  rig_.files.AllowWriting();
  {
    CatalogSession other(rig_.files);
    other.path = session().path;
    other.path.Name = "OTHER";
    rig_.dir.Write("OTHER.QLX", CatalogBytes(0, ""));
    ASSERT_EQ(LoadCatalog(other, rig_.events), StoreOk);
    const MergeOutcome m = MergeCatalogFile(other, rig_.events, session().path);
    EXPECT_EQ(m.stop, MergeStop::Done);
    EXPECT_EQ(m.merged, 3);
    EXPECT_EQ(other.index.Slots[1].Summary->Title, "Chess");
    ClearCatalog(other, rig_.events);
  }
  EXPECT_EQ(rig_.FileBytes(), torn);
  EXPECT_EQ(rig_.dir.Read("TEST.QLX-journal"), journal);

  // Writable at last, a change first puts the file back, then adds to it.
  rig_.events.retry_answers = {true};
  EXPECT_GT(AddEntry(session(), rig_.events, SizedEntry(50, "Added", "new")), 0);
  ClearCatalog(session(), rig_.events);
  ASSERT_EQ(Load(), StoreOk);
  EXPECT_EQ(session().index.EntryCount, 4);
  EXPECT_EQ(session().index.Slots[1].Summary->Title, "Chess");
  EXPECT_EQ(rig_.FileBytes().substr(0, 120 + 63), before.substr(0, 120 + 63));
  ClearCatalog(session(), rig_.events);
  EXPECT_FALSE(JournalExists());
  Protect();
  ClearCatalog(session(), rig_.events);
}

// Another program: readers share a write-protected catalog; a writer is kept out, and the
// protected one cannot open while a writer holds it.
TEST(WriteProtectLockTest, ReadersShareAndAWriterIsKeptOut) {
  StoreRig rig;
  rig.WriteFile(SampleCatalog());
  rig.files.RefuseWriting(io::WriteProtected);
  ASSERT_EQ(LoadCatalog(*rig.session, rig.events), StoreOk);
  const auto second_program = [&](bool writable) {
    const pid_t child = ::fork();
    if (child == 0) {
      PosixFileSystem host;
      FaultFileSystem files(host);
      if (!writable) files.RefuseWriting(io::WriteProtected);
      testing::ScriptedStoreEvents events;
      CatalogSession second(files);
      second.path = rig.session->path;
      ::_exit(LoadCatalog(second, events) == StoreOk ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  EXPECT_EQ(second_program(false), 0);
  EXPECT_EQ(second_program(true), 1);
  // Made writable while another program reads it: the change cannot take the file for
  // writing and fails; the catalog stays write-protected and readable, the file as it was.
  {
    int ready[2], release[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t reader = ::fork();
    if (reader == 0) {
      ::close(release[1]);
      PosixFileSystem host;
      IoResult r = io::Ok;
      std::unique_ptr<File> file = host.Open(rig.dir.File("TEST.QLX"), OpenMode::Read, r);
      const char ok = file && file->Lock(LockMode::Shared) == io::Ok ? 'y' : 'n';
      [[maybe_unused]] const ssize_t w = ::write(ready[1], &ok, 1);
      char c;
      [[maybe_unused]] const ssize_t g = ::read(release[0], &c, 1);
      ::_exit(0);
    }
    char ok = 0;
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    ASSERT_EQ(ok, 'y');
    rig.files.AllowWriting();
    rig.events.retry_answers = {true};
    EXPECT_LT(AddEntry(*rig.session, rig.events, SizedEntry(50, "Added")), 0);
    EXPECT_NE(rig.session->write_protection, WriteProtection::None);
    EntryRecord chess;
    EXPECT_EQ(ReadEntry(*rig.session, rig.events, 1, chess), StoreOk);
    EXPECT_EQ(chess.Field(TitleField), "Chess");
    EXPECT_EQ(rig.FileBytes(), SampleCatalog());
    ::close(release[1]);
    ::waitpid(reader, nullptr, 0);
    for (const int fd : {ready[0], ready[1], release[0]}) ::close(fd);
  }
  // Once it has gone, the change takes the file for writing.
  rig.files.AllowWriting();
  rig.events.retry_answers = {true};
  EXPECT_GT(AddEntry(*rig.session, rig.events, SizedEntry(50, "Added")), 0);
  EXPECT_EQ(rig.session->write_protection, WriteProtection::None);
  // Now it holds the file for writing: a reader is kept out.
  EXPECT_EQ(second_program(false), 1);
  ClearCatalog(*rig.session, rig.events);
}

}  // namespace
}  // namespace qlz

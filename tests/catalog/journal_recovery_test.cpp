// Journals that do not belong to the catalog beside them, as a crash, a restore from a
// backup, a copy or a hostile hand leaves them: the store's opening (the program's load,
// and every writing qlzcat command) and qlzcat's reading commands meet each one. Nothing
// the rules refuse is applied, the catalog stays byte for byte as it was, and the journal
// is set aside (by the writers, told once) or left alone (by the readers), never deleted.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "catalog/catalog_change.h"
#include "catalog/catalog_index.h"
#include "catalog/entry_storage.h"
#include "catalog/rollback_journal.h"
#include "platform/posix_file_system.h"
#include "qlzcat/commands.h"
#include "store_rig.h"
#include "support/fault_file_system.h"
#include "support/forwarding_file_system.h"

namespace qlz::testing {
namespace {

// Store events that keep what the store tells.
class TellingEvents : public PlainStoreEvents {
 public:
  void JournalSetAside(std::string_view, std::string_view journal, std::string_view as,
                       std::string_view reason) override {
    told.push_back(std::string(journal) + " -> " + std::string(as) + " (" + std::string(reason) +
                   ")");
  }
  void JournalLeftInPlace(std::string_view, std::string_view journal, std::string_view reason,
                          bool) override {
    told.push_back(std::string(journal) + " left in place (" + std::string(reason) + ")");
  }
  void LeftoverKept(std::string_view path, IoResult) override { kept.push_back(std::string(path)); }
  bool RetryDeviceError(IoResult result, bool writing, std::string_view, int) override {
    asked.push_back({result, writing});
    return false;
  }
  std::vector<std::string> told;
  std::vector<std::string> kept;
  std::vector<std::pair<IoResult, bool>> asked;
};

std::string Text(const std::vector<std::uint8_t>& v) {
  return std::string(v.begin(), v.end());
}

class JournalRecoveryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    catalog_ =
        CatalogBytes(2, EntryBytes(SizedEntry(80, "Alpha")) + EntryBytes(SizedEntry(90, "Beta")));
    dir_.Write("TEST.QLX", catalog_);
  }
  std::string Path(const std::string& name = "TEST.QLX") const { return dir_.File(name); }
  FileIdentity IdentityOf(const std::string& name) {
    FileStatus status;
    EXPECT_EQ(posix_.Status(Path(name), true, status), io::Ok);
    return status.identity;
  }
  // The journal of a change of name (its first bytes then torn into the file when tear):
  // a genuine journal, as a crash between the journal and the catalog's sync leaves it.
  std::string GenuineJournal(const std::string& name, bool tear) {
    IoResult r = io::Ok;
    std::unique_ptr<File> file = posix_.Open(Path(name), OpenMode::ReadWrite, r);
    EXPECT_TRUE(file);
    std::uint64_t size = 0;
    file->Size(size);
    RollbackJournal journal(posix_, Path(name));
    // The change: a new record count and the start of a record over the first one.
    const std::string change("\x03\x00\x07\x07\x07", 5);
    EXPECT_EQ(journal.Capture(*file, {{118, size - 118}},
                              {{118, std::vector<std::uint8_t>(change.begin(), change.end())}}),
              io::Ok);
    EXPECT_EQ(journal.Write(), io::Ok);
    if (tear) {
      EXPECT_EQ(file->Seek(118), io::Ok);
      EXPECT_EQ(file->Write(change.data(), 3), io::Ok);
    }
    file->Close();
    const std::string bytes = dir_.Read(name + "-journal");
    std::remove(Path(name + "-journal").c_str());
    return bytes;
  }
  std::string Forged(JournalImage image) {
    image.identity = IdentityOf("TEST.QLX");
    return Text(EncodeJournal(image));
  }
  std::unique_ptr<CatalogSession> Session(FileSystem& files) {
    auto s = std::make_unique<CatalogSession>(files);
    s->path.Dir = dir_.Dir();
    s->path.Name = "TEST";
    s->path.Ext = ".QLX";
    return s;
  }
  int Qlzcat(std::vector<std::string> args, std::string& err) {
    std::ostringstream out, errors;
    const int status = RunQlzcat(args, posix_, out, errors);
    err = errors.str();
    return status;
  }
  bool Exists(const std::string& name) {
    FileStatus status;
    return posix_.Status(Path(name), false, status) == io::Ok;
  }

  ScratchDir dir_;
  PosixFileSystem posix_;
  std::string catalog_;
};

TEST_F(JournalRecoveryTest, AHostileJournalIsNeverAppliedAndNeverLost) {
  enum class Kind { File, Directory, Fifo, CatalogLink };
  struct Case {
    const char* name;
    std::function<std::string()> journal;  // the journal's bytes (Kind::File)
    bool torn = false;                     // the catalog holds a torn change
    Kind kind = Kind::File;
    const char* reason = "damaged";
  };
  const auto image = [&](std::uint64_t old_size,
                         std::vector<std::pair<std::uint64_t, std::vector<std::uint8_t>>> rs) {
    std::vector<JournalImage::Saved> regions;
    for (auto& [offset, bytes] : rs) regions.push_back({offset, bytes});
    JournalImage i;
    i.old_size = old_size;
    i.old_crc = Crc32Of(reinterpret_cast<const std::uint8_t*>(catalog_.data()), catalog_.size());
    i.regions = std::move(regions);
    return i;
  };
  const std::uint64_t size = catalog_.size();
  const std::vector<std::uint8_t> junk(8, 0xEE);
  const Case cases[] = {
      {"old size 0", [&] { return Forged(image(0, {})); }},
      {"region past the old size",
       [&] {
         return Forged(image(size, {{size - 4, junk}}));
       }},
      {"overlapping regions",
       [&] {
         return Forged(image(size, {{130, junk}, {134, junk}}));
       }},
      {"offset near 2^63",
       [&] {
         return Forged(image(size, {{(1ull << 63) - 2, junk}}));
       }},
      {"offset near 2^64",
       [&] {
         return Forged(image(size, {{~0ull - 3, junk}}));
       }},
      {"old size 2^40", [&] { return Forged(image(1ull << 40, {})); }},
      {"old size 2^63", [&] { return Forged(image(1ull << 63, {})); }},
      {"truncated",
       [&] {
         std::string j = GenuineJournal("TEST.QLX", true);
         return j.substr(0, j.size() - 10);
       },
       true},
      {"bad checksum",
       [&] {
         std::string j = GenuineJournal("TEST.QLX", true);
         j[j.size() / 2] ^= 0x40;
         return j;
       },
       true},
      {"bad magic",
       [&] {
         std::string j = GenuineJournal("TEST.QLX", true);
         j.replace(0, 8, "NOTAJRNL");
         return j;
       },
       true},
      {"older format",
       [&] {
         std::string j = GenuineJournal("TEST.QLX", true);
         j.replace(0, 8, "QLXJRNL1");
         return j;
       },
       true, Kind::File, "of an older version"},
      {"another catalog's genuine journal",
       [&] {
         dir_.Write("OTHER.QLX", CatalogBytes(1, EntryBytes(SizedEntry(70, "Other"))));
         return GenuineJournal("OTHER.QLX", false);
       },
       false, Kind::File, "of another file"},
      {"a stale genuine journal beside a newer catalog",
       [&] {
         const std::string j = GenuineJournal("TEST.QLX", false);
         // The catalog changed since, through the store.
         PlainStoreEvents events;
         auto s = Session(posix_);
         EXPECT_EQ(LoadCatalog(*s, events), StoreOk);
         EXPECT_GT(AddEntry(*s, events, SizedEntry(60, "Gamma")), 0);
         CloseCatalogAtExit(*s, events);
         return j;
       },
       false, Kind::File, "out of date"},
      {"a directory by the journal's name", nullptr, false, Kind::Directory, "not a file"},
      {"a named pipe by the journal's name", nullptr, false, Kind::Fifo, "not a file"},
      {"another name of the catalog file", nullptr, false, Kind::CatalogLink, "the catalog itself"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Four openings: the store's, a qlzcat reading command's, a qlzcat writing command's,
    // and the store's of a catalog on a write-protected disk (where nothing can be set
    // aside).
    for (int opener = 0; opener < 4; ++opener) {
      SCOPED_TRACE(opener == 0   ? "store"
                   : opener == 1 ? "qlzcat check"
                   : opener == 2 ? "qlzcat keywords"
                                 : "store, write-protected");
      std::vector<std::string> names;
      posix_.ListFiles(dir_.Dir(), names);
      for (const std::string& n : names) std::remove(Path(n).c_str());
      ::rmdir(Path("TEST.QLX-journal").c_str());
      ::unlink(Path("TEST.QLX-journal").c_str());
      ::rmdir(Path("TEST.QLX-journal-refused").c_str());
      ::unlink(Path("TEST.QLX-journal-refused").c_str());
      dir_.Write("TEST.QLX", catalog_);
      std::string journal;
      if (c.kind == Kind::File) {
        journal = c.journal();
        dir_.Write("TEST.QLX-journal", journal);
      } else if (c.kind == Kind::CatalogLink) {
        ASSERT_EQ(::link(Path().c_str(), Path("TEST.QLX-journal").c_str()), 0);
      } else if (c.kind == Kind::Directory) {
        ASSERT_EQ(::mkdir(Path("TEST.QLX-journal").c_str(), 0700), 0);
      } else {
        ASSERT_EQ(::mkfifo(Path("TEST.QLX-journal").c_str(), 0600), 0);
      }
      const std::string before = dir_.Read("TEST.QLX");
      if (c.torn) {
        ASSERT_NE(before, catalog_);
      }
      std::string err;
      TellingEvents events;
      if (opener == 0) {
        auto s = Session(posix_);
        const StoreResult r = LoadCatalog(*s, events);
        EXPECT_TRUE(r == StoreOk || r == StoreDamaged || r == StoreReadError) << r;
        CloseCatalogAtExit(*s, events);
        ASSERT_EQ(events.told.size(), 1u);
        EXPECT_NE(events.told[0].find(std::string("(") + c.reason + ")"), std::string::npos)
            << events.told[0];
      } else if (opener == 1) {
        // A journal that does not belong is a problem of the catalog: check fails.
        EXPECT_EQ(Qlzcat({"check", Path()}, err), 1);
        EXPECT_NE(err.find("does not belong"), std::string::npos) << err;
        EXPECT_NE(err.find(std::string("(") + c.reason + ")"), std::string::npos) << err;
      } else if (opener == 2) {
        Qlzcat({"keywords", "--rename", "KW", "KX", Path()}, err);
        EXPECT_NE(err.find("set aside"), std::string::npos) << err;
      } else {
        FaultFileSystem protected_disk(posix_);
        protected_disk.FailNth(FaultOp::WriteAccess, 1, io::WriteProtected, true);
        auto s = Session(protected_disk);
        const StoreResult r = LoadCatalog(*s, events);
        EXPECT_TRUE(r == StoreOk || r == StoreDamaged || r == StoreReadError) << r;
        CloseCatalogAtExit(*s, events);
        // Told once that it was not applied, and left where it is.
        ASSERT_EQ(events.told.size(), 1u);
        EXPECT_EQ(events.told[0], Path("TEST.QLX-journal") + " left in place (" + c.reason + ")");
      }
      // Nothing applied: the catalog as it was (the writing command may have changed
      // nothing else, there being no keyword KW).
      EXPECT_EQ(dir_.Read("TEST.QLX"), before);
      if (opener == 1 || opener == 3) {
        // A reader, and a store that may not write, leave everything as it is.
        EXPECT_TRUE(Exists("TEST.QLX-journal"));
        EXPECT_FALSE(Exists("TEST.QLX-journal-refused"));
        if (c.kind == Kind::File) {
          EXPECT_EQ(dir_.Read("TEST.QLX-journal"), journal);
        }
        continue;
      }
      EXPECT_FALSE(Exists("TEST.QLX-journal"));
      EXPECT_TRUE(Exists("TEST.QLX-journal-refused"));
      if (c.kind == Kind::File) {
        EXPECT_EQ(dir_.Read("TEST.QLX-journal-refused"), journal);
      }
    }
  }
}

// The control: a genuine journal of a torn change is applied by every opening, in memory
// by a reader.
TEST_F(JournalRecoveryTest, AGenuineJournalOfATornChangeIsRolledBack) {
  const std::string journal = GenuineJournal("TEST.QLX", true);
  dir_.Write("TEST.QLX-journal", journal);
  const std::string torn = dir_.Read("TEST.QLX");
  std::vector<std::uint8_t> bytes;
  JournalFinding finding;
  ASSERT_EQ(ReadCatalogRestored(posix_, Path(), bytes, finding), io::Ok);
  EXPECT_EQ(finding.state, JournalState::Hot);
  EXPECT_EQ(Text(bytes), catalog_);
  EXPECT_EQ(dir_.Read("TEST.QLX"), torn);
  TellingEvents events;
  auto s = Session(posix_);
  ASSERT_EQ(LoadCatalog(*s, events), StoreOk);
  EXPECT_EQ(s->index.EntryCount, 2);
  CloseCatalogAtExit(*s, events);
  EXPECT_TRUE(events.told.empty());
  EXPECT_EQ(dir_.Read("TEST.QLX"), catalog_);
  EXPECT_FALSE(Exists("TEST.QLX-journal"));
}

// A journal torn while being written (the catalog untouched) and an empty one go
// silently; so does a journal whose catalog already stands as it stood before.
TEST_F(JournalRecoveryTest, TornEmptyAndIdleJournalsAreRemovedSilently) {
  const std::string genuine = GenuineJournal("TEST.QLX", false);
  const std::string cases[] = {"",
                               genuine.substr(0, 1),
                               genuine.substr(0, 30),
                               std::string(4096, '\0'),
                               genuine.substr(0, genuine.size() / 2),
                               genuine};
  for (const std::string& journal : cases) {
    SCOPED_TRACE(journal.size());
    dir_.Write("TEST.QLX-journal", journal);
    TellingEvents events;
    auto s = Session(posix_);
    ASSERT_EQ(LoadCatalog(*s, events), StoreOk);
    CloseCatalogAtExit(*s, events);
    EXPECT_TRUE(events.told.empty());
    EXPECT_FALSE(Exists("TEST.QLX-journal"));
    EXPECT_FALSE(Exists("TEST.QLX-journal-refused"));
    EXPECT_EQ(dir_.Read("TEST.QLX"), catalog_);
  }
}

// A journal that cannot be set aside (its set-aside names all taken by directories the
// rename cannot replace, here by one unwritable directory) stops the load and is named.
TEST_F(JournalRecoveryTest, AJournalThatCannotBeReadOrSetAsideStopsTheLoad) {
  dir_.Write("TEST.QLX-journal", Forged([] {
               JournalImage i;
               i.old_size = 0;
               return i;
             }()));
  FaultFileSystem faults(posix_);
  faults.FailNth(FaultOp::Rename, 1, io::AccessDenied, true);
  TellingEvents events;
  auto s = Session(faults);
  EXPECT_EQ(LoadCatalog(*s, events), StoreJournalBlocked);
  EXPECT_EQ(s->blocked_journal, Path("TEST.QLX-journal"));
  EXPECT_FALSE(s->CatalogOpen);
  EXPECT_TRUE(Exists("TEST.QLX-journal"));
  EXPECT_EQ(dir_.Read("TEST.QLX"), catalog_);
  // Unreadable: a read fault on the journal, given up.
  faults.ClearAll();
  faults.FailNth(FaultOp::Read, 1, io::ReadFault, true);
  auto t = Session(faults);
  EXPECT_EQ(LoadCatalog(*t, events), StoreJournalBlocked);
  faults.ClearAll();
}

// A file that appears by the set-aside name just before the journal takes that name (a
// check that finds the name free, then a rename, would replace it) is kept: the journal
// goes to the next free name.
TEST_F(JournalRecoveryTest, SettingAsideNeverReplacesAFileThatAppearedByTheName) {
  // The file appears the first time the name is looked at or given; a look sees the
  // name still free.
  class AppearingFile : public ForwardingFileSystem {
   public:
    AppearingFile(FileSystem& inner, std::function<void()> plant)
        : ForwardingFileSystem(inner), plant_(std::move(plant)) {}
    IoResult Status(std::string_view path, bool follow, FileStatus& status) override {
      if (Plant(path)) return io::FileNotFound;
      return Inner().Status(path, follow, status);
    }
    IoResult Link(std::string_view existing, std::string_view name) override {
      Plant(name);
      return Inner().Link(existing, name);
    }
    IoResult Rename(std::string_view from, std::string_view to) override {
      Plant(to);
      return Inner().Rename(from, to);
    }
    IoResult RenameNoReplace(std::string_view from, std::string_view to) override {
      Plant(to);
      return Inner().RenameNoReplace(from, to);
    }

   private:
    bool Plant(std::string_view name) {
      if (planted_ || !name.ends_with("-journal-refused")) return false;
      planted_ = true;
      plant_();
      return true;
    }
    std::function<void()> plant_;
    bool planted_ = false;
  };
  const std::string journal = Forged(JournalImage{});
  dir_.Write("TEST.QLX-journal", journal);
  AppearingFile files(posix_, [&] { dir_.Write("TEST.QLX-journal-refused", "EVIDENCE"); });
  TellingEvents events;
  auto s = Session(files);
  EXPECT_EQ(LoadCatalog(*s, events), StoreOk);
  CloseCatalogAtExit(*s, events);
  EXPECT_EQ(dir_.Read("TEST.QLX-journal-refused"), "EVIDENCE");
  EXPECT_EQ(dir_.Read("TEST.QLX-journal-refused.2"), journal);
  EXPECT_FALSE(Exists("TEST.QLX-journal"));
  ASSERT_EQ(events.told.size(), 1u);
  EXPECT_NE(events.told[0].find("-> " + Path("TEST.QLX-journal-refused.2")), std::string::npos)
      << events.told[0];
  EXPECT_EQ(dir_.Read("TEST.QLX"), catalog_);
}

// The leftovers of an interrupted create and of a close whose removal failed.
TEST_F(JournalRecoveryTest, LeftoversAreRemovedAtTheNextOpeningOrReported) {
  ASSERT_EQ(::link(Path().c_str(), Path("TEST.QLX-new").c_str()), 0);
  dir_.Write("OTHER.QLX-new", "not ours");
  TellingEvents events;
  auto s = Session(posix_);
  ASSERT_EQ(LoadCatalog(*s, events), StoreOk);
  EXPECT_FALSE(Exists("TEST.QLX-new"));
  // A change leaves an empty journal open; its removal at close fails twice: reported.
  ASSERT_EQ(WriteCatalogHeader(*s, events), StoreOk);
  CloseCatalogAtExit(*s, events);
  EXPECT_TRUE(events.kept.empty());
  EXPECT_FALSE(Exists("TEST.QLX-journal"));

  FaultFileSystem failing(posix_);
  auto t = Session(failing);
  ASSERT_EQ(LoadCatalog(*t, events), StoreOk);
  ASSERT_EQ(WriteCatalogHeader(*t, events), StoreOk);
  failing.FailNth(FaultOp::Remove, 1, io::AccessDenied, true);
  CloseCatalogAtExit(*t, events);
  EXPECT_EQ(failing.Failures(FaultOp::Remove), 2);
  ASSERT_EQ(events.kept.size(), 1u);
  EXPECT_EQ(events.kept[0], Path("TEST.QLX-journal"));
  // The empty journal left goes at the next opening.
  failing.ClearAll();
  ASSERT_TRUE(Exists("TEST.QLX-journal"));
  auto u = Session(posix_);
  ASSERT_EQ(LoadCatalog(*u, events), StoreOk);
  EXPECT_FALSE(Exists("TEST.QLX-journal"));
  CloseCatalogAtExit(*u, events);
  EXPECT_TRUE(Exists("OTHER.QLX-new"));
}

// A file put in the catalog's place between the open and the lock is never edited: the
// store opens again and works on the file the name now leads to.
TEST_F(JournalRecoveryTest, AFileReplacedBetweenOpenAndLockIsNeverEdited) {
  FaultFileSystem faults(posix_);
  int swaps = 0;
  const std::string replacement = CatalogBytes(1, EntryBytes(SizedEntry(50, "Replacement")));
  faults.BeforeLock([&](const std::string& path) {
    if (swaps++ > 0 || path != Path()) return;
    // Another program writes a new catalog and renames it over the name.
    dir_.Write("TEST.QLX.tmp", replacement);
    ASSERT_EQ(std::rename(Path("TEST.QLX.tmp").c_str(), Path().c_str()), 0);
  });
  // The old file stays reachable through a second name, to see that it is not written.
  ASSERT_EQ(::link(Path().c_str(), Path("OLD.QLX").c_str()), 0);
  TellingEvents events;
  auto s = Session(faults);
  ASSERT_EQ(LoadCatalog(*s, events), StoreOk);
  EXPECT_EQ(s->index.EntryCount, 1);
  ASSERT_GT(AddEntry(*s, events, SizedEntry(40, "Added")), 0);
  CloseCatalogAtExit(*s, events);
  EXPECT_GE(swaps, 2);
  EXPECT_EQ(dir_.Read("OLD.QLX"), catalog_);
  auto t = Session(posix_);
  ASSERT_EQ(LoadCatalog(*t, events), StoreOk);
  EXPECT_EQ(t->index.EntryCount, 2);
}

// A header that cannot be read fails the load after the read prompt: the comment is not
// taken as empty (a comment saved later would replace the one on disk). A header read
// whole gives the load the comment the file holds.
TEST_F(JournalRecoveryTest, AHeaderThatCannotBeReadFailsTheLoad) {
  dir_.Write(
      "TEST.QLX",
      CatalogBytes(2, EntryBytes(SizedEntry(80, "Alpha")) + EntryBytes(SizedEntry(90, "Beta")),
                   "stored comment"));
  for (const IoResult failure : {io::ReadFault, io::DiskFull}) {
    SCOPED_TRACE(failure);
    FaultFileSystem faults(posix_);
    faults.FailNth(FaultOp::Read, 1, failure);
    TellingEvents events;
    auto s = Session(faults);
    s->path.Comment = "chooser's comment";
    EXPECT_EQ(LoadCatalog(*s, events), StoreReadError);
    EXPECT_FALSE(s->CatalogOpen);
    EXPECT_EQ(faults.Failures(FaultOp::Read), 1);
    // The read prompt for the recoverable one, none for a full disk.
    EXPECT_EQ(events.asked.size(), failure == io::ReadFault ? 1u : 0u);
  }
  TellingEvents events;
  auto s = Session(posix_);
  ASSERT_EQ(LoadCatalog(*s, events), StoreOk);
  EXPECT_EQ(s->path.Comment.Str(), "stored comment");
}

// Names that lead to no regular file are refused before anything is read or written.
TEST_F(JournalRecoveryTest, ACatalogNameThatIsNoRegularFileIsRefused) {
  ASSERT_EQ(::mkdir(Path("DIR.QLX").c_str(), 0700), 0);
  ASSERT_EQ(::mkfifo(Path("PIPE.QLX").c_str(), 0600), 0);
  ASSERT_EQ(::symlink("/dev/zero", Path("ZERO.QLX").c_str()), 0);
  for (const char* name : {"DIR", "PIPE", "ZERO"}) {
    SCOPED_TRACE(name);
    TellingEvents events;
    auto s = Session(posix_);
    s->path.Name = name;
    EXPECT_EQ(LoadCatalog(*s, events), StoreNotAFile);
    EXPECT_FALSE(s->CatalogOpen);
    std::vector<std::uint8_t> bytes;
    JournalFinding finding;
    EXPECT_EQ(ReadCatalogRestored(posix_, Path(std::string(name) + ".QLX"), bytes, finding),
              io::AccessDenied);
  }
  // A leftover building name that is a link to a device is left alone by a create.
  ASSERT_EQ(::symlink("/dev/null", Path("NEW.QLX-new").c_str()), 0);
  TellingEvents events;
  auto s = Session(posix_);
  s->path.Name = "NEW";
  EXPECT_EQ(CreateCatalog(*s, events), StoreWriteError);
  EXPECT_FALSE(Exists("NEW.QLX"));
  FileStatus status;
  ASSERT_EQ(posix_.Status(Path("NEW.QLX-new"), false, status), io::Ok);
  EXPECT_EQ(status.type, FileType::Link);
}

}  // namespace
}  // namespace qlz::testing

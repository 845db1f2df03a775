// The entry form on an in-memory terminal with the built screen library, a catalog session
// on a scratch directory with a fault-injecting file layer, and a terminal that keeps the
// whole grid and the cursor as they were at every key read.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "catalog/catalog_index.h"
#include "catalog/catalog_session.h"
#include "catalog/entry_storage.h"
#include "catalog/store_events.h"
#include "catalog/store_rig.h"
#include "dialogs/command_context.h"
#include "editor/form_layout.h"
#include "platform/char_keys.h"
#include "platform/posix_file_system.h"
#include "platform/scratch_dir.h"
#include "screen/color_scheme.h"
#include "screen/screen_library.h"
#include "screen/text_screen.h"
#include "support/fault_file_system.h"
#include "support/recording_terminal.h"
#include "widgets/screen_stack.h"
#include "widgets/ui.h"

namespace qlz::testing {

// What the terminal showed when a key was read.
struct Shown {
  const Snapshot* shot = nullptr;
  int row = 0;
  int col = 0;
  std::string text;

  const Cell& At(int r, int c) const { return shot->At(r, c); }
  std::string Row(int r, int c, int length) const {
    std::string s;
    for (int i = c; i < c + length; ++i) s += static_cast<char>(At(r, i).ch);
    return s;
  }
};

// The form position whose field holds the cursor at (row, col), 0 if none: text fields
// from their first cell to just after their last, toggles and the category field at their
// first cell, the option bar anywhere on its row.
inline int PositionAt(int row, int col) {
  for (int pos = 1; pos <= kFormFieldCount; ++pos) {
    const FormField& f = FormFieldAt(pos);
    if (f.Row != row) continue;
    if (f.Kind == FieldKind::OptionBar) return pos;
    if (col == f.Column) return pos;
    if (f.Kind == FieldKind::Text && col > f.Column && col <= f.Column + f.Width) return pos;
  }
  return 0;
}

// The attribute of the current field's two bracket cells: the editing background with
// the brackets' foreground.
inline std::uint8_t MarkerAttrOf(const ColorScheme& c) {
  return static_cast<std::uint8_t>((c.Colors[6] & 0xF0) | (c.Colors[9] & 0x0F));
}

class EditorRig {
 public:
  EditorRig() : session(std::make_unique<CatalogSession>(files)) {
    screen.DetectVideo();
    library.SetDataDirectory(QLZ_TEST_LIBRARY_DIR);
    EXPECT_EQ(library.OpenScreenLibrary("VUZODUZA.TSL", [] {}), 0);
    library.LoadColorScheme(ui.colors);
    session->path.Dir = dir.Dir();
    session->path.Name = "TEST";
    session->path.Ext = ".QLX";
  }

  void Keys(std::initializer_list<KeyCode> keys) { terminal.PressKeys(keys); }
  void Type(const std::string& text) { terminal.TypeText(text); }
  void Tabs(int n) {
    for (int i = 0; i < n; ++i) terminal.PressKey(keys::Tab);
  }
  // The form background, as the commands show it before the form.
  void ShowForm() { library.ShowScreen(1, 1, 11); }
  // The screens of the key reads so far, oldest first.
  const std::vector<Shown>& Shots() {
    const auto& snapshots = terminal.snapshots;
    if (shots_.size() != snapshots.size()) {
      shots_.clear();
      for (std::size_t i = 0; i < snapshots.size(); ++i) {
        shots_.push_back(Shown{&snapshots[i], snapshots[i].cursor_row, snapshots[i].cursor_col,
                               terminal.Seen()[i]});
      }
    }
    return shots_;
  }
  // The form position the cursor was in at key read i (from the end when negative).
  int PosAtRead(int i) const {
    const auto& seen = terminal.snapshots;
    const Snapshot& s =
        seen[static_cast<std::size_t>(i < 0 ? static_cast<int>(seen.size()) + i : i)];
    return PositionAt(s.cursor_row, s.cursor_col);
  }
  std::string FileBytes() const { return dir.Read("TEST.QLX"); }

  ScratchDir dir;
  PosixFileSystem posix;
  FaultFileSystem files{posix};
  RecordingTerminal terminal;
  ScreenStack stack{terminal, files};
  TextScreen& screen = stack.screen;
  ScreenLibrary& library = stack.library;
  Ui& ui = stack.ui;
  std::unique_ptr<CatalogSession> session;
  RememberedChoices choices;
  CommandContext Context() { return {ui, *session, choices}; }

 private:
  std::vector<Shown> shots_;
};

// Writes TEST.QLX with these entries and loads it as the open catalog.
inline void OpenCatalog(EditorRig& rig, const std::vector<EntryRecord>& entries = {}) {
  std::string records;
  for (const EntryRecord& e : entries) records += EntryBytes(e);
  rig.dir.Write("TEST.QLX", CatalogBytes(static_cast<std::uint16_t>(entries.size()), records));
  PlainStoreEvents events;
  ASSERT_EQ(LoadCatalog(*rig.session, events), StoreOk);
}

// The entries a fresh load of the file as it stands gives, in slot order: the catalog
// and its journal, if one is there, copied elsewhere (the open catalog stays locked) and
// loaded there, which rolls back what the journal holds.
inline std::vector<EntryRecord> ReloadFile(const EditorRig& rig) {
  ScratchDir copy;
  copy.Write("TEST.QLX", rig.dir.Read("TEST.QLX"));
  if (std::filesystem::exists(rig.dir.File("TEST.QLX-journal"))) {
    copy.Write("TEST.QLX-journal", rig.dir.Read("TEST.QLX-journal"));
  }
  PosixFileSystem files;
  CatalogSession session(files);
  session.path = rig.session->path;
  session.path.Dir = copy.Dir();
  PlainStoreEvents events;
  std::vector<EntryRecord> entries;
  EXPECT_EQ(LoadCatalog(session, events), StoreOk);
  for (int slot = 1; slot <= session.index.RecordCount; ++slot) {
    if (session.index.Slots[slot].Kind != kEntryRecordKind) continue;
    EntryRecord e;
    EXPECT_EQ(ReadEntry(session, events, slot, e), StoreOk);
    entries.push_back(e);
  }
  CloseCatalogAtExit(session, events);
  return entries;
}

// The use count of a keyword in the session's dictionary, 0 if absent.
inline int UsesOf(const CatalogSession& s, std::string_view keyword) {
  for (const KeywordNode* n = s.keywords.Head; n != nullptr; n = n->Next) {
    if (n->Text() == keyword) return n->UseCount;
  }
  return 0;
}

// A store that fails at each call of op in turn, then is retried or abandoned. First a
// fault-free run counts the calls of op that run makes (clean checks that run); then, for
// each of those calls and once with a second F4 and once with Esc, a fresh rig on catalog
// gets script's keys with that call failing, the key that closes the message, the second
// F4 and its Y followed by end_keys, or Esc and Y, and run. check sees each of those rigs
// once the failure is known to have happened exactly once.
inline void SweepStoreFaults(FaultOp op, const std::vector<EntryRecord>& catalog,
                             const std::function<void(EditorRig&)>& script,
                             std::initializer_list<KeyCode> end_keys,
                             const std::function<void(EditorRig&)>& run,
                             const std::function<void(EditorRig&)>& clean,
                             const std::function<void(EditorRig&, bool retry)>& check) {
  int steps = 0;
  {
    EditorRig rig;
    OpenCatalog(rig, catalog);
    script(rig);
    rig.Keys(end_keys);
    const int before = rig.files.Calls(op);
    run(rig);
    steps = rig.files.Calls(op) - before;
    clean(rig);
    if (::testing::Test::HasFatalFailure()) return;
  }
  ASSERT_GT(steps, 0);
  for (const bool retry : {true, false}) {
    for (int n = 1; n <= steps; ++n) {
      SCOPED_TRACE((retry ? "second F4, failing call " : "abandoned, failing call ") +
                   std::to_string(n));
      EditorRig rig;
      OpenCatalog(rig, catalog);
      rig.files.FailNth(op, n, io::DiskFull);
      script(rig);
      rig.Type("x");  // closes the message
      if (retry) {
        rig.Keys({keys::F4});
        rig.Type("y");
        rig.Keys(end_keys);
      } else {
        rig.Keys({keys::Esc});
        rig.Type("y");
      }
      run(rig);
      ASSERT_EQ(rig.files.Failures(op), 1);
      check(rig, retry);
    }
  }
}

inline EntryRecord Titled(const std::string& title, const std::string& keywords = "") {
  EntryRecord e;
  e.Field(TitleField) = title;
  e.Field(KeywordsField) = keywords;
  return e;
}

}  // namespace qlz::testing

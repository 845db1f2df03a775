// A session for the catalog commands: scratch directory, fault-injecting files, the built
// screen library with its colours, and a terminal that keeps what the screen showed at
// every key read, so that a message that closed itself can still be read.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalog/catalog_index.h"
#include "catalog/store_rig.h"
#include "platform/char_keys.h"

namespace qlz::testing {

class RecordingTerminal : public MemoryTerminal {
 public:
  KeyCode ReadKey() override {
    seen_.push_back(ScreenText());
    return MemoryTerminal::ReadKey();
  }
  // The screens shown when keys were read, oldest first.
  const std::vector<std::string>& Seen() const { return seen_; }
  // True when some screen shown at a key read contained text.
  bool Showed(const std::string& text) const {
    for (const std::string& s : seen_) {
      if (s.find(text) != std::string::npos) return true;
    }
    return false;
  }
  // Index of the first screen containing text after screen `from`; -1 when none.
  int FirstShowing(const std::string& text, int from = -1) const {
    for (int i = from + 1; i < static_cast<int>(seen_.size()); ++i) {
      if (seen_[static_cast<std::size_t>(i)].find(text) != std::string::npos) return i;
    }
    return -1;
  }

 private:
  std::vector<std::string> seen_;
};

class CommandRig {
 public:
  CommandRig() : session(std::make_unique<CatalogSession>(files)) {
    library.SetDataDirectory(QLZ_TEST_LIBRARY_DIR);
    EXPECT_EQ(library.OpenScreenLibrary("VUZODUZA.TSL", [] {}), 0);
    library.LoadColorScheme(ui.colors);
  }

  // Scripts keys that polls during progress panels do not see: only a read takes them.
  void Keys(std::initializer_list<KeyCode> keys) {
    for (const KeyCode k : keys) terminal.PressKeyLater(k, 1 << 30);
  }
  void Type(const std::string& text) {
    for (const char c : text)
      terminal.PressKeyLater(KeyOfChar(static_cast<std::uint8_t>(c)), 1 << 30);
  }

  // Writes a catalog file into the scratch directory.
  void WriteCatalog(const std::string& name, std::uint16_t count, const std::string& records,
                    const std::string& comment = "") const {
    dir.Write(name, CatalogBytes(count, records, comment));
  }

  // Opens name of the scratch directory as the current catalog.
  StoreResult Open(const std::string& name_ext) {
    const std::size_t dot = name_ext.find('.');
    session->path.Dir = dir.Dir();
    session->path.Name = name_ext.substr(0, dot);
    session->path.Ext = name_ext.substr(dot);
    return LoadCatalog(*session, ui);
  }

  ScratchDir dir;
  PosixFileSystem posix;
  FaultFileSystem files{posix};
  RecordingTerminal terminal;
  TextScreen screen{terminal};
  ScreenLibrary library{files, screen};
  Ui ui{screen, library};
  std::unique_ptr<CatalogSession> session;
};

}  // namespace qlz::testing

// A session for the catalog commands: scratch directory, fault-injecting files, the built
// screen library with its colours, and the recording terminal.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalog/catalog_index.h"
#include "catalog/store_rig.h"
#include "dialogs/screen_store_events.h"
#include "platform/char_keys.h"
#include "screen/screen_library.h"
#include "screen/text_screen.h"
#include "support/recording_terminal.h"
#include "widgets/ui.h"

namespace qlz::testing {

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
    return LoadCatalog(*session, events);
  }

  ScratchDir dir;
  PosixFileSystem posix;
  FaultFileSystem files{posix};
  RecordingTerminal terminal;
  TextScreen screen{terminal};
  ScreenLibrary library{files, screen};
  Ui ui{screen, library};
  ScreenStoreEvents events{ui, files};
  std::unique_ptr<CatalogSession> session;
};

}  // namespace qlz::testing

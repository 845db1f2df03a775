// What the dialog rigs share: a scratch directory behind a fault-injecting file layer, the
// built screen library with its colours, and a terminal of the rig's choosing under the
// screen.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "catalog/store_rig.h"
#include "dialogs/screen_store_events.h"
#include "platform/char_keys.h"
#include "screen/screen_library.h"
#include "screen/text_screen.h"
#include "widgets/screen_stack.h"
#include "widgets/ui.h"

namespace qlz::testing {

template <typename Terminal>
class DialogRig {
 public:
  DialogRig() {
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

  ScratchDir dir;
  PosixFileSystem posix;
  FaultFileSystem files{posix};
  Terminal terminal;
  ScreenStack stack{terminal, files};
  TextScreen& screen = stack.screen;
  ScreenLibrary& library = stack.library;
  Ui& ui = stack.ui;
  ScreenStoreEvents events{ui, files};
};

}  // namespace qlz::testing

// The store rig with a screen: an in-memory terminal that records what it showed, a screen library
// without pictures and the store's events drawn on that screen.
#pragma once

#include "catalog/store_rig.h"
#include "dialogs/screen_store_events.h"
#include "screen/screen_library.h"
#include "screen/text_screen.h"
#include "support/recording_terminal.h"
#include "widgets/ui.h"

namespace qlz::testing {

class ScreenStoreRig : public StoreRig {
 public:
  ScreenStoreRig() {
    ui.colors.Colors[11] = 0x4F;
    ui.colors.Colors[12] = 0x1E;
  }

  RecordingTerminal terminal;
  TextScreen screen{terminal};
  ScreenLibrary library{files, screen};
  Ui ui{screen, library};
  ScreenStoreEvents screen_events{ui, files};
};

}  // namespace qlz::testing

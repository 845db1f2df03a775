// The screen, the screen library its pictures come from and the Ui every dialog is handed,
// built in that order over a terminal and a file layer. The program holds one, and so does
// every test rig, so that all of them put the screen together the same way.
#pragma once

#include "platform/file_system.h"
#include "platform/terminal.h"
#include "screen/screen_library.h"
#include "screen/text_screen.h"
#include "widgets/ui.h"

namespace qlz {

struct ScreenStack {
  ScreenStack(Terminal& terminal, FileSystem& files)
      : screen(terminal), library(files, screen), ui(screen, library) {}
  ScreenStack(const ScreenStack&) = delete;
  ScreenStack& operator=(const ScreenStack&) = delete;

  TextScreen screen;
  ScreenLibrary library;
  Ui ui;
};

}  // namespace qlz

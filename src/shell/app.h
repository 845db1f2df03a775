// The program object: everything that lives for the whole run, made once by RunProgram
// and passed explicitly to what needs it. It owns the screen and the Ui, the catalog
// session, the search state, the remembered choices of bars and lists, and the view the
// exit hook has of the catalog.
#pragma once

#include <memory>

#include "catalog/catalog_session.h"
#include "dialogs/command_context.h"
#include "platform/file_system.h"
#include "platform/printer.h"
#include "platform/terminal.h"
#include "screen/screen_library.h"
#include "screen/text_screen.h"
#include "search/search_state.h"
#include "widgets/screen_stack.h"
#include "widgets/ui.h"

namespace qlz {

// Stands in for the terminal until it is started: the screen library has to be open
// first, and nothing may reach the terminal before that.
class DeferredTerminal : public Terminal {
 public:
  void Attach(Terminal& terminal) { terminal_ = &terminal; }

  void Present(const Cell (&cells)[kScreenCells], int cursor_row, int cursor_col,
               CursorShape shape) override {
    if (terminal_ != nullptr) terminal_->Present(cells, cursor_row, cursor_col, shape);
  }
  KeyCode ReadKey() override { return terminal_ != nullptr ? terminal_->ReadKey() : keys::Esc; }
  bool KeyPressed() override { return terminal_ != nullptr && terminal_->KeyPressed(); }
  void Sound(int hz) override {
    if (terminal_ != nullptr) terminal_->Sound(hz);
  }
  void NoSound() override {
    if (terminal_ != nullptr) terminal_->NoSound();
  }
  void Delay(int ms) override {
    if (terminal_ != nullptr) terminal_->Delay(ms);
  }
  std::int64_t NowMs() const override { return terminal_ != nullptr ? terminal_->NowMs() : 0; }
  bool IsMonochrome() const override { return terminal_ != nullptr && terminal_->IsMonochrome(); }
  CursorShape InitialCursorShape() const override {
    return terminal_ != nullptr ? terminal_->InitialCursorShape() : CursorShape{0x0607};
  }

 private:
  Terminal* terminal_ = nullptr;
};

struct App {
  explicit App(FileSystem& files);
  // Takes the exit hook back before anything it uses is gone.
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // Makes CloseCatalog the work done first on every way out of the program (signals, a
  // lost terminal, an aborting prompt).
  void InstallExitHook();
  // Commits a dirty header and closes the file, if a catalog is open; retry prompts for a
  // failing device appear on the screen.
  void CloseCatalog();

  FileSystem& files;
  DeferredTerminal terminal;
  ScreenStack stack{terminal, files};
  TextScreen& screen = stack.screen;
  ScreenLibrary& library = stack.library;
  Ui& ui = stack.ui;
  // Before the session: the session gives its summaries back through this allocator when
  // it goes, which drops them from the match list.
  SearchState search;
  SearchSummaryAllocator summaries{search};
  // On the heap: the index is a fixed array of 2500 slots.
  std::unique_ptr<CatalogSession> session;
  RememberedChoices choices;
  // Where printed entries and printer reports go: the print queue unless the command line
  // names a device or file (RunProgram).
  std::unique_ptr<Printer> printer;

 private:
  bool exit_hook_ = false;
};

}  // namespace qlz

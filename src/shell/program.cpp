#include "shell/program.h"

#include <memory>

#include "catalog/catalog_index.h"
#include "catalog/catalog_merge.h"
#include "catalog/catalog_selection.h"
#include "catalog/catalog_session.h"
#include "platform/program_exit.h"
#include "screen/screen_library.h"
#include "screen/text_screen.h"
#include "shell/main_menu.h"
#include "shell/statistics_screen.h"
#include "widgets/edit_line.h"
#include "widgets/ui.h"

namespace qlz {
namespace {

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
  bool IsMonochrome() const override { return terminal_ != nullptr && terminal_->IsMonochrome(); }
  CursorShape InitialCursorShape() const override {
    return terminal_ != nullptr ? terminal_->InitialCursorShape() : CursorShape{0x0607};
  }

 private:
  Terminal* terminal_ = nullptr;
};

void ReportMissingLibrary(std::ostream& out) {
  out << "\n"
      << "An error occurred while trying to load the supplementary file \"VUZODUZA.TSL\".\n"
      << "Please copy this file from your Quarterlyzine orignal diskette into the\n"
      << "current directory.\n"
      << "\n";
  out.flush();
}

// Leaves the global exit hook pointing at nothing once the objects it uses are gone.
struct CatalogCloserReset {
  ~CatalogCloserReset() { SetCatalogCloser(nullptr); }
};

}  // namespace

ProgramResult RunProgram(const ProgramSetup& setup) {
  ProgramResult result;
  DeferredTerminal terminal;
  TextScreen screen(terminal);
  ScreenLibrary library(setup.files, screen);
  if (setup.data_dir) library.SetDataDirectory(*setup.data_dir);
  Ui ui(screen, library);
  // The catalog starts closed, with an empty index, keyword dictionary and path.
  auto session = std::make_unique<CatalogSession>(setup.files);

  // A catalog named on the command line that no location can hold is refused before
  // anything starts.
  CatalogPath start_catalog;
  if (!setup.catalog.empty()) {
    std::string problem;
    if (!CatalogPathFromArgument(setup.files, setup.catalog, start_catalog, problem)) {
      setup.errors << "qlzindex: " << setup.catalog << ": " << problem << "\n";
      result.exit_code = 2;
      return result;
    }
  }

  // The library is opened before the terminal starts, so that a missing library leaves
  // the terminal untouched: only the message appears.
  if (library.OpenScreenLibrary(kScreenLibraryName,
                                [&library] { PromptMissingLibrary(library); }) != 0) {
    ReportMissingLibrary(setup.out);
    return result;
  }
  std::string error;
  Terminal* real = setup.start_terminal ? setup.start_terminal(error) : nullptr;
  if (real == nullptr) {
    setup.errors << "qlzindex: " << (error.empty() ? "no terminal" : error) << "\n";
    return result;
  }
  terminal.Attach(*real);

  screen.CalibrateDelay();
  screen.DetectVideo();
  library.ParseDisplayOptions(setup.args);
  InitLineEditor(ui);
  library.LoadColorScheme(ui.colors);

  // Signals, a lost terminal and the library prompt's abort end the program through
  // EndProgram: the open catalog is committed and closed on those ways too.
  CatalogCloserReset closer_reset;
  SetCatalogCloser([&session, &ui] { CloseCatalogAtExit(*session, ui); });

  // The remembered items of the create dialog's and the statistics screen's bars.
  int create_choice = 2;
  int statistics_choice = 2;
  MainMenuCommands commands;
  commands.catalog_open = [&session] { return session->CatalogOpen; };
  commands.create_catalog = [&] { CreateCommand(*session, ui, create_choice); };
  commands.load_catalog = [&] { LoadCommand(*session, ui); };
  commands.merge_catalog = [&] { MergeCatalog(*session, ui); };
  commands.statistics = [&] { StatisticsScreen(*session, ui, statistics_choice); };
  // Adding entries and browsing come with a later version: the menu tells so.

  ShowInformation(ui);
  if (!setup.catalog.empty()) LoadCatalogAt(*session, ui, start_catalog);
  MainMenu(ui, commands);
  ShowFarewell(ui);
  if (session->CatalogOpen) CloseCatalogAtExit(*session, ui);
  RestoreNormalCursorShape(ui);
  screen.Flush();
  result.farewell = FarewellLines(screen);
  return result;
}

}  // namespace qlz

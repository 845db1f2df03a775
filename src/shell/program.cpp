#include "shell/program.h"

#include <memory>
#include <string>
#include <vector>

#include "catalog/catalog_index.h"
#include "catalog/catalog_location.h"
#include "catalog/catalog_session.h"
#include "dialogs/catalog_selection.h"
#include "dialogs/merge_command.h"
#include "editor/entry_store.h"
#include "platform/paths.h"
#include "platform/posix_printer.h"
#include "platform/program_exit.h"
#include "reports/report_command.h"
#include "screen/screen_library.h"
#include "screen/text_screen.h"
#include "search/search_commands.h"
#include "shell/app.h"
#include "shell/command_line.h"
#include "shell/main_menu.h"
#include "shell/statistics_screen.h"
#include "widgets/edit_line.h"
#include "widgets/ui.h"

namespace qlz {
namespace {

void ReportMissingLibrary(std::ostream& out) {
  out << "\n"
      << "An error occurred while trying to load the supplementary file \"VUZODUZA.TSL\".\n"
      << "Please copy this file from your Quarterlyzine orignal diskette into the\n"
      << "current directory.\n"
      << "\n";
  out.flush();
}

// The chooser takes ".QLX" in any letter case: a catalog argument whose file is missing
// stands for the one file beside it whose extension is spelled otherwise, when there is
// exactly one.
std::string CatalogSpelledOnDisk(FileSystem& files, const std::string& argument) {
  const std::string full = ExpandPath(argument, files.CurrentDirectory(), files.HomeDirectory());
  if (full.empty() || full.back() == '/' || !HasCatalogExtension(full) || FileExists(files, full))
    return argument;
  const std::size_t slash = full.rfind('/');
  const std::string dir = full.substr(0, slash + 1);
  const std::string stem = full.substr(slash + 1, full.size() - slash - 5);
  std::vector<std::string> names;
  const IoResult listed = files.ListFiles(dir, names);
  if (listed != io::Ok && listed != io::NoMoreFiles) return argument;
  std::string found;
  int matches = 0;
  for (const std::string& name : names) {
    if (name.size() == stem.size() + 4 && name.compare(0, stem.size(), stem) == 0 &&
        HasCatalogExtension(name)) {
      found = name;
      ++matches;
    }
  }
  return matches == 1 ? dir + found : argument;
}

}  // namespace

ProgramResult RunProgram(const ProgramSetup& setup) {
  ProgramResult result;
  // The catalog starts closed, with an empty index, keyword dictionary and path.
  auto app = std::make_unique<App>(setup.files);
  ScreenLibrary& library = app->library;
  TextScreen& screen = app->screen;
  Ui& ui = app->ui;
  if (setup.data_dir) library.SetDataDirectory(*setup.data_dir);

  // A catalog named on the command line that no location can hold is refused before
  // anything starts.
  CatalogPath start_catalog;
  if (!setup.catalog.empty()) {
    // The location keeps only so many characters of each part; a longer one would open a
    // file of another name.
    const LocationProblem problem = CatalogPathFromArgument(
        setup.files, CatalogSpelledOnDisk(setup.files, setup.catalog), start_catalog);
    if (problem != LocationProblem::None) {
      setup.errors << "qlzindex: " << setup.catalog << ": "
                   << (problem == LocationProblem::NoName
                           ? "names no catalog file"
                           : "cannot be opened: a catalog's directory holds at most 67 "
                             "characters, its name 8 and its extension 4")
                   << "\n"
                   << ShortUsageText();
      result.exit_code = 2;
      return result;
    }
    ReadCatalogHeaderLines(setup.files, CatalogFileOf(start_catalog), start_catalog.Comment);
  }

  // The library is opened before the terminal starts, so that a missing library leaves
  // the terminal untouched: only the message appears.
  if (library.OpenScreenLibrary(kScreenLibraryName,
                                [&library] { PromptMissingLibrary(library); }) != 0) {
    ReportMissingLibrary(setup.out);
    result.exit_code = 1;
    return result;
  }
  std::string error;
  Terminal* real = setup.start_terminal ? setup.start_terminal(error) : nullptr;
  if (real == nullptr) {
    setup.errors << "qlzindex: " << (error.empty() ? "no terminal" : error) << "\n";
    result.exit_code = 1;
    return result;
  }
  app->terminal.Attach(*real);
  ui.progress.clock = setup.progress_clock;

  screen.CalibrateDelay();
  screen.DetectVideo();
  library.ParseDisplayOptions(setup.args);
  app->printer = MakeSystemPrinter(setup.args, setup.output_encoding);
  InitLineEditor(ui);
  library.LoadColorScheme(ui.colors);

  // Signals, a lost terminal and the library prompt's abort end the program through
  // EndProgram: the open catalog is committed and closed on those ways too.
  app->InstallExitHook();

  CatalogSession& session = *app->session;
  const CommandContext context{ui, session, app->choices};
  MainMenuCommands commands;
  commands.catalog_open = [&session] { return session.CatalogOpen; };
  commands.create_catalog = [&] { CreateCommand(context); };
  commands.load_catalog = [&] { LoadCommand(context); };
  commands.merge_catalog = [&] { MergeCatalog(context); };
  commands.add_entries = [&] { AddEntriesCommand(context); };
  commands.statistics = [&] { StatisticsScreen(context); };
  commands.browse_search = [&] {
    Printer& printer = *app->printer;
    SearchCommands entry_commands;
    entry_commands.print_entry = [&ui, &printer](const EntryRecord& entry) {
      PrintEntry(ui, printer, entry);
    };
    entry_commands.report = [&] {
      ReportCommand({context, printer, ReportSearchOf(app->search), setup.output_encoding});
    };
    SearchContext ctx{context, app->search, entry_commands};
    BrowseSearchMenu(ctx);
  };

  ShowInformation(ui);
  if (!setup.catalog.empty()) LoadCatalogAt(session, ui, start_catalog);
  MainMenu(ui, commands);
  ShowFarewell(ui);
  app->CloseCatalog();
  RestoreNormalCursorShape(ui);
  screen.Flush();
  result.farewell = FarewellLines(screen);
  return result;
}

}  // namespace qlz

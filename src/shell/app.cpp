#include "shell/app.h"

#include "catalog/catalog_index.h"
#include "dialogs/screen_store_events.h"
#include "platform/posix_printer.h"
#include "platform/program_exit.h"

namespace qlz {

App::App(FileSystem& file_system)
    : files(file_system),
      session(std::make_unique<CatalogSession>(file_system)),
      printer(std::make_unique<QueuePrinter>()) {
  // Every summary of the run is released through the one path that drops references.
  session->summaries = &summaries;
}

App::~App() {
  if (exit_hook_) SetCatalogCloser(nullptr);
}

void App::InstallExitHook() {
  exit_hook_ = true;
  SetCatalogCloser([this] { CloseCatalog(); });
}

void App::CloseCatalog() {
  if (!session->CatalogOpen) return;
  ScreenStoreEvents events(ui, files);
  CloseCatalogAtExit(*session, events);
}

}  // namespace qlz

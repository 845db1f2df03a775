// What every main-menu command is handed: the Ui, the catalog session and the items the
// commands' bars and lists reopen on. The browse and search commands and the report
// dialog extend it with what only they read.
#pragma once

#include "catalog/catalog_session.h"
#include "widgets/ui.h"

namespace qlz {

// The items the commands' option bars and pick lists reopen on, kept for the whole run.
// (The help viewer, a widget, keeps its own in the Ui.)
struct RememberedChoices {
  int create_bar = 2;      // the create dialog's bar: Create
  int statistics_bar = 2;  // the statistics screen's bar: Save
  int report_bar = 1;      // the report dialog's bar: Help
  int menu_line = 1;       // the browse and search submenu: Browse by Title
  int keyword_bar = 2;     // the keyword search's bar: Search
  int browser_bar = 1;     // the match list's bar: Help
  int viewer_bar = 1;      // the entry viewer's bar: Previous
  int form_bar = 2;        // the entry form's bar: Save
};

struct CommandContext {
  Ui& ui;
  CatalogSession& session;
  RememberedChoices& choices;
};

}  // namespace qlz

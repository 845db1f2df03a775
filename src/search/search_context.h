// What the browse and search dialogs work on: the screen, the open catalog and the search
// state, plus the entry commands that come from other parts of the program.
#pragma once

#include <functional>

#include "catalog/catalog_session.h"
#include "dialogs/command_context.h"
#include "entries/entry_record.h"
#include "search/search_state.h"
#include "widgets/ui.h"

namespace qlz {

struct SearchCommands {
  // F5: prints one entry. F6: the report command over the match list. Unset: the
  // command does nothing.
  std::function<void(const EntryRecord& entry)> print_entry;
  std::function<void()> report;
};

struct SearchContext : CommandContext {
  SearchState& search;
  SearchCommands commands;
};

}  // namespace qlz

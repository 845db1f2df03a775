// A session for the catalog commands: scratch directory, fault-injecting files, the built
// screen library with its colours, and the recording terminal.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalog/catalog_index.h"
#include "catalog/store_rig.h"
#include "dialogs/command_context.h"
#include "dialogs/dialog_rig.h"
#include "support/recording_terminal.h"

namespace qlz::testing {

class CommandRig : public DialogRig<RecordingTerminal> {
 public:
  CommandRig() : session(std::make_unique<CatalogSession>(files)) {}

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

  // The main-menu commands' context over this rig.
  CommandContext Context() { return {ui, *session, choices}; }

  std::unique_ptr<CatalogSession> session;
  RememberedChoices choices;
};

}  // namespace qlz::testing

/*
 * Words the messages for a catalog in use or write-protected, a failed store and a lack of memory,
 * and shows them in message boxes. For the two catalog notices one function builds the lines and
 * another displays them, so the text can be had without a box. The memory check shows its own
 * message before it gives false, so its caller has only to stop.
 */
#include "dialogs/store_messages.h"

#include "catalog/entry_storage.h"
#include "text/cp437.h"
#include "widgets/message_box.h"

namespace qlz {

void CatalogInUseLines(const CatalogPath& path, std::string& line1, std::string& line2) {
  line1 = "The catalog \"" + Utf8ToCp437(path.Name.Str() + path.Ext.Str()) +
          "\" is in use by another program.";
  line2 = "Please close it there, and try again.";
}

void ShowCatalogInUse(Ui& ui, const CatalogPath& path) {
  std::string line1, line2;
  CatalogInUseLines(path, line1, line2);
  ShowError(ui, line1, line2);
}

void WriteProtectedLines(const CatalogPath& path, std::string& line1, std::string& line2) {
  line1 =
      "The catalog \"" + Utf8ToCp437(path.Name.Str() + path.Ext.Str()) + "\" is write-protected.";
  line2 = "It can be browsed, searched and printed; a change asks for write access.";
}

void ShowWriteProtected(Ui& ui, const CatalogPath& path) {
  std::string line1, line2;
  WriteProtectedLines(path, line1, line2);
  MessageBox(ui, line1, line2, MessageKind::PressAnyKeyQuiet, ui.colors.Colors[12]);
}

// Call it for failures only: a result not tested below, even a successful one, shows the disk
// error text.
void ShowStoreError(Ui& ui, StoreResult result) {
  const char* line1 = "A disk error occurred while writing to the catalog file.";
  const char* line2 = "The new entry could not be written to disk.             ";
  if (result == StoreCatalogFull) {
    line1 = "You have reached the maximum number of allowable entries for this";
    line2 = "catalog file.  Try deleting some entries or start a new catalog.";
  } else if (result == StoreDiskFull) {
    line1 = "There is not enough free disk space to create another entry.    ";
    line2 = "Remove any unnecessary files from the data disk, and try again.";
  } else if (result == StoreNoMemory) {
    line1 = "There is not enough computer memory available";
    line2 = "to create another entry.";
  }
  ShowError(ui, line1, line2);
}

bool CheckEntryMemory(const CatalogSession& session, Ui& ui) {
  if (HasEntryMemory(session)) return true;
  ShowNoEntryMemory(ui);
  return false;
}

// Separate from the check, so that a merge already stopped for memory can show it without asking
// again.
void ShowNoEntryMemory(Ui& ui) {
  ShowError(ui, "There is not enough computer memory available",
            "to create another catalog entry.             ");
}

}  // namespace qlz

#include "editor/entry_store.h"

#include "catalog/entry_storage.h"
#include "dialogs/screen_store_events.h"
#include "dialogs/store_messages.h"
#include "editor/entry_form.h"
#include "entries/keyword_dictionary.h"
#include "screen/screen_library.h"

namespace qlz {

std::int16_t EditAndStoreEntry(CatalogSession& session, Ui& ui, bool is_existing, int slot,
                               EntryRecord& entry, bool& changed) {
  // The edit of a stored entry comes with the atomic replace.
  if (is_existing || slot != 0) return 0;
  ScreenStoreEvents events(ui, session.files);
  const EntryRecord before = entry;
  StoreResult result = 0;
  bool stored = false;
  do {
    result = 0;
    EditEntryForm(ui, entry, changed);
    if (!changed) break;
    result = AddEntry(session, events, entry);
    if (result > 0) {
      stored = true;
      UpdateKeywords(session.keywords, before.Field(KeywordsField), entry.Field(KeywordsField));
    } else {
      ShowStoreError(ui, result);
    }
  } while (changed && !stored);
  return result > 0 ? result : 0;
}

void AddEntriesCommand(CatalogSession& session, Ui& ui) {
  ui.library.ShowScreen(1, 1, kFormBackgroundImage);
  while (CheckEntryMemory(session, ui)) {
    EntryRecord entry;
    bool changed = false;
    DrawEntryForm(ui, entry);
    EditAndStoreEntry(session, ui, false, 0, entry, changed);
    if (!changed) break;
  }
}

}  // namespace qlz

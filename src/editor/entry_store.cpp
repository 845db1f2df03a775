#include "editor/entry_store.h"

#include "catalog/entry_storage.h"
#include "dialogs/screen_store_events.h"
#include "dialogs/store_messages.h"
#include "editor/entry_form.h"
#include "entries/keyword_dictionary.h"
#include "screen/library_items.h"
#include "screen/screen_library.h"
#include "widgets/message_box.h"

namespace qlz {

namespace {

// A stored entry is never changed in place: its new version replaces the old one in one
// atomic change, so a failure anywhere leaves the old version in the file, the index and
// the keyword dictionary, and the next F4 simply tries again.
StoreResult StoreVersion(CatalogSession& session, StoreEvents& events, bool is_existing, int slot,
                         const EntryRecord& entry) {
  return is_existing ? ReplaceEntry(session, events, slot, entry)
                     : AddEntry(session, events, entry);
}

void ShowFailure(Ui& ui, bool is_existing, StoreResult result) {
  if (is_existing && result != StoreDiskFull && result != StoreCatalogFull &&
      result != StoreNoMemory) {
    ShowError(ui, entry_text::kEditedNotWritten1, entry_text::kEditedNotWritten2);
    return;
  }
  ShowStoreError(ui, result);
}

}  // namespace

std::int16_t EditAndStoreEntry(const CommandContext& ctx, bool is_existing, int slot,
                               EntryRecord& entry, bool& changed) {
  CatalogSession& session = ctx.session;
  Ui& ui = ctx.ui;
  ScreenStoreEvents events(ui, session.files);
  const EntryRecord before = entry;
  StoreResult result = 0;
  bool stored = false;
  do {
    result = 0;
    EditEntryForm(ui, ctx.choices.form_bar, entry, changed);
    if (!changed) break;
    result = StoreVersion(session, events, is_existing, slot, entry);
    if (result > 0) {
      stored = true;
      UpdateKeywords(session.keywords, before.Field(KeywordsField), entry.Field(KeywordsField));
    } else {
      // The form comes back with the changes: F4 tries again, Esc asks before dropping them.
      ShowFailure(ui, is_existing, result);
    }
  } while (changed && !stored);
  return result > 0 ? result : 0;
}

void AddEntriesCommand(const CommandContext& ctx) {
  CatalogSession& session = ctx.session;
  Ui& ui = ctx.ui;
  ui.library.ShowScreen(1, 1, pictures::kEntryForm);
  while (CheckEntryMemory(session, ui)) {
    EntryRecord entry;
    bool changed = false;
    DrawEntryForm(ui, entry);
    EditAndStoreEntry(ctx, false, 0, entry, changed);
    if (!changed) break;
  }
}

}  // namespace qlz

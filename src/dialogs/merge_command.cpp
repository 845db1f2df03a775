/*
 * Lets the user pick a second catalog, adds its entries to the open one and reports how that
 * ended. The command gives the chooser a copy of the open path, refuses the open file itself and
 * passes any other choice to the merge step. That step ties the screen events to the session's
 * files, runs the merge and turns the reason it stopped into messages and a count.
 */
#include "dialogs/merge_command.h"

#include "catalog/catalog_merge.h"
#include "dialogs/file_chooser.h"
#include "dialogs/screen_store_events.h"
#include "dialogs/store_messages.h"
#include "platform/paths.h"
#include "widgets/message_box.h"

namespace qlz {

namespace {

std::string FileOf(const CatalogPath& path) {
  return Utf8ToCp437(path.Name.Str() + path.Ext.Str());
}

void ClearWorkArea(Ui& ui) {
  // Rows 10 to 24, columns 2 to 79, so the outermost columns keep what they show.
  ui.screen.FillRect(10, 2, 15, 78, ui.colors.Colors[2], ' ');
}

void ReportMergeDiskError(Ui& ui, int count, const CatalogPath& chosen) {
  ClearWorkArea(ui);
  ShowError(ui, "The file merge was aborted due to a disk error.", MergeCountLine(count, chosen));
}

}  // namespace

std::string MergeCountLine(int count, const CatalogPath& chosen) {
  return std::to_string(count) + " entries were merged from \"" + FileOf(chosen) + ".\"";
}

int MergeChosenFile(CatalogSession& session, Ui& ui, const CatalogPath& chosen) {
  ScreenStoreEvents events(ui, session.files);
  // Must be set before the merge starts, since StartProgress calls it just before it draws the
  // panel.
  events.before_progress = [&ui] { ClearWorkArea(ui); };
  const MergeOutcome outcome = MergeCatalogFile(session, events, chosen);
  const int merged = outcome.merged;
  switch (outcome.stop) {
    case MergeStop::NotStarted:
      return 0;
    case MergeStop::InUse:
      ShowCatalogInUse(ui, chosen);
      return 0;
    case MergeStop::NotAFile:
      ShowError(ui, "The file \"" + FileOf(chosen) + "\" is not a catalog file.",
                "Please select another file to merge.");
      return 0;
    case MergeStop::Damaged:
      ReportMergeDiskError(ui, merged, chosen);
      return merged;
    case MergeStop::Cancelled:
      MessageBox(ui, "The file merge was aborted before all entries were merged.",
                 MergeCountLine(merged, chosen), MessageKind::PressAnyKeyQuiet,
                 ui.colors.Colors[12]);
      return merged;
    case MergeStop::NoMemory:
      // This case and StoreError go on to the count box below, so the user sees the reason first
      // and then how many entries were merged.
      ShowNoEntryMemory(ui);
      break;
    case MergeStop::StoreError:
      ShowStoreError(ui, outcome.store_result);
      break;
    case MergeStop::Done:
      break;
  }
  ClearWorkArea(ui);
  MessageBox(ui, MergeCountLine(merged, chosen), "", MessageKind::PressAnyKeyQuiet,
             ui.colors.Colors[12]);
  return merged;
}

void MergeCatalog(const CommandContext& ctx) {
  CatalogSession& session = ctx.session;
  Ui& ui = ctx.ui;
  // A copy, so that the chooser can write the choice into it while session.path goes on naming the
  // open catalog.
  CatalogPath chosen = session.path;
  if (!ChooseCatalogFile(session.files, ui, chosen, "MERGE")) return;
  if (IsOpenCatalogFile(session, chosen)) {
    ShowError(ui, "You cannot merge a file with itself.", "Please select another file to merge.");
    return;
  }
  MergeChosenFile(session, ui, chosen);
}

}  // namespace qlz

/*
 * Runs the report dialog and the printing of a single entry, from the keys typed to the closed
 * output. ReportCommand loops over four fields that edit one ReportDialogState; F4 hands that
 * state to ConfirmReport and, if it agrees, to RunReport. RunReport puts a new file or a print job
 * behind a common sink, and WriteReport gets its entries and its progress through two callbacks
 * set here. A report counts as done only after the sink has closed without error. PrintEntry skips
 * the dialog and writes one entry straight to a printer sink.
 */
#include "reports/report_command.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string>

#include "catalog/catalog_index.h"
#include "catalog/entry_storage.h"
#include "dialogs/screen_store_events.h"
#include "platform/paths.h"
#include "reports/report_sinks.h"
#include "screen/library_items.h"
#include "screen/screen_library.h"
#include "text/cp437.h"
#include "text/text_ops.h"
#include "widgets/choice_field.h"
#include "widgets/edit_line.h"
#include "widgets/help_viewer.h"
#include "widgets/message_box.h"
#include "widgets/option_bar.h"
#include "widgets/progress.h"
#include "widgets/prompt_line.h"

namespace qlz {
namespace {

// The report type field's choices: the layouts' names, and their longest length and one.
constexpr std::array<std::string_view, kReportLayoutCount> kTypeChoices = [] {
  std::array<std::string_view, kReportLayoutCount> names{};
  for (std::size_t i = 0; i < names.size(); ++i) names[i] = kReportLayouts[i].Name;
  return names;
}();
constexpr int kTypeItemSize = [] {
  std::size_t longest = 0;
  for (const ReportLayout& layout : kReportLayouts) longest = std::max(longest, layout.Name.size());
  return static_cast<int>(longest) + 1;
}();
constexpr std::array<std::string_view, 2> kDestinationChoices = {"Printer", "Disk file"};

// Indexed by field number less one, so the order must stay that of ReportDialogState::field. The
// last hint is split before "Enter" because E is a hexadecimal digit and would otherwise be read
// as part of the \x02 escape; the "F1" prompt in DrawDialog is split for the same reason.
constexpr std::string_view kFieldHints[4] = {
    "Press \x02SPACE\x02 to choose a complete or summary report.",
    "Press \x02SPACE\x02 to choose a printer or disk file output.",
    "Type a filename if you have chosen a disk file report.",
    "Use \x02\x1b\x1a\x02 to highlight an option, and press \x02"
    "Enter\x02.",
};

// Read by item number for the option bar: Help, Start report, Cancel.
constexpr KeyList kEndKeys =
    MakeKeyList(keys::F1, keys::F4, keys::Esc, keys::Enter, keys::Tab, keys::ShiftTab);

void ShowOutputError(Ui& ui, ReportDestination destination) {
  ShowError(ui,
            destination == ReportDestination::Printer
                ? "A printer error occurred before the report could be completed."
                : "A disk error occurred before the file could be completely written.",
            "");
}

// Paints the whole dialog from the state, so it can be called again after RunReport has blanked
// the screen. Nothing is read from the keyboard and the state is left as it is.
void DrawDialog(const ReportContext& context, const ReportDialogState& state) {
  Ui& ui = context.ui;
  TextScreen& s = ui.screen;
  const ColorScheme& c = ui.colors;
  const int count = static_cast<int>(context.search.matches.size());
  s.FillRect(1, 1, 25, 80, c.Colors[2], ' ');
  ui.library.ShowScreen(5, 2, pictures::kReportDialog);
  s.WriteChars(7, 22, LongToText(count).View());
  // "n for summary, or m for complete.": the pages of each layout.
  std::string pages;
  // The index serves both as a ReportType and as a position in kReportLayouts, so the two must
  // keep the same order.
  for (int i = 0; i < kReportLayoutCount; ++i) {
    if (i > 0) pages += ", or ";
    pages += LongToText(PageTotalOf(static_cast<ReportType>(i), count)).View();
    pages += " for ";
    // Lower-cased in a copy, because the layout table is constant and the type field shows the
    // name as it stands there.
    ShortString name(kReportLayouts[i].Name);
    LowerCaseInPlace(name);
    pages += name.View();
  }
  s.WriteChars(8, 22, pages + ".");
  const ReportLayout& layout = LayoutOf(static_cast<ReportType>(state.type));
  // The three values are padded to the widths their fields have in ReportCommand (10, 10 and 55),
  // so a field looks the same size at rest as while it is edited.
  s.WriteText(11, 22, c.Colors[5], PadRight(layout.Name, 10).View());
  s.WriteText(13, 22, c.Colors[5], PadRight(kDestinationChoices[state.destination & 1], 10).View());
  s.WriteText(15, 22, c.Colors[5], PadRight(state.file_name.View(), 55).View());
  ShowPromptLine(ui, 25, 3,
                 "Press \x02"
                 "F1\x02 for help.");
}

// Shows prompt in a framed bar at row 19 and reads keys until letter or Esc.
bool AskToStart(Ui& ui, std::string_view prompt, std::uint8_t letter) {
  // The letter must be a capital, since the typed key is capitalised before the comparison; either
  // case of it is then accepted. Other keys, Enter included, are ignored.
  TextScreen& s = ui.screen;
  const CellBlock saved = s.SaveRect(19, 1, 3, 80);
  s.DrawFrame(19, 1, 3, 80, ui.colors.Colors[11], ui.colors.Colors[11], SingleFrame);
  const int length = static_cast<int>(prompt.size());
  // Centres the prompt in 80 columns. The printer prompt has 54 characters: (81 - 54) / 2 + 1
  // gives column 14, so it fills columns 14 to 67 with 13 free on each side. The cursor goes on
  // column 67, the second of the two spaces that end the prompt.
  const int c = (81 - length) / 2 + 1;
  s.WriteChars(20, c, prompt);
  s.SetCursor(20, c + length - 1);
  KeyCode key = 0;
  do {
    key = s.ReadKey();
  } while (UpCase(KeyChar(key)) != letter && key != keys::Esc);
  s.PutImage(19, 1, saved);
  return key != keys::Esc;
}

}  // namespace

// The result holds views into the search state and copies no matches, so the state must outlive it
// and keep its match list unchanged meanwhile. MatchList counts from 1: with three matches the
// span covers MatchList[1] to MatchList[3], and matches[0] is the first.
ReportSearch ReportSearchOf(const SearchState& search) {
  return {search.SearchMode, search.SearchTerms.Terms[1].View(),
          std::span<const EntrySummary* const>(search.MatchList + 1, search.MatchCount)};
}

// The field holds code page 437 text while host paths are UTF-8, so the name is converted before
// it is expanded. ConfirmReport and RunReport both go through here, which makes the path checked
// and the path created the same for one field text.
std::string ReportFilePath(FileSystem& files, std::string_view file_name) {
  return ExpandPath(Cp437ToUtf8(file_name), files.CurrentDirectory(), files.HomeDirectory());
}

void PrintEntry(Ui& ui, Printer& printer, const EntryRecord& entry) {
  TextScreen& s = ui.screen;
  const CellBlock saved = s.SaveRect(23, 1, 3, 80);
  s.DrawFrame(23, 1, 3, 80, ui.colors.Colors[11], ui.colors.Colors[11], SingleFrame);
  s.WriteCentered(24, 1, 80, KeepAttr, "Press P to print this entry or press ESC to cancel.");
  // Position and shape are both kept, as the cursor is hidden while the bar waits; they are put
  // back on every way out, after any error message.
  const std::uint16_t cursor = s.GetCursor();
  const CursorShape shape = s.GetCursorShape();
  s.SetCursor(25, 80);
  s.SetCursorShape(kHiddenCursor);
  KeyCode key = 0;
  do {
    key = s.ReadKey();
  } while (UpCase(KeyChar(key)) != 'P' && key != keys::Esc);
  // The bar goes before printing starts, so an error message appears over the caller's screen.
  s.PutImage(23, 1, saved);
  if (key != keys::Esc) {
    IoResult opened = io::Ok;
    // Stays false when no job could be opened, so that case and a failed close lead to the same
    // message.
    bool printed = false;
    if (std::unique_ptr<PrintJob> job = printer.Open(opened)) {
      PrinterSink sink(std::move(job));
      int line_count = 1;
      CompleteLayout(sink, entry, line_count);
      printed = sink.Close();
    }
    // A printout that went nowhere is said so, as a report says it.
    if (!printed) ShowOutputError(ui, ReportDestination::Printer);
  }
  s.SetCursorShape(shape);
  // The saved position packs the row in the high byte and the column in the low one: 0x0C16 is row
  // 12, column 22.
  s.SetCursor(cursor >> 8, cursor & 0xFF);
}

bool ConfirmReport(Ui& ui, FileSystem& files, ReportDialogState& state) {
  if (state.destination == static_cast<std::uint8_t>(ReportDestination::Printer)) {
    return AskToStart(ui, "Press P to print this report or press ESC to cancel:  ", 'P');
  }
  if (state.file_name.Empty()) {
    ShowError(ui, "You must enter a filename to write this report to disk.         ",
              "Please enter a filename, or select \"Printer\" as the destination.");
    state.field = 3;
    return false;
  }
  if (FileExists(files, ReportFilePath(files, state.file_name.View()))) {
    ShowError(ui, "You specified a file which already exists.  ",
              "Please enter a new filename for this report.");
    state.field = 3;
    return false;
  }
  return AskToStart(ui, "Press W to write this disk file or press ESC to cancel:  ", 'W');
}

// Clears the screen at once, so after false the caller has to draw the dialog again. Each failure
// is told to the user here, and a cancelled report ends without a message.
bool RunReport(const ReportContext& context, ReportDialogState& state) {
  Ui& ui = context.ui;
  CatalogSession& session = context.session;
  // The remainder, and the mask on the next line, keep both values within their tables whatever
  // the state holds.
  const auto type = static_cast<ReportType>(state.type % kReportLayoutCount);
  const auto destination = static_cast<ReportDestination>(state.destination & 1);
  const int count = static_cast<int>(context.search.matches.size());
  ui.screen.FillRect(1, 1, 25, 80, ui.colors.Colors[2], ' ');

  // Both outputs are held through their common base, so everything after the opening is the same
  // for file and printer, apart from the progress bar.
  std::unique_ptr<PageBufferSink> sink;
  IoResult opened = io::Ok;
  if (destination == ReportDestination::DiskFile) {
    // Created exclusively: a file of that name that appeared since the check in
    // ConfirmReport is left alone rather than replaced.
    std::unique_ptr<File> file = session.files.Create(
        ReportFilePath(session.files, state.file_name.View()), CreateMode::Exclusive, opened);
    if (!file) {
      ShowError(ui, "The disk file you specified could not be created.",
                "Try entering a new filename.                     ");
      state.field = 3;
      return false;
    }
    sink = std::make_unique<FileSink>(std::move(file), context.encoding);
    OpenProgress(ui, 11, 20, count, "report", "Writing report to disk...");
  } else {
    std::unique_ptr<PrintJob> job = context.printer.Open(opened);
    if (!job) {
      ShowOutputError(ui, destination);
      return false;
    }
    sink = std::make_unique<PrinterSink>(std::move(job));
    OpenProgress(ui, 11, 20, count, "report", "Printing report...");
  }

  // The callbacks capture locals of this function by reference, so the job may be used only while
  // RunReport is running.
  ReportJob job;
  job.type = type;
  job.title = ReportTitle(context.search.mode, context.search.term1,
                          Utf8ToCp437(session.path.Name.Str() + session.path.Ext.Str()));
  job.count = count;
  ScreenStoreEvents events(ui, session.files);
  ListedEntries entries(session, events, context.search.matches);
  job.fetch = [&](int i, EntryRecord& entry) {
    // Entries are numbered from 1 in the report and from 0 in the match span: entry 1 is read at
    // index 0. A failed read shows its message here, which is why an end other than OutputError
    // needs none further down.
    if (entries.Read(static_cast<std::size_t>(i - 1), entry) == StoreOk) return true;
    ShowError(ui, "An error occurred while reading the catalog file.",
              "The report could not be successfully completed.  ");
    return false;
  };
  // The printer takes the report page by page, each page as the next one starts: its bar
  // shows the entries of the pages handed on, so it reaches the end only once the last
  // page has gone out. A disk file's bar counts the entries written.
  const bool printing = destination == ReportDestination::Printer;
  const int per_page = LayoutOf(type).PerPage;
  job.cancelled = [&ui, printing, per_page](int i) {
    // Integer division rounds down to the entries on finished pages. With 4 entries to a page,
    // entries 1 to 4 show 0 and entries 5 to 8 show 4.
    return StepProgress(ui, printing ? (i - 1) / per_page * per_page : i);
  };

  // A sink that is already bad is treated as an output error without fetching any entry.
  const ReportEnd end = sink->Good() ? WriteReport(*sink, job) : ReportEnd::OutputError;
  if (end == ReportEnd::OutputError) {
    ShowOutputError(ui, destination);
    // The result is ignored because the failure has already been told; a second message would only
    // repeat it.
    sink->Close();
    return false;
  }
  // The last page goes out as the output closes, so a full disk, a failed close or a
  // printer that refused the job shows only here.
  const bool closed = sink->Close();
  if (end != ReportEnd::Completed) return false;
  if (printing) {
    // While printing, the bar stops at the start of the last page: 10 entries at 4 to a page leave
    // it at 8, and this brings it to 10.
    ShowProgress(ui, count);
    // Keys typed while the last page went out were never polled: the report is done, and
    // an Esc among them would otherwise close the list the report was made from.
    DropKeysTypedMeanwhile(ui);
  }
  if (!closed) {
    ShowOutputError(ui, destination);
    return false;
  }
  return true;
}

void ReportCommand(const ReportContext& context) {
  Ui& ui = context.ui;
  int& bar_choice = context.choices.report_bar;
  const ColorScheme& c = ui.colors;
  ReportDialogState state;
  const std::string dir = Utf8ToCp437(context.session.path.Dir.View());
  // Measured after conversion, when each character is one byte, as the field counts them. The
  // limit of 47 leaves at least 8 of the 55 characters for a file name; a longer directory leaves
  // the field empty.
  if (static_cast<int>(dir.size()) <= kDefaultDirMax) state.file_name = dir;
  DrawDialog(context, state);
  // Each pass edits the current field until a key ends it, then acts on that key. The field number
  // must stay within 1 to 4, as it also picks the hint.
  for (;;) {
    ShowPromptLine(ui, 25, 23, kFieldHints[state.field - 1]);
    KeyCode key = 0;
    switch (state.field) {
      case 1:
        key = ChoiceField(ui, state.type,
                          {.Row = 11,
                           .Col = 22,
                           .Width = 10,
                           .Min = 0,
                           .Max = kReportLayoutCount - 1,
                           .Choices = kTypeChoices,
                           .ItemSize = kTypeItemSize,
                           .Leave = kLeaveUpDown,
                           .EndKeys = kEndKeys,
                           .NormalAttr = c.Colors[5],
                           .EditAttr = c.Colors[6]})
                  .Key;
        break;
      case 2:
        key = ChoiceField(ui, state.destination,
                          {.Row = 13,
                           .Col = 22,
                           .Width = 10,
                           .Min = 0,
                           .Max = 1,
                           .Choices = kDestinationChoices,
                           .ItemSize = 10,
                           .Leave = kLeaveUpDown,
                           .EndKeys = kEndKeys,
                           .NormalAttr = c.Colors[5],
                           .EditAttr = c.Colors[6]})
                  .Key;
        break;
      case 3:
        // The file name characters and '/', which separates directories on this host.
        key = EditLine(ui, state.file_name,
                       {.Row = 15,
                        .Col = 22,
                        .MaxLen = kReportFileNameCapacity,
                        .Allowed = PathChars(),
                        .Leave = kLeaveUpDown,
                        .EndKeys = kEndKeys,
                        .DoneAttr = c.Colors[5],
                        .EditAttr = c.Colors[6]})
                  .Key;
        break;
      default:
        key = OptionBar(ui, bar_choice,
                        {.Layout = bars::kReportDialog,
                         .HotLetters = "HSC",
                         .Leave = kLeaveUpDown,
                         .EndKeys = kEndKeys,
                         .NormalAttr = c.Colors[0],
                         .HighlightAttr = c.Colors[1]});
        // Enter on the bar becomes the key of the chosen item, so 1 acts as F1, 2 as F4 and 3 as
        // Esc in the switch below. This relies on those three coming first in kEndKeys. Left as
        // Enter, it would only move on to field 1.
        if (key == keys::Enter && bar_choice >= 1 && bar_choice <= 3) {
          key = kEndKeys.keys[bar_choice - 1];
        }
        break;
    }
    switch (key) {
      case keys::ShiftTab:
      case keys::Up:
      case keys::PadUp:
        // Moving wraps at both ends: up from the type field reaches the option bar, and down from
        // the bar returns to the type.
        state.field = state.field == 1 ? 4 : state.field - 1;
        break;
      case keys::Tab:
      case keys::Enter:
      case keys::Down:
      case keys::PadDown:
        state.field = state.field == 4 ? 1 : state.field + 1;
        break;
      case keys::F1:
        HelpViewer(ui, help::kReportDialog);
        break;
      case keys::F4:
        // F4 starts the report from any field. When ConfirmReport refuses, the dialog is still on
        // screen and the loop goes on, at the file name if that was at fault; only a completed
        // report leaves the command here.
        if (ConfirmReport(ui, context.session.files, state)) {
          if (RunReport(context, state)) return;
          DrawDialog(context, state);
        }
        break;
      case keys::Esc:
        return;
      default:
        break;
    }
  }
}

}  // namespace qlz

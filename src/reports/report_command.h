// Printing the entry on view, and the report dialog that prints or writes to a new file a
// summary or complete report of the match list.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "catalog/catalog_session.h"
#include "dialogs/command_context.h"
#include "entries/entry_record.h"
#include "platform/printer.h"
#include "reports/report_writer.h"
#include "search/search_state.h"
#include "text/cp437.h"
#include "text/short_string.h"
#include "widgets/ui.h"

namespace qlz {

constexpr int kReportFileNameCapacity = 55;
// The catalog's directory starts the file name field only up to this length.
constexpr int kDefaultDirMax = 47;

// What a report reads of the search that filled the match list. Nothing of it changes.
struct ReportSearch {
  SearchMode mode = AllEntries;
  std::string_view term1;                        // term 1 of SearchTerms
  std::span<const EntrySummary* const> matches;  // MatchList[1..MatchCount]
};

// What the program's search state gives a report.
ReportSearch ReportSearchOf(const SearchState& search);

// Everything the report commands work with.
struct ReportContext : CommandContext {
  Printer& printer;
  ReportSearch search;
  // How a disk file report is written (the printer has its own, set where it is made).
  OutputEncoding encoding = OutputEncoding::Cp437CrLf;
};

// The report dialog's values while it runs.
struct ReportDialogState {
  std::uint8_t type = 0;         // ReportType
  std::uint8_t destination = 0;  // ReportDestination
  ShortString file_name{kReportFileNameCapacity};
  int field = 1;  // 1 type, 2 destination, 3 file name, 4 option bar
};

// Asks on a bar over rows 23-25 whether to print the entry; P prints its complete layout
// and three empty lines. A printer that cannot be opened or fails (no print queue, say)
// gives the report's printer error message.
void PrintEntry(Ui& ui, Printer& printer, const EntryRecord& entry);

// The report dialog over the match list; its bar reopens on choices.report_bar.
void ReportCommand(const ReportContext& context);

// The file name checks of a disk file report and the question before starting; true when
// the report is to run. A refused name sets state.field to 3.
bool ConfirmReport(Ui& ui, FileSystem& files, ReportDialogState& state);

// Writes the report with a progress panel; true when it was completed. A file that cannot
// be created sets state.field to 3.
bool RunReport(const ReportContext& context, ReportDialogState& state);

// The file name field's text as a host path: '/' separates, "~/" is home, and a relative
// name is taken in the current directory.
std::string ReportFilePath(FileSystem& files, std::string_view file_name);

}  // namespace qlz

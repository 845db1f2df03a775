// Report text: the page header, the summary and complete layouts of one entry, the report
// title, and the page logic of a whole report. Screen-free; the text goes to a ReportSink
// as code page 437 bytes, every line ending with CR LF and a form feed before each page
// after the first.
#pragma once

#include <cstdint>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>

#include "entries/entry_record.h"
#include "search/search_state.h"
#include "text/short_string.h"

namespace qlz {

// The report layouts, numbered as the rows of kReportLayouts.
enum class ReportType : std::uint8_t { Summary = 0, Complete = 1 };
enum class ReportDestination : std::uint8_t { Printer = 0, DiskFile = 1 };

constexpr int kReportTitleCapacity = 60;
constexpr char kFormFeed = '\f';

class ReportSink;

// The 7 lines of a summary, then an empty line when line_count stays below 60.
void SummaryLayout(ReportSink& sink, const EntryRecord& entry, int& line_count);
// The 17 lines of every field, then three empty lines when line_count stays below 58.
void CompleteLayout(ReportSink& sink, const EntryRecord& entry, int& line_count);

// One report layout: its name in the report dialog, the entries on a page, and the
// function that writes one entry (adding the lines it wrote to line_count).
struct ReportLayout {
  std::string_view Name;
  int PerPage;
  void (*Write)(ReportSink& sink, const EntryRecord& entry, int& line_count);
};

inline constexpr ReportLayout kReportLayouts[] = {
    {"Summary", 7, SummaryLayout},
    {"Complete", 3, CompleteLayout},
};
constexpr int kReportLayoutCount = static_cast<int>(std::size(kReportLayouts));

// The layout of a report type; a number beyond the table counts round from the first.
constexpr const ReportLayout& LayoutOf(ReportType type) {
  return kReportLayouts[static_cast<int>(type) % kReportLayoutCount];
}
// Pages a report of count entries takes.
constexpr int PageTotalOf(ReportType type, int count) {
  return (count + LayoutOf(type).PerPage - 1) / LayoutOf(type).PerPage;
}

// Where the text of a report or printout goes. Writes are collected; Good tells whether
// everything handed on so far went through (the writer asks after opening, after each
// page header and after each entry).
class ReportSink {
 public:
  virtual ~ReportSink() = default;
  virtual void Write(std::string_view text) = 0;
  virtual bool Good() const = 0;
  // A page is complete: a buffering sink may hand on what it holds.
  virtual void EndPage() {}
  // Hands on the rest and releases the channel. False when anything failed, then or
  // before.
  virtual bool Close() = 0;
};

// A sink that collects the text in a string: tests, and measuring the writer alone.
class StringSink : public ReportSink {
 public:
  void Write(std::string_view text) override { text_.append(text); }
  bool Good() const override { return true; }
  bool Close() override { return true; }
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
};

// The catalog's name and extension in double quotes, then the part naming the search
// (empty for an unknown mode), cut to 60 characters.
ShortString ReportTitle(SearchMode search_mode, std::string_view term1, std::string_view name_ext);

// One line of text followed by CR LF.
void WriteReportLine(ReportSink& sink, std::string_view text);

// An empty line, the title padded to 66 with "P." and the page figures, an empty line.
// line_count goes up by 3.
void PageHeader(ReportSink& sink, std::string_view title, int page_no, int page_total,
                int& line_count);
enum class ReportEnd { Completed, OutputError, ReadError, Cancelled };

// What a report runs over: count entries fetched one by one.
struct ReportJob {
  ReportType type = ReportType::Summary;
  ShortString title{kReportTitleCapacity};
  int count = 0;
  // Fetches entry i (1..count); false when it cannot be read.
  std::function<bool(int i, EntryRecord& entry)> fetch;
  // Asked after entry i was fetched and before it is written; true stops the report.
  std::function<bool(int i)> cancelled;
};

// Writes the pages of the report to an opened sink: a header before entries 1, PerPage + 1,
// 2 PerPage + 1 and so on, a form feed before every header but the first. Stops at the
// first failed check of the sink, failed fetch or cancel. The sink stays open.
ReportEnd WriteReport(ReportSink& sink, const ReportJob& job);

}  // namespace qlz

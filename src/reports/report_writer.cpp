#include "report_writer.h"

#include <algorithm>
#include <initializer_list>
#include <string>

#include "entries/categories.h"
#include "search/search_modes.h"
#include "text/text_ops.h"

namespace qlz {
namespace {

constexpr std::string_view kIndent = "              ";

std::string_view CheckMark(std::uint8_t flag) {
  return flag != 0 ? "_X_" : "___";
}

constexpr std::string_view kLineEnd = "\r\n";

// An entry's lines are put together here and handed to the sink in one piece.
class Lines {
 public:
  Lines() { text_.reserve(2048); }
  // Label and value as one line; the value as it is, without padding.
  void Label(std::string_view label, std::string_view value) {
    text_.append(label).append(value).append(kLineEnd);
  }
  // The value padded with blanks to width (a longer one whole), then the rest of the line.
  void Padded(std::string_view label, std::string_view value, std::size_t width,
              std::initializer_list<std::string_view> rest) {
    text_.append(label).append(value);
    if (value.size() < width) text_.append(width - value.size(), ' ');
    for (const std::string_view part : rest) text_.append(part);
    text_.append(kLineEnd);
  }
  void Empty(int count = 1) {
    for (int i = 0; i < count; ++i) text_.append(kLineEnd);
  }
  void WriteTo(ReportSink& sink) const { sink.Write(text_); }

 private:
  std::string text_;
};

}  // namespace

ShortString ReportTitle(SearchMode search_mode, std::string_view term1, std::string_view name_ext) {
  // The search part alone is cut to 60 first, as its own text variable would be.
  std::string search;
  if (const SearchModeRow* mode = SearchModeOf(search_mode)) {
    search = mode->TitleWords;
    if (mode->TitleQuotesTerm) search.append(term1).append("\")");
  }
  search.resize(std::min<std::size_t>(search.size(), kReportTitleCapacity));
  std::string title;
  title.append("\"").append(name_ext).append("\"").append(search);
  return ShortString(title, kReportTitleCapacity);
}

void WriteReportLine(ReportSink& sink, std::string_view text) {
  sink.Write(text);
  sink.Write(kLineEnd);
}

void PageHeader(ReportSink& sink, std::string_view title, int page_no, int page_total,
                int& line_count) {
  std::string line(PadRight(title, 66).View());
  line += "P.";
  line += LongToTextWidth(page_no, 4).View();
  line += " of";
  line += LongToTextWidth(page_total, 4).View();
  WriteReportLine(sink, {});
  WriteReportLine(sink, line);
  WriteReportLine(sink, {});
  line_count += 3;
}

void SummaryLayout(ReportSink& sink, const EntryRecord& entry, int& line_count) {
  Lines lines;
  lines.Empty();
  lines.Label("      Title:  ", entry.Field(TitleField));
  lines.Label("   Category:  ", CategoryLabel(entry.Category));
  lines.Label("Description:  ", entry.Field(Description1Field));
  for (int f = Description2Field; f <= Description4Field; ++f) {
    lines.Label(kIndent, entry.Field(f));
  }
  line_count += 7;
  if (line_count < 60) {
    lines.Empty();
    line_count += 1;
  }
  lines.WriteTo(sink);
}

void CompleteLayout(ReportSink& sink, const EntryRecord& entry, int& line_count) {
  // Keywords are stored joined by a comma and 0xFF; on paper that is a comma and a blank.
  ShortString keywords = entry.Field(KeywordsField);
  ReplaceChars(keywords, 0xFF, ' ', 1, 255);

  Lines lines;
  lines.Label("      Title:  ", entry.Field(TitleField));
  lines.Empty();
  lines.Label("     Author:  ", entry.Field(AuthorField));
  lines.Label("      Issue:  ", entry.Field(IssueField));
  lines.Label("  Publisher:  ", entry.Field(PublisherField));
  lines.Empty();
  lines.Label("   Category:  ", CategoryLabel(entry.Category));
  lines.Label("   Keywords:  ", keywords);
  lines.Empty();
  lines.Padded("        DOS:  ", entry.Field(DosField), 35, {"Video Adapters Supported:"});
  lines.Padded("     Memory:  ", entry.Field(MemoryField), 38,
               {CheckMark(entry.Mono), " Mono   ", CheckMark(entry.EGA), " EGA"});
  lines.Padded("   Hardware:  ", entry.Field(HardwareField), 38,
               {CheckMark(entry.CGA), " CGA    ", CheckMark(entry.VGA), " VGA"});
  lines.Empty();
  lines.Label("Description:  ", entry.Field(Description1Field));
  for (int f = Description2Field; f <= Description4Field; ++f) {
    lines.Label(kIndent, entry.Field(f));
  }
  line_count += 17;
  if (line_count < 58) {
    lines.Empty(3);
    line_count += 3;
  }
  lines.WriteTo(sink);
}

ReportEnd WriteReport(ReportSink& sink, const ReportJob& job) {
  const ReportLayout& layout = LayoutOf(job.type);
  const int per_page = layout.PerPage;
  const int page_total = PageTotalOf(job.type, job.count);
  int on_page = per_page;
  int page_no = 0;
  int line_count = 1;
  EntryRecord entry;
  for (int i = 1; i <= job.count; ++i) {
    if (on_page >= per_page) {
      if (page_no > 0) {
        sink.EndPage();
        sink.Write(std::string_view(&kFormFeed, 1));
      }
      line_count = 1;
      ++page_no;
      PageHeader(sink, job.title, page_no, page_total, line_count);
      on_page = 0;
      if (!sink.Good()) return ReportEnd::OutputError;
    }
    if (!job.fetch(i, entry)) return ReportEnd::ReadError;
    if (job.cancelled && job.cancelled(i)) return ReportEnd::Cancelled;
    ++on_page;
    layout.Write(sink, entry, line_count);
    if (!sink.Good()) return ReportEnd::OutputError;
  }
  return ReportEnd::Completed;
}

}  // namespace qlz

#include "report_writer.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>

#include "entries/categories.h"
#include "search/search_modes.h"
#include "text/text_ops.h"

namespace qlz {
namespace {

// As wide as the labels (14), so the further description lines start under the first.
constexpr std::string_view kIndent = "              ";

std::string_view CheckMark(std::uint8_t flag) {
  return flag != 0 ? "_X_" : "___";
}

constexpr std::string_view kLineEnd = "\r\n";

// The most an entry's lines take: every field at its capacity, the longest category
// label, the labels, padding and check marks, and the line ends.
constexpr std::size_t kMaxEntryText = kFieldCount * kFieldCapacity + ShortString::kMaxCapacity +
                                      20 * 14 + 35 + 2 * 38 + 25 + 2 * (3 + 8 + 3 + 4) +
                                      20 * kLineEnd.size();

// An entry's lines are put together here, in a buffer of its own on the stack (a report
// of 2500 entries makes no allocation per entry or line), and handed to the sink in one
// piece.
class Lines {
 public:
  // Label and value as one line; the value as it is, without padding.
  void Label(std::string_view label, std::string_view value) {
    Put(label);
    Put(value);
    Put(kLineEnd);
  }
  // The keyword list, its 0xFF separators as blanks.
  void Keywords(std::string_view label, std::string_view list) {
    Put(label);
    const std::size_t from = size_;
    Put(list);
    std::replace(text_ + from, text_ + size_, '\xFF', ' ');
    Put(kLineEnd);
  }
  // The value padded with blanks to width (a longer one whole), then the rest of the line.
  void Padded(std::string_view label, std::string_view value, std::size_t width,
              std::initializer_list<std::string_view> rest) {
    Put(label);
    Put(value);
    if (value.size() < width) Fill(width - value.size());
    for (const std::string_view part : rest) Put(part);
    Put(kLineEnd);
  }
  void Empty(int count = 1) {
    for (int i = 0; i < count; ++i) Put(kLineEnd);
  }
  void WriteTo(ReportSink& sink) const { sink.Write({text_, size_}); }

 private:
  // Every text put here is bounded as kMaxEntryText counts it; anything beyond is cut.
  void Put(std::string_view text) {
    const std::size_t n = std::min(text.size(), sizeof text_ - size_);
    std::memcpy(text_ + size_, text.data(), n);
    size_ += n;
  }
  void Fill(std::size_t n) {
    n = std::min(n, sizeof text_ - size_);
    std::memset(text_ + size_, ' ', n);
    size_ += n;
  }

  char text_[kMaxEntryText];
  std::size_t size_ = 0;
};

// value right-aligned in width columns as LongToTextWidth gives it, without making a text
// for the common case of a page number.
void PutNumber(std::string& line, int value, int width) {
  if (value < 0 || value > 9999 || width > 16) {
    line += LongToTextWidth(value, static_cast<std::int16_t>(width)).View();
    return;
  }
  char digits[16];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  if (width > n) line.append(static_cast<std::size_t>(width - n), ' ');
  while (n > 0) line += digits[--n];
}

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
  // The empty line, the title line and the empty line, in one piece.
  std::string text;
  text.reserve(2 + ShortString::kMaxCapacity + 2 + 2 * 16 + 3 + 4);
  text += kLineEnd;
  title = title.substr(0, std::min<std::size_t>(title.size(), ShortString::kMaxCapacity));
  text += title;
  if (title.size() < 66) text.append(66 - title.size(), ' ');
  text += "P.";
  PutNumber(text, page_no, 4);
  text += " of";
  PutNumber(text, page_total, 4);
  text += kLineEnd;
  text += kLineEnd;
  sink.Write(text);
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
  // A page's count stands at 4 after its header and grows by 8 with each summary. The seventh
  // entry brings it to 59, still gets its empty line, and the page ends at 60.
  line_count += 7;
  if (line_count < 60) {
    lines.Empty();
    line_count += 1;
  }
  lines.WriteTo(sink);
}

void CompleteLayout(ReportSink& sink, const EntryRecord& entry, int& line_count) {
  Lines lines;
  lines.Label("      Title:  ", entry.Field(TitleField));
  lines.Empty();
  lines.Label("     Author:  ", entry.Field(AuthorField));
  lines.Label("      Issue:  ", entry.Field(IssueField));
  lines.Label("  Publisher:  ", entry.Field(PublisherField));
  lines.Empty();
  lines.Label("   Category:  ", CategoryLabel(entry.Category));
  // Keywords are stored joined by a comma and 0xFF; on paper that is a comma and a blank.
  lines.Keywords("   Keywords:  ", entry.Field(KeywordsField));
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

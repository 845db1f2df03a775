// A complete report of a full realistic catalog (2500 entries, 834 pages) written to a new
// file in /tmp, beside its floor in the same run: the whole file read at once into an
// aligned buffer, every entry decoded and formatted into the complete layout in one
// buffer, that buffer written to a new file at once. The floor's text is checked to be the
// report's, byte for byte, before anything is timed.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/aligned_block.h"
#include "catalog/catalog_format.h"
#include "catalog/catalog_index.h"
#include "catalog/catalog_session.h"
#include "catalog/entry_storage.h"
#include "catalog/store_events.h"
#include "entries/categories.h"
#include "platform/posix_file_system.h"
#include "platform/posix_printer.h"
#include "realistic_catalog.h"
#include "report_timing.h"
#include "reports/report_command.h"
#include "screen/screen_library.h"
#include "screen/text_screen.h"
#include "support/memory_terminal.h"
#include "text/text_ops.h"
#include "widgets/ui.h"

namespace qlz {
namespace {

struct LoadedCatalog {
  LoadedCatalog() : session(std::make_unique<CatalogSession>(files)) {
    folder.Write("FULL", bench::KeywordKind::Realistic);
    session->path.Dir = folder.Dir();
    session->path.Name = "FULL";
    session->path.Ext = ".QLX";
    if (LoadCatalog(*session, events) != StoreOk) std::abort();
    for (int s = 1; s <= session->index.RecordCount; ++s) {
      if (session->index.Slots[s].Summary != nullptr) {
        matches.push_back(session->index.Slots[s].Summary);
      }
    }
  }
  std::string Report() const { return folder.Dir() + "REPORT.TXT"; }

  bench::CatalogFolder folder;
  PosixFileSystem files;
  PlainStoreEvents events;
  std::unique_ptr<CatalogSession> session;
  std::vector<const EntrySummary*> matches;
  // The report runs on a screen held in memory, without pictures.
  MemoryTerminal terminal;
  TextScreen screen{terminal};
  ScreenLibrary library{files, screen};
  Ui ui{screen, library};
};

LoadedCatalog& Loaded() {
  static LoadedCatalog loaded;
  return loaded;
}

// The floor's formatting: bytes copied into a buffer large enough for the whole report.
class Out {
 public:
  explicit Out(char* at) : at_(at) {}
  void Put(std::string_view text) {
    std::memcpy(at_, text.data(), text.size());
    at_ += text.size();
  }
  void Line(std::string_view label, std::string_view value) {
    Put(label);
    Put(value);
    End();
  }
  void Pad(std::string_view value, std::size_t width) {
    Put(value);
    if (value.size() < width) {
      std::memset(at_, ' ', width - value.size());
      at_ += width - value.size();
    }
  }
  void Mark(std::uint8_t flag) { Put(flag != 0 ? "_X_" : "___"); }
  void End() { Put("\r\n"); }
  // A number right-aligned in 4 columns (page numbers up to 834).
  void Number4(int n) {
    char digits[4] = {' ', ' ', ' ', ' '};
    for (int i = 3; i >= 0 && n > 0; --i, n /= 10) digits[i] = static_cast<char>('0' + n % 10);
    Put({digits, 4});
  }
  char* At() const { return at_; }

 private:
  char* at_;
};

// Reads the catalog, decodes and formats every entry, writes the text to report in one
// write; gives the text's length, or 0 on a failure.
std::size_t CompleteReportFloor(const std::string& catalog, const std::string& report,
                                std::string_view padded_title, std::vector<char>& text) {
  const int in = ::open(catalog.c_str(), O_RDONLY);
  struct stat st {};
  if (in < 0 || ::fstat(in, &st) != 0) return 0;
  const auto size = static_cast<std::size_t>(st.st_size);
  AlignedBlock file = NewAlignedBlock(size);
  if (file == nullptr) {
    ::close(in);
    return 0;
  }
  const bool read_whole = ::read(in, file.get(), size) == static_cast<ssize_t>(size);
  ::close(in);
  if (!read_whole) return 0;
  const int count = file[kCatalogCountOffset] | file[kCatalogCountOffset + 1] << 8;
  const int pages = (count + 2) / 3;
  Out out(text.data());
  EntryRecord e;
  int n = 0;
  for (std::size_t at = kCatalogFirstRecord; at + kCatalogRecordHeaderSize <= size;) {
    const RecordHeader h = ReadRecordHeader(file.get() + at);
    at += kCatalogRecordHeaderSize;
    if (h.RecordKind == kEntryRecordKind) {
      if (DecodeEntry(file.get() + at, h.PayloadLength, e) != StoreOk) return 0;
      if (n % 3 == 0) {
        if (n > 0) out.Put("\f");
        out.End();
        out.Put(padded_title);
        out.Put("P.");
        out.Number4(n / 3 + 1);
        out.Put(" of");
        out.Number4(pages);
        out.End();
        out.End();
      }
      out.Line("      Title:  ", e.Field(TitleField));
      out.End();
      out.Line("     Author:  ", e.Field(AuthorField));
      out.Line("      Issue:  ", e.Field(IssueField));
      out.Line("  Publisher:  ", e.Field(PublisherField));
      out.End();
      out.Line("   Category:  ", CategoryLabel(e.Category));
      char* keywords = out.At() + 14;
      out.Line("   Keywords:  ", e.Field(KeywordsField));
      for (char* c = keywords; c < out.At(); ++c) {
        if (*c == '\xFF') *c = ' ';
      }
      out.End();
      out.Put("        DOS:  ");
      out.Pad(e.Field(DosField), 35);
      out.Put("Video Adapters Supported:");
      out.End();
      out.Put("     Memory:  ");
      out.Pad(e.Field(MemoryField), 38);
      out.Mark(e.Mono);
      out.Put(" Mono   ");
      out.Mark(e.EGA);
      out.Put(" EGA");
      out.End();
      out.Put("   Hardware:  ");
      out.Pad(e.Field(HardwareField), 38);
      out.Mark(e.CGA);
      out.Put(" CGA    ");
      out.Mark(e.VGA);
      out.Put(" VGA");
      out.End();
      out.End();
      out.Line("Description:  ", e.Field(Description1Field));
      for (int f = Description2Field; f <= Description4Field; ++f) {
        out.Line("              ", e.Field(f));
      }
      // The first two entries of a page are followed by three empty lines.
      if (n % 3 != 2) {
        out.End();
        out.End();
        out.End();
      }
      ++n;
    }
    at += h.PayloadLength;
  }
  const auto length = static_cast<std::size_t>(out.At() - text.data());
  const int o = ::open(report.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
  if (o < 0) return 0;
  const bool written = ::write(o, text.data(), length) == static_cast<ssize_t>(length);
  if (::close(o) != 0 || !written) return 0;
  return length;
}

std::string FileText(const std::string& path) {
  std::string text;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    char buffer[65536];
    for (std::size_t got = 0; (got = std::fread(buffer, 1, sizeof buffer, f)) > 0;) {
      text.append(buffer, got);
    }
    std::fclose(f);
  }
  return text;
}

void BM_CompleteReportFloor(benchmark::State& state) {
  LoadedCatalog& c = Loaded();
  const std::string catalog = c.folder.Path("FULL");
  const std::string report = c.Report();
  const std::string title(PadRight(ReportTitle(AllEntries, "", "FULL.QLX").View(), 66).View());
  // Far more than a report of 2500 entries of the largest fields takes.
  std::vector<char> text(2500u * 20 * 260);
  // The floor does the report's work: the same text, byte for byte.
  {
    QueuePrinter unused_printer;
    RememberedChoices choices;
    const ReportContext context{
        {c.ui, *c.session, choices}, unused_printer, {AllEntries, "", c.matches}};
    ReportDialogState dialog;
    dialog.type = static_cast<std::uint8_t>(ReportType::Complete);
    dialog.destination = static_cast<std::uint8_t>(ReportDestination::DiskFile);
    dialog.file_name = report;
    ::unlink(report.c_str());
    const bool ran = RunReport(context, dialog);
    const std::string expected = FileText(report);
    ::unlink(report.c_str());
    const std::size_t length = CompleteReportFloor(catalog, report, title, text);
    ::unlink(report.c_str());
    if (!ran || length == 0 || std::string_view(text.data(), length) != expected) {
      state.SkipWithError("the floor's text is not the report's");
      return;
    }
  }
  for (auto _ : state) {
    if (CompleteReportFloor(catalog, report, title, text) == 0) {
      state.SkipWithError("floor failed");
      return;
    }
    state.PauseTiming();
    ::unlink(report.c_str());
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(c.matches.size()));
}
BENCHMARK(BM_CompleteReportFloor)->Unit(benchmark::kMillisecond);

// The whole run of the report as the dialog starts it: the progress panel, one poll per
// entry, the file created exclusively and closed with its result checked.
void BM_CompleteReportToFile(benchmark::State& state) {
  LoadedCatalog& c = Loaded();
  QueuePrinter unused_printer;
  RememberedChoices choices;
  const ReportContext context{
      {c.ui, *c.session, choices}, unused_printer, {AllEntries, "", c.matches}};
  if (!TimeCompleteReports(state, context, c.Report())) return;
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(c.matches.size()));
}
BENCHMARK(BM_CompleteReportToFile)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qlz

BENCHMARK_MAIN();

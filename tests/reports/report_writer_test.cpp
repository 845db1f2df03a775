/*
 * Checks the report writer byte for byte by sending whole reports to an in-memory sink and
 * comparing them with the fixture's handwritten lines. NumberedJob supplies the entries through a
 * fetch callback, WriteReport drives the job into the sink, and the tests look at both the
 * returned end state and the text left behind. Titles and page headers are also tested on their
 * own, and the last test breaks the output, the fetch or the run partway. Expected page figures
 * depend on layout: three complete entries or seven summary entries fill a page.
 */
#include "reports/report_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "reports/report_fixture.h"

namespace qlz::testing {
namespace {

// A report over NumberedEntry(1..count).
ReportJob NumberedJob(ReportType type, int count, const std::string& title) {
  ReportJob job;
  job.type = type;
  job.title = title;
  job.count = count;
  // Entries are numbered from 1, and this fetch succeeds for any index; tests that need a failure
  // replace it after the job is built.
  job.fetch = [](int i, EntryRecord& entry) {
    entry = NumberedEntry(i);
    return true;
  };
  return job;
}

// Cuts at each CR LF and drops it. Text ending in CR LF yields no extra empty element, while an
// unterminated remainder is kept as the last line. A form feed is not a separator, so it stays at
// the front of the next page's empty first line and leaves the title line's columns alone.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

const std::string kTitle = "\"SAMPLE.QLX\" (Title contains \"prog\")";

TEST(ReportWriterTest, CompleteReportOfSevenEntriesHasThreePages) {
  StringSink sink;
  EXPECT_EQ(WriteReport(sink, NumberedJob(ReportType::Complete, 7, kTitle)), ReportEnd::Completed);
  EXPECT_EQ(sink.Text(), CompleteReportOfSeven(kTitle));
  // Form feeds stand only between pages, so three pages have two.
  EXPECT_EQ(std::count(sink.Text().begin(), sink.Text().end(), '\f'), 2);
}

TEST(ReportWriterTest, SummaryReportsOfEightAndOneEntries) {
  const std::vector<std::string> first_page =
      HeaderLines(kTitle, "P.   1 of   2") + SummaryLines(1) + kOneEmpty + SummaryLines(2) +
      kOneEmpty + SummaryLines(3) + kOneEmpty + SummaryLines(4) + kOneEmpty + SummaryLines(5) +
      kOneEmpty + SummaryLines(6) + kOneEmpty + SummaryLines(7) + kOneEmpty;
  // Guards the expected text itself: 3 header lines plus 7 entries of 7 lines and one empty line
  // each, 59 in all.
  EXPECT_EQ(first_page.size(), 3u + 7 * 8);

  StringSink eight;
  EXPECT_EQ(WriteReport(eight, NumberedJob(ReportType::Summary, 8, kTitle)), ReportEnd::Completed);
  EXPECT_EQ(eight.Text(),
            Text(first_page) + "\f" +
                Text(HeaderLines(kTitle, "P.   2 of   2") + SummaryLines(8) + kOneEmpty));

  StringSink one;
  EXPECT_EQ(WriteReport(one, NumberedJob(ReportType::Summary, 1, kTitle)), ReportEnd::Completed);
  EXPECT_EQ(one.Text(), Text(HeaderLines(kTitle, "P.   1 of   1") + SummaryLines(1) + kOneEmpty));
}

TEST(ReportWriterTest, NoEntriesWriteNothing) {
  for (const ReportType type : {ReportType::Summary, ReportType::Complete}) {
    StringSink sink;
    EXPECT_EQ(WriteReport(sink, NumberedJob(type, 0, kTitle)), ReportEnd::Completed);
    // With no entries not even a page header may appear.
    EXPECT_EQ(sink.Text(), "");
  }
}

TEST(ReportWriterTest, FullCatalogNumbersPagesOneTo834) {
  StringSink sink;
  ASSERT_EQ(WriteReport(sink, NumberedJob(ReportType::Complete, 2500, kTitle)),
            ReportEnd::Completed);
  const std::string& text = sink.Text();
  // 2500 entries at 3 a page fill 833 pages and leave one entry for page 834, hence 833 breaks.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\f'), 833);
  int expected = 1;
  for (const std::string& line : SplitLines(text)) {
    // The length test must come first, because compare throws when its start lies beyond the end
    // of the string.
    if (line.size() < 66 || line.compare(66, 2, "P.") != 0) continue;
    char figures[32];
    std::snprintf(figures, sizeof figures, "P.%4d of 834", expected);
    EXPECT_EQ(line.substr(66), figures);
    ++expected;
  }
  // The counter starts at 1 and moves on after each header found, so 835 means 834 headers were
  // seen.
  EXPECT_EQ(expected, 835);
  // The last page holds the 2500th entry alone, with its three empty lines, and nothing
  // after them.
  const std::string last_page = text.substr(text.rfind('\f') + 1);
  EXPECT_EQ(last_page,
            Text(HeaderLines(kTitle, "P. 834 of 834") + CompleteLines(2500) + kThreeEmpty));
}

TEST(ReportWriterTest, TitleNamesTheCatalogAndTheSearch) {
  // The keyword title leaves out the term, and mode value 5 gives the quoted name alone.
  const struct {
    SearchMode mode;
    const char* expected;
  } cases[] = {
      {AllEntries, "\"GAMES.QLX\" (All entries)"},
      {TitleSearch, "\"GAMES.QLX\" (Title contains \"chess\")"},
      {AuthorSearch, "\"GAMES.QLX\" (Author contains \"chess\")"},
      {KeywordSearch, "\"GAMES.QLX\" (Keyword search)"},
      {ContainsSearch, "\"GAMES.QLX\" (Entry contains \"chess\")"},
      {static_cast<SearchMode>(5), "\"GAMES.QLX\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReportTitle(c.mode, "chess", "GAMES.QLX").View(), c.expected)
        << static_cast<int>(c.mode);
  }
  // Longer than 60 only with a name longer than the catalog path holds: cut at 60.
  EXPECT_EQ(ReportTitle(ContainsSearch, std::string(20, 't'), std::string(30, 'n')).View(),
            std::string("\"").append(30, 'n').append("\" (Entry contains \"").append(10, 't'));
}

TEST(ReportWriterTest, LongestTitleKeepsPageFiguresAtColumn67) {
  const ShortString title = ReportTitle(AuthorSearch, "abcdefghijklmnopqrst", "ABCDEFGH.QLX");
  // 14 for the quoted name, 19 up to the term, 20 for the term and 2 to close; the 11 blanks
  // expected below bring 55 to 66.
  EXPECT_EQ(title.Length(), 55);
  StringSink sink;
  int line_count = 1;
  PageHeader(sink, title, 12, 834, line_count);
  // The header adds its three lines to the caller's count, which began at 1.
  EXPECT_EQ(line_count, 4);
  const std::vector<std::string> lines = SplitLines(sink.Text());
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1], "\"ABCDEFGH.QLX\" (Author contains \"abcdefghijklmnopqrst\")" + Blanks(11) +
                          "P.  12 of 834");
  EXPECT_EQ(lines[1].size(), 79u);
  EXPECT_EQ(lines[1].find("P."), 66u);
}

TEST(ReportWriterTest, ReportStopsAtTheFirstFailure) {
  // A sink whose output breaks after a given number of bytes.
  class BreakingSink : public StringSink {
   public:
    explicit BreakingSink(std::size_t good_bytes) : left_(good_bytes) {}
    void Write(std::string_view text) override {
      // A write that does not fit is dropped whole, and the failure sticks: later writes are
      // refused even if they are short enough. A write that exactly uses up the remaining bytes
      // still succeeds.
      broken_ = broken_ || text.size() > left_;
      if (!broken_) {
        left_ -= text.size();
        StringSink::Write(text);
      }
    }
    bool Good() const override { return !broken_; }

   private:
    std::size_t left_;
    bool broken_ = false;
  };
  // Sizes include each CR LF. The figures say one page because the three summary entries below fit
  // on it.
  const std::size_t header = Text(HeaderLines(kTitle, "P.   1 of   1")).size();
  const std::size_t first_entry = Text(SummaryLines(1) + kOneEmpty).size();
  // One byte short of the header breaks the output before any fetch. One byte beyond the first
  // entry breaks it while entry 2 is written, so 2 has been fetched but 3 must not be.
  const struct {
    std::size_t good_bytes;
    int fetched;  // entries fetched before the check that found the failure
  } cases[] = {
      {header - 1, 0},
      {header + first_entry + 1, 2},
  };
  for (const auto& c : cases) {
    BreakingSink sink(c.good_bytes);
    int fetched = 0;
    ReportJob job = NumberedJob(ReportType::Summary, 3, kTitle);
    job.fetch = [&fetched](int i, EntryRecord& e) {
      // Holds the latest index asked for, and stays 0 if no fetch happens.
      fetched = i;
      e = NumberedEntry(i);
      return true;
    };
    EXPECT_EQ(WriteReport(sink, job), ReportEnd::OutputError);
    EXPECT_EQ(fetched, c.fetched);
  }

  // A failed fetch and a cancel stop before anything of that entry is written.
  for (const bool cancel : {false, true}) {
    StringSink sink;
    ReportJob stopping = NumberedJob(ReportType::Complete, 5, kTitle);
    if (cancel) {
      stopping.cancelled = [](int i) { return i == 2; };
    } else {
      stopping.fetch = [](int i, EntryRecord& entry) {
        entry = NumberedEntry(i);
        return i != 2;
      };
    }
    EXPECT_EQ(WriteReport(sink, stopping), cancel ? ReportEnd::Cancelled : ReportEnd::ReadError);
    // Either way the sink keeps the header and entry 1 with its three empty lines. The header
    // already says 2 pages, since 5 entries at 3 a page need two.
    EXPECT_EQ(sink.Text(),
              Text(HeaderLines(kTitle, "P.   1 of   2") + CompleteLines(1) + kThreeEmpty));
  }
}

}  // namespace
}  // namespace qlz::testing

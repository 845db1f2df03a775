// Entries with known texts for the report tests, and their report lines written out by
// hand: labels, padding and marks are literal here, not produced by the code under test.
#pragma once

#include <string>
#include <vector>

#include "entries/categories.h"
#include "entries/entry_record.h"

namespace qlz::testing {

inline std::string Blanks(int n) {
  return std::string(static_cast<std::size_t>(n), ' ');
}

// Entry k: every text names k; Mono and VGA on; the last description line empty.
inline EntryRecord NumberedEntry(int k) {
  const std::string n = std::to_string(k);
  EntryRecord e;
  e.Category = MakeCategory(4, 8);  // Utilities:  Mouse
  e.Field(TitleField) = "Program " + n;
  e.Field(IssueField) = "Issue " + n;
  e.Field(KeywordsField) =
      "alpha,\xFF"
      "beta";
  e.Field(AuthorField) = "Author " + n;
  e.Field(PublisherField) = "Brindlex, Inc.";
  e.Field(DosField) = "DOS 3.0";
  e.Field(MemoryField) = "512K";
  e.Field(HardwareField) = "mouse";
  e.Field(Description1Field) = "First line " + n;
  e.Field(Description2Field) = "Second line " + n;
  e.Field(Description3Field) = "Third line " + n;
  e.Mono = 1;
  e.VGA = 1;
  return e;
}

// The 17 lines of the complete layout of NumberedEntry(k).
inline std::vector<std::string> CompleteLines(int k) {
  const std::string n = std::to_string(k);
  return {
      "      Title:  Program " + n,
      "",
      "     Author:  Author " + n,
      "      Issue:  Issue " + n,
      "  Publisher:  Brindlex, Inc.",
      "",
      "   Category:  Utilities:  Mouse",
      "   Keywords:  alpha, beta",
      "",
      "        DOS:  DOS 3.0" + Blanks(28) + "Video Adapters Supported:",
      "     Memory:  512K" + Blanks(34) + "_X_ Mono   ___ EGA",
      "   Hardware:  mouse" + Blanks(33) + "___ CGA    _X_ VGA",
      "",
      "Description:  First line " + n,
      "              Second line " + n,
      "              Third line " + n,
      "              ",
  };
}

// The 7 lines of the summary layout of NumberedEntry(k).
inline std::vector<std::string> SummaryLines(int k) {
  const std::string n = std::to_string(k);
  return {
      "",
      "      Title:  Program " + n,
      "   Category:  Utilities:  Mouse",
      "Description:  First line " + n,
      "              Second line " + n,
      "              Third line " + n,
      "              ",
  };
}

// The three header lines: the title padded by hand to 66 columns.
inline std::vector<std::string> HeaderLines(const std::string& title, const std::string& figures) {
  return {"", title + Blanks(66 - static_cast<int>(title.size())) + figures, ""};
}

// Lines joined with CR LF after each.
inline std::string Text(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\r\n";
  return out;
}

inline std::vector<std::string> operator+(std::vector<std::string> a,
                                          const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

inline const std::vector<std::string> kThreeEmpty = {"", "", ""};
inline const std::vector<std::string> kOneEmpty = {""};

// The complete report of NumberedEntry(1..7) under title: pages of 3, 3 and 1 entries.
inline std::string CompleteReportOfSeven(const std::string& title) {
  return Text(HeaderLines(title, "P.   1 of   3") + CompleteLines(1) + kThreeEmpty +
              CompleteLines(2) + kThreeEmpty + CompleteLines(3)) +
         "\f" +
         Text(HeaderLines(title, "P.   2 of   3") + CompleteLines(4) + kThreeEmpty +
              CompleteLines(5) + kThreeEmpty + CompleteLines(6)) +
         "\f" + Text(HeaderLines(title, "P.   3 of   3") + CompleteLines(7) + kThreeEmpty);
}

}  // namespace qlz::testing

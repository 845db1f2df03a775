/*
 * Turns the header and rows of a parsed CSV file into catalog entries. ReadImportHeader comes
 * first and records where each known column stands in the file; EntryFromRow then uses that map
 * for each row, so columns may come in any order and all but the title may be missing. Column,
 * kExportColumns and ImportColumns::index share one numbering, which must stay in step. The header
 * stops at its first fault, while a row with the right number of fields is checked to its end and
 * all its problems are collected.
 */
#include "qlzcat/entry_import.h"

#include "entries/entry_text.h"

namespace qlz {

namespace {

// The values index kExportColumns and ImportColumns::index, so their order must be that of
// kExportColumns. kDescription1 is 16; the other three descriptions are reached as 17 to 19 by
// adding to it.
enum Column : std::size_t {
  kTitle,
  kIssue,
  kIssueNumber,
  kKeywords,
  kAuthor,
  kPublisher,
  kCategoryGroup,
  kCategorySubcategory,
  kCategoryLabel,
  kDos,
  kMemory,
  kHardware,
  kMono,
  kCga,
  kEga,
  kVga,
  kDescription1,
};

// The text field each text column fills.
constexpr struct {
  Column column;
  int field;
} kTextColumns[] = {
    {kTitle, TitleField},
    {kIssue, IssueField},
    {kAuthor, AuthorField},
    {kPublisher, PublisherField},
    {kDos, DosField},
    {kMemory, MemoryField},
    {kHardware, HardwareField},
    {kDescription1, Description1Field},
    {Column(kDescription1 + 1), Description2Field},
    {Column(kDescription1 + 2), Description3Field},
    {Column(kDescription1 + 3), Description4Field},
};

}  // namespace

// Maps column to position: for the header "Author,TITLE" index[kAuthor] becomes 0 and
// index[kTitle] becomes 1, the rest staying -1. The number of names becomes the field count that
// each row must have.
bool ReadImportHeader(const CsvRow& header, ImportColumns& columns, std::string& error) {
  columns.index.fill(-1);
  columns.count = header.fields.size();
  for (std::size_t i = 0; i < header.fields.size(); ++i) {
    const std::string& name = header.fields[i];
    // Column names are matched without regard to the case of A to Z ("Title", "TITLE").
    std::string folded = name;
    for (char& ch : folded) {
      if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    }
    std::size_t c = 0;
    while (c < kExportColumns.size() && kExportColumns[c] != folded) ++c;
    if (c == kExportColumns.size()) {
      error = "line " + std::to_string(header.line) + ": unknown column \"" + name + "\"";
      return false;
    }
    // An index other than -1 means that an earlier field already claimed this column.
    if (columns.index[c] >= 0) {
      error = "line " + std::to_string(header.line) + ": column \"" + name + "\" given twice";
      return false;
    }
    columns.index[c] = static_cast<int>(i);
  }
  if (columns.index[kTitle] < 0) {
    error = "line " + std::to_string(header.line) + ": no \"title\" column";
    return false;
  }
  return true;
}

// The entry is fit for use only when this returns true: after a problem it may be partly filled,
// and after a wrong field count it is not touched at all.
bool EntryFromRow(const ImportColumns& columns, const CsvRow& row, EntryRecord& entry,
                  std::vector<ImportProblem>& problems) {
  const std::size_t before = problems.size();
  if (row.fields.size() != columns.count) {
    problems.push_back({row.line, "",
                        "expected " + std::to_string(columns.count) + " fields, found " +
                            std::to_string(row.fields.size())});
    return false;
  }
  const auto cell = [&](std::size_t c) -> std::string_view {
    // The index needs no range check here, since the field count was compared with the header's
    // above. A column that the file lacks reads as an empty cell.
    const int i = columns.index[c];
    return i < 0 ? std::string_view() : std::string_view(row.fields[static_cast<std::size_t>(i)]);
  };
  const auto problem = [&](std::size_t c, std::string reason) {
    problems.push_back({row.line, std::string(kExportColumns[c]), std::move(reason)});
  };

  // The caller may pass the same record for row after row, so nothing of the former row may stay
  // in it.
  entry = EntryRecord{};
  std::string reason;
  for (const auto& t : kTextColumns) {
    if (!FieldFromHost(cell(t.column), entry.Field(t.field), reason)) problem(t.column, reason);
  }
  // True for an empty title and for one of blanks alone, and also when the title cell is too long
  // or cannot be converted but is blank.
  if (cell(kTitle).find_first_not_of(' ') == std::string_view::npos)
    problem(kTitle, "an entry needs a title");
  if (!KeywordsFromHost(cell(kKeywords), entry.Field(KeywordsField), reason))
    problem(kKeywords, reason);
  // Label and numbers are read apart so that a problem names its own column.
  std::uint16_t by_label = 0;
  std::uint16_t by_number = 0;
  // by_label and by_number only receive the results of the separate checks; the category that
  // counts is written by the joint call below.
  const bool label_ok = CategoryFromText(cell(kCategoryLabel), "", "", by_label, reason);
  if (!label_ok) problem(kCategoryLabel, reason);
  const bool number_ok =
      CategoryFromText("", cell(kCategoryGroup), cell(kCategorySubcategory), by_number, reason);
  if (!number_ok) problem(kCategoryGroup, reason);
  // Label and numbers can each pass alone and still fail together, so they are read once more as a
  // whole. Doing it only after both passed avoids reporting the same problem twice.
  if (label_ok && number_ok) {
    if (!CategoryFromText(cell(kCategoryLabel), cell(kCategoryGroup), cell(kCategorySubcategory),
                          entry.Category, reason))
      problem(kCategoryLabel, reason);
  }
  std::uint8_t* flags[] = {&entry.Mono, &entry.CGA, &entry.EGA, &entry.VGA};
  for (std::size_t i = 0; i < 4; ++i) {
    // The flags stand in the order of kMono to kVga, so i picks the same item in both: for i = 2
    // it is column 14, "ega", and entry.EGA.
    const std::string_view v = cell(kMono + i);
    if (v.empty() || v == "0" || v == "false") {
      *flags[i] = 0;
    } else if (v == "1" || v == "true") {
      *flags[i] = 1;
    } else {
      problem(kMono + i, "must be 0 or 1");
    }
  }
  // The list may already hold problems of earlier rows, so only growth since the start counts
  // against this one.
  return problems.size() == before;
}

}  // namespace qlz

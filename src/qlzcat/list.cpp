// qlzcat list: every entry of a catalog in one of the program's three orders (title,
// category, issue), sorted by the program's own sort, as text columns, CSV or JSON.
#include <algorithm>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "catalog/catalog_index.h"
#include "catalog/entry_storage.h"
#include "catalog/store_events.h"
#include "qlzcat/catalog_copy.h"
#include "qlzcat/commands.h"
#include "qlzcat/csv.h"
#include "qlzcat/entry_export.h"
#include "qlzcat/messages.h"
#include "qlzcat/subcommands.h"
#include "search/entry_scan.h"
#include "search/match_sort.h"
#include "search/search_state.h"

namespace qlz {

namespace {

// Sorts short summaries first and then reads the full entries in that order. All rows are gathered
// before anything goes to tool.out, so an entry that cannot be read leaves no half-printed list.
int List(Tool& tool, const Arguments& a) {
  const ListOrder order = a.by == "category" ? ByCategory : a.by == "issue" ? ByIssue : ByTitle;
  std::vector<std::size_t> columns;
  for (const std::string& f :
       a.fields.empty() ? std::vector<std::string>{"title", "issue", "author"} : a.fields) {
    // Field names are checked before the catalog is opened, so a mistyped one ends with kExitUsage
    // whatever the state of the file.
    const auto it = std::find(kExportColumns.begin(), kExportColumns.end(), f);
    if (it == kExportColumns.end()) {
      tool.err << "qlzcat: list: unknown field \"" << f << "\" (the fields are the columns of "
               << "export)\n";
      return kExitUsage;
    }
    // The position in kExportColumns serves twice, as the heading and as the index into the row
    // ExportRow gives, so both must keep the same column order.
    columns.push_back(static_cast<std::size_t>(it - kExportColumns.begin()));
  }
  int status = kExitOk;
  if (!RefuseNonRegular(tool, a.file, a.file, status)) return status;
  CatalogCopy copy(tool.files);
  std::string problem;
  if (!copy.Read(tool, a.file, problem)) return tool.Fail(a.file, problem);
  // The session is a reference into copy, which therefore has to live as long as entries are read.
  CatalogSession& session = copy.Session();
  // The browser's list: every entry, in the chosen order.
  auto search = std::make_unique<SearchState>();
  CollectAllEntries(session, *search);
  SortMatchList(*search, order);
  PlainStoreEvents events;
  EntryReader reader(session, events);
  std::vector<std::vector<std::string>> rows;
  // MatchList counts from 1 and holds summaries, so the slot of each is looked up before its entry
  // is read.
  for (int m = 1; m <= search->MatchCount; ++m) {
    EntryRecord entry;
    if (reader.Read(SlotOfSummary(session.index, search->MatchList[m]), entry) != StoreOk)
      return tool.Fail(a.file, "an entry cannot be read");
    const std::vector<std::string> all = ExportRow(entry);
    std::vector<std::string> row;
    for (const std::size_t c : columns) row.push_back(all[c]);
    rows.push_back(std::move(row));
  }
  // The rows own their texts by now, so the output below needs neither the search state nor the
  // session.
  search->DropAllReferences();
  if (a.json) {
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const auto& row : rows) {
      nlohmann::ordered_json o;
      // Keys keep the order of the chosen columns. A field named twice makes two columns in text
      // and CSV but one key here, as the second assignment overwrites the first.
      for (std::size_t i = 0; i < columns.size(); ++i)
        o[std::string(kExportColumns[columns[i]])] = row[i];
      out.push_back(std::move(o));
    }
    tool.out << out.dump(2) << "\n";
  } else if (a.csv) {
    std::vector<std::string> head;
    for (const std::size_t c : columns) head.emplace_back(kExportColumns[c]);
    tool.out << CsvRecord(head);
    for (const auto& row : rows) tool.out << CsvRecord(row);
  } else {
    // Columns as wide as their widest text, two blanks between; the last one unpadded.
    std::vector<std::size_t> width(columns.size(), 0);
    // Counts characters, not bytes, by leaving out UTF-8 continuation bytes (10xxxxxx): "é" is
    // stored as C3 A9 and counts as 1. With size() a column holding such letters would be padded
    // too little.
    const auto length = [](const std::string& utf8) {
      return static_cast<std::size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
      }));
    };
    for (const auto& row : rows)
      for (std::size_t i = 0; i < row.size(); ++i) width[i] = std::max(width[i], length(row[i]));
    for (const auto& row : rows) {
      std::string line;
      for (std::size_t i = 0; i < row.size(); ++i) {
        line += row[i];
        // In a column 10 wide, a text of 4 characters gets 10 - 4 + 2 = 8 blanks, so the next
        // column starts after 12. The width is the largest length in the column, so the
        // subtraction cannot go below zero.
        if (i + 1 < row.size()) line += std::string(width[i] - length(row[i]) + 2, ' ');
      }
      tool.out << line << "\n";
    }
  }
  tool.out.flush();
  return kExitOk;
}

}  // namespace

void ListOptions(CLI::App& command, Arguments& arguments) {
  // List takes any order other than category and issue as title; this check turns a mistyped one
  // away before that.
  command.add_option("--by", arguments.by, "the order: title (default), category or issue")
      ->check(CLI::IsMember({"title", "category", "issue"}));
  command
      .add_option("--fields", arguments.fields,
                  "the columns, as export names them (default: title,issue,author)")
      ->delimiter(',');
  CLI::Option* json = command.add_flag("--json", arguments.json, "as a JSON array");
  // List tests json before csv, and the exclusion keeps both from being given together.
  command.add_flag("--csv", arguments.csv, "as CSV with a header row")->excludes(json);
  command.add_option("FILE", arguments.file, "the catalog")->required();
}

int RunList(Tool& tool, const Arguments& arguments) {
  return List(tool, arguments);
}

}  // namespace qlz

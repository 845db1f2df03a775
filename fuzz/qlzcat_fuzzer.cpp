// Arbitrary bytes as qlzcat reads them: as a catalog file (the strict read and the walk
// that resumes after damage) and as a CSV file to import.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "qlzcat/catalog_walk.h"
#include "qlzcat/csv.h"
#include "qlzcat/entry_import.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> bytes(data, data + size);
  qlz::CatalogContents contents;
  qlz::RecordFault fault;
  qlz::ReadCatalogContents(bytes, contents, fault);
  std::uint64_t last = 0;
  qlz::WalkRecords(bytes, [&](const qlz::WalkItem& item) {
    // The walk only goes forward and stays inside the file.
    if (item.offset < last || item.offset > size) __builtin_trap();
    last = item.offset;
  });

  std::vector<qlz::CsvRow> rows;
  std::string error;
  if (!qlz::ParseCsv(std::string_view(reinterpret_cast<const char*>(data), size), rows, error) ||
      rows.empty())
    return 0;
  qlz::ImportColumns columns;
  if (!qlz::ReadImportHeader(rows[0], columns, error)) return 0;
  std::vector<qlz::ImportProblem> problems;
  for (std::size_t i = 1; i < rows.size(); ++i) {
    qlz::EntryRecord entry;
    qlz::EntryFromRow(columns, rows[i], entry, problems);
  }
  return 0;
}

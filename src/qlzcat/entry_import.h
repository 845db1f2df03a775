// Entries from the rows of a CSV file in the form export writes, held to the rules of
// the entry form: texts of at most 60 code page 437 characters, a keyword list that has a
// normal form, a category of the table (by label or by number), a title.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "entries/entry_record.h"
#include "qlzcat/csv.h"
#include "qlzcat/entry_export.h"

namespace qlz {

// For each export column, its index in the file's rows; -1 when the file lacks it (the
// field is then empty, or for Publisher, DOS, Memory and Hardware empty as well).
struct ImportColumns {
  std::array<int, kExportColumns.size()> index{};
  std::size_t count = 0;  // fields a row must have
};

struct ImportProblem {
  int line = 0;
  std::string field;  // the column's name, empty for a problem of the whole row
  std::string reason;
};

// The header row: every name must be an export column, none twice, "title" present.
bool ReadImportHeader(const CsvRow& header, ImportColumns& columns, std::string& error);

// One row as an entry; false with every problem of the row added to problems. The
// issue_number column is not read: the issue text decides.
bool EntryFromRow(const ImportColumns& columns, const CsvRow& row, EntryRecord& entry,
                  std::vector<ImportProblem>& problems);

}  // namespace qlz

// Comma-separated values as RFC 4180 has them: fields separated by commas, records by
// CR LF, a field quoted when it holds a comma, a quote or a line end, a quote inside a
// quoted field doubled. The reader also takes LF alone as a record end.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qlz {

// One field, quoted when it must be.
std::string CsvField(std::string_view text);
// A whole record with its CR LF.
std::string CsvRecord(const std::vector<std::string>& fields);

struct CsvRow {
  int line = 0;  // the line the record starts on, from 1
  std::vector<std::string> fields;
};

// Splits text into records. False, with error naming the line, for a quote inside an
// unquoted field, text after a closing quote, or a quoted field left open at the end. An
// empty last line (the final line end) gives no record.
bool ParseCsv(std::string_view text, std::vector<CsvRow>& rows, std::string& error);

}  // namespace qlz

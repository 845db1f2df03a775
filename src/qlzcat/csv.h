// Comma-separated values as RFC 4180 has them: fields separated by commas, records by
// CR LF, a field quoted when it holds a comma, a quote or a line end, a quote inside a
// quoted field doubled. The reader also takes LF alone as a record end.
#pragma once

#include <cstddef>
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

// The records of a text one at a time, each into a row whose storage is used again for
// the next, so that reading a large file allocates nothing per record.
class CsvReader {
 public:
  explicit CsvReader(std::string_view text) : text_(text) {}

  // The next record: true with row filled; false at the end of the text, or for a fault
  // (error set, naming the line): a quote inside an unquoted field, text after a closing
  // quote, or a quoted field left open at the end. An empty last line (the final line
  // end) gives no record.
  bool Next(CsvRow& row, std::string& error);
  // Whether Next stopped at a fault (it then gives nothing more).
  bool Failed() const { return failed_; }

 private:
  bool Fail(std::string& error, int line, const char* what);

  std::string_view text_;
  std::size_t pos_ = 0;
  int line_ = 1;
  bool failed_ = false;
};

// Splits text into records, with the faults of CsvReader.
bool ParseCsv(std::string_view text, std::vector<CsvRow>& rows, std::string& error);

}  // namespace qlz

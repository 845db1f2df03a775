/*
 * Turns fields into CSV text and CSV text back into records. CsvRecord passes its fields through
 * CsvField, which quotes those a reader would otherwise split or misread, and ParseCsv undoes this
 * in one forward pass. The position and the line count run on from record to record, which is how
 * rows and errors get their line numbers.
 */
#include "qlzcat/csv.h"

namespace qlz {

std::string CsvField(std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string out = "\"";
  for (const char c : text) {
    // A quote in the text is doubled: a"b is written as "a""b".
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

std::string CsvRecord(const std::vector<std::string>& fields) {
  std::string out;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) out += ',';
    out += CsvField(fields[i]);
  }
  out += "\r\n";
  return out;
}

// On failure rows still holds the records read before the bad one, so only the result tells
// whether the text was read whole.
bool ParseCsv(std::string_view text, std::vector<CsvRow>& rows, std::string& error) {
  rows.clear();
  std::size_t pos = 0;
  int line = 1;
  while (pos < text.size()) {
    CsvRow row;
    row.line = line;
    std::string field;
    bool record_done = false;
    while (!record_done) {
      field.clear();
      if (pos < text.size() && text[pos] == '"') {
        ++pos;
        bool closed = false;
        while (pos < text.size()) {
          const char c = text[pos++];
          if (c == '"') {
            if (pos < text.size() && text[pos] == '"') {
              field += '"';
              ++pos;
            } else {
              closed = true;
              break;
            }
          } else {
            // A line end inside quotes belongs to the field but still counts, or later rows would
            // carry too low a number.
            if (c == '\n') ++line;
            field += c;
          }
        }
        if (!closed) {
          // The count has run on to the end of the text by now, so the line the record starts on
          // is named instead.
          error = "line " + std::to_string(row.line) + ": a quoted field is not closed";
          return false;
        }
        if (pos < text.size() && text[pos] != ',' && text[pos] != '\r' && text[pos] != '\n') {
          error = "line " + std::to_string(line) + ": text after a closing quote";
          return false;
        }
      } else {
        while (pos < text.size() && text[pos] != ',' && text[pos] != '\r' && text[pos] != '\n') {
          if (text[pos] == '"') {
            error = "line " + std::to_string(line) + ": a quote inside an unquoted field";
            return false;
          }
          field += text[pos++];
        }
      }
      row.fields.push_back(field);
      if (pos >= text.size()) {
        record_done = true;
      } else if (text[pos] == ',') {
        // After a comma another field is due even at the end of the text: "a," gives two fields,
        // the second empty.
        ++pos;
      } else {
        // CR LF, or LF alone, ends the record.
        if (text[pos] == '\r') ++pos;
        if (pos < text.size() && text[pos] == '\n') ++pos;
        ++line;
        record_done = true;
      }
    }
    rows.push_back(std::move(row));
  }
  return true;
}

}  // namespace qlz

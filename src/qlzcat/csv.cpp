/*
 * Writes and reads CSV text. Writing quotes a field only when it holds a comma, a quote or a line
 * break. Reading goes record by record through CsvReader, which keeps its position and line number
 * between calls and stops for good at the first error; ParseCsv gathers all the rows that way.
 */
#include "qlzcat/csv.h"

#include <algorithm>
#include <array>

namespace qlz {

std::string CsvField(std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string out = "\"";
  for (const char c : text) {
    // A quote inside the field is doubled: a"b is written as "a""b".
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

namespace {

// The bytes that end an unquoted field, and the quote, which must not stand in one.
constexpr std::array<bool, 256> kSpecial = [] {
  std::array<bool, 256> special{};
  // The index goes through unsigned char because plain char may be signed, and bytes from 0x80 up
  // would then give a negative index.
  for (const char c : {',', '\r', '\n', '"'}) special[static_cast<unsigned char>(c)] = true;
  return special;
}();

}  // namespace

bool CsvReader::Fail(std::string& error, int line, const char* what) {
  error = "line " + std::to_string(line) + ": " + what;
  failed_ = true;
  // With the position at the end, each later Next returns false; Failed tells this apart from a
  // normal end.
  pos_ = text_.size();
  return false;
}

bool CsvReader::Next(CsvRow& row, std::string& error) {
  const std::string_view text = text_;
  const std::size_t size = text.size();
  std::size_t pos = pos_;
  if (pos >= size) return false;
  row.line = line_;
  std::size_t count = 0;
  for (;;) {
    if (count == row.fields.size()) row.fields.emplace_back();
    std::string& field = row.fields[count++];
    field.clear();
    if (pos < size && text[pos] == '"') {
      ++pos;
      // Up to each quote in one piece; a doubled quote stands for one.
      for (;;) {
        const std::size_t quote = text.find('"', pos);
        const std::string_view part = text.substr(
            pos, quote == std::string_view::npos ? std::string_view::npos : quote - pos);
        // Line breaks inside quotes do not end the record but still count, so later errors name
        // the right line.
        line_ += static_cast<int>(std::count(part.begin(), part.end(), '\n'));
        field.append(part);
        if (quote == std::string_view::npos)
          return Fail(error, row.line, "a quoted field is not closed");
        pos = quote + 1;
        if (pos < size && text[pos] == '"') {
          field += '"';
          ++pos;
          continue;
        }
        break;
      }
      if (pos < size && text[pos] != ',' && text[pos] != '\r' && text[pos] != '\n')
        return Fail(error, line_, "text after a closing quote");
    } else {
      std::size_t end = pos;
      while (end < size && !kSpecial[static_cast<unsigned char>(text[end])]) ++end;
      if (end < size && text[end] == '"')
        return Fail(error, line_, "a quote inside an unquoted field");
      field.assign(text.data() + pos, end - pos);
      pos = end;
    }
    if (pos >= size) break;
    if (text[pos] == ',') {
      // The loop runs again even when the comma was the last byte, so "a," gives two fields, the
      // second empty.
      ++pos;
      continue;
    }
    // CR LF, or LF alone, ends the record.
    if (text[pos] == '\r') ++pos;
    if (pos < size && text[pos] == '\n') ++pos;
    ++line_;
    break;
  }
  // The row's strings are reused from call to call; this drops those left over from a longer
  // record before.
  row.fields.resize(count);
  pos_ = pos;
  return true;
}

bool ParseCsv(std::string_view text, std::vector<CsvRow>& rows, std::string& error) {
  rows.clear();
  CsvReader reader(text);
  CsvRow row;
  while (reader.Next(row, error)) rows.push_back(row);
  // Next returns false both at the end and on an error. After an error, rows keeps the records
  // read before it.
  return !reader.Failed();
}

}  // namespace qlz

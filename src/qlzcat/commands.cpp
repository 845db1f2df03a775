#include "qlzcat/commands.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>

#include "catalog/catalog_format.h"
#include "catalog/catalog_index.h"
#include "catalog/catalog_session.h"
#include "catalog/disk_retry.h"
#include "catalog/entry_storage.h"
#include "catalog/store_events.h"
#include "catalog/store_transaction.h"
#include "entries/entry_text.h"
#include "entries/format_thousands.h"
#include "entries/keyword_dictionary.h"
#include "platform/paths.h"
#include "qlzcat/catalog_walk.h"
#include "qlzcat/csv.h"
#include "qlzcat/entry_export.h"
#include "qlzcat/entry_import.h"
#include "qlzcat/keyword_edit.h"
#include "text/cp437.h"
#include "text/text_ops.h"

#ifndef QLZ_VERSION
#define QLZ_VERSION "0"
#endif

namespace qlz {

namespace {

// "1 entry", "2 entries".
std::string Count(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + ' ' + (n == 1 ? one : many);
}

struct Tool {
  FileSystem& files;
  std::ostream& out;
  std::ostream& err;

  int Fail(const std::string& file, const std::string& message) {
    err << "qlzcat: " << file << ": " << message << "\n";
    return kExitFinding;
  }
};

std::string StoreText(StoreResult r) {
  switch (r) {
    case StoreReadError:
      return "a read error";
    case StoreWriteError:
      return "a write error";
    case StoreDamaged:
      return "the file is damaged (qlzcat check tells where)";
    case StoreNoMemory:
      return "not enough memory";
    case StoreDiskFull:
      return "the disk is full";
    case StoreCatalogFull:
      return "the catalog is full (2500 records)";
    case StoreCancelled:
      return "cancelled";
    case StoreInUse:
      return "it is open in a running qlzindex (or another qlzcat); close it there first";
    default:
      return "store result " + std::to_string(r);
  }
}

std::string IoText(IoResult r) {
  switch (r) {
    case io::FileNotFound:
      return "no such file";
    case io::PathNotFound:
      return "no such directory";
    case io::AccessDenied:
      return "access denied";
    case io::DiskFull:
      return "the disk is full";
    case io::WriteProtected:
      return "the disk is write-protected";
    case io::DriveNotReady:
      return "the drive is not ready";
    case io::WriteFault:
      return "write fault";
    case io::ReadFault:
      return "read fault";
    case io::HardwareFailure:
      return "hardware failure";
    default:
      return "I/O error " + std::to_string(r);
  }
}

// The store's events for qlzcat: nothing to show or cancel, and a device error is told as
// the tool tells its other messages, the file first, and not retried.
class ToolEvents : public PlainStoreEvents {
 public:
  explicit ToolEvents(std::ostream& err) : err_(err) {}
  bool RetryDeviceError(IoResult result, bool writing, std::string_view path, int) override {
    err_ << "qlzcat: " << path << ": " << IoText(result)
         << (writing ? " while writing\n" : " while reading\n");
    return false;
  }

 private:
  std::ostream& err_;
};

// A catalog location for a path typed on the command line; the store names its file
// Dir + Name + Ext, whose parts have limits.
bool ToolCatalogPath(FileSystem& files, const std::string& argument, CatalogPath& path,
                     std::string& problem) {
  const std::string full = ExpandPath(argument, files.CurrentDirectory(), files.HomeDirectory());
  CatalogPath scratch;
  SplitPath(full, scratch.Dir, scratch.Name, scratch.Ext);
  if (scratch.Name.Empty() || full.back() == '/') {
    problem = "names no file";
    return false;
  }
  if (scratch.Dir.Str() + scratch.Name.Str() + scratch.Ext.Str() != full) {
    problem = "a catalog's directory holds at most 67 characters, its name 8 and its extension 4";
    return false;
  }
  path = scratch;
  return true;
}

std::string FullName(const CatalogPath& path) {
  return path.Dir.Str() + path.Name.Str() + path.Ext.Str();
}

bool Exists(FileSystem& files, const std::string& path) {
  IoResult r = io::Ok;
  std::unique_ptr<File> f = files.Open(path, OpenMode::Read, r);
  if (!f) return false;
  f->Close();
  return true;
}

// What is wrong with a catalog the store could not load. The store calls a missing file
// and a file cut short a read error, as the program's messages do; here the file is read
// again to say which, as check would name it.
std::string LoadProblem(Tool& tool, const std::string& path, StoreResult l) {
  if (l == StoreReadError || l == StoreDamaged) {
    std::vector<std::uint8_t> bytes;
    IoResult r = io::Ok;
    if (!ReadWholeFile(tool.files, path, bytes, r)) return "cannot be read: " + IoText(r);
    if (bytes.size() < kCatalogFirstRecord) return "shorter than the 120-byte header";
    CatalogContents contents;
    RecordFault fault;
    if (!ReadCatalogContents(bytes, contents, fault))
      return DescribeRecordFault(fault) + " (qlzcat check lists all)";
  }
  return "cannot be loaded: " + StoreText(l);
}

// Why the store could not create a catalog: its directory missing, or the store's reason.
std::string CreateProblem(Tool& tool, const CatalogPath& path, StoreResult c) {
  std::vector<std::string> names;
  const IoResult r = tool.files.ListFiles(path.Dir.View(), names);
  if (c == StoreWriteError && r != io::Ok) return "cannot be created: " + IoText(r);
  return "cannot be created: " + StoreText(c);
}

// Loads the catalog a writing command changes. The store takes the lock a running
// qlzindex holds on its open catalog, so a catalog open there is refused (StoreInUse), and
// rolls back a change that a crash interrupted.
bool LoadForWriting(Tool& tool, const std::string& shown, CatalogSession& session,
                    StoreEvents& events, int& status) {
  const StoreResult l = LoadCatalog(session, events);
  if (l == StoreOk) return true;
  status = tool.Fail(shown, l == StoreInUse ? "is open in a running qlzindex (or another qlzcat); "
                                              "close it there first"
                                            : LoadProblem(tool, FullName(session.path), l));
  return false;
}

// Reading commands see the catalog as the program would after rolling back a change a
// crash interrupted; they say so, and leave the files alone.
void NoteRollBack(Tool& tool, const std::string& file, std::vector<std::uint8_t>& bytes) {
  if (RollBackInMemory(tool.files, file, bytes)) {
    tool.err << file
             << ": an interrupted change is left out (its journal is rolled back when "
                "qlzindex or a writing qlzcat command opens the catalog)\n";
  }
}

// Reads a catalog strictly, as the program loads it.
bool ReadStrict(Tool& tool, const std::string& file, std::vector<std::uint8_t>& bytes,
                CatalogContents& contents, int& status) {
  IoResult r = io::Ok;
  if (!ReadWholeFile(tool.files, file, bytes, r)) {
    status = tool.Fail(file, "cannot be read: " + IoText(r));
    return false;
  }
  NoteRollBack(tool, file, bytes);
  RecordFault fault;
  if (!ReadCatalogContents(bytes, contents, fault)) {
    status = bytes.size() < kCatalogFirstRecord
                 ? tool.Fail(file, "shorter than the 120-byte header")
                 : tool.Fail(file, DescribeRecordFault(fault) + " (qlzcat check lists all)");
    return false;
  }
  return true;
}

// ---- check -----------------------------------------------------------------------

int CheckOne(Tool& tool, const std::string& file) {
  std::vector<std::uint8_t> bytes;
  IoResult r = io::Ok;
  if (!ReadWholeFile(tool.files, file, bytes, r))
    return tool.Fail(file, "cannot be read: " + IoText(r));
  NoteRollBack(tool, file, bytes);
  int problems = 0;
  const auto problem = [&](const std::string& text) {
    tool.err << file << ": " << text << "\n";
    ++problems;
  };
  if (bytes.size() < kCatalogFirstRecord) {
    problem("offset 0: shorter than the 120-byte header (" + std::to_string(bytes.size()) +
            " bytes)");
    tool.out << file << ": 0 records, 1 problem\n";
    return kExitFinding;
  }
  std::string comment;
  if (!ReadHeaderLines(bytes, comment)) problem("offset 0: the header's lines are not a catalog's");
  const int stored = StoredCount(bytes);
  if (stored > kMaxRecords)
    problem("offset 118: record count " + std::to_string(stored) + " above 2500");
  std::vector<std::uint64_t> offsets;
  const WalkSummary walk = WalkRecords(bytes, [&](const WalkItem& item) {
    switch (item.kind) {
      case WalkItem::Kind::Entry:
      case WalkItem::Kind::Free:
        offsets.push_back(item.offset);
        break;
      case WalkItem::Kind::Damage:
        offsets.push_back(item.offset);
        problem(DescribeRecordFault(item.fault));
        break;
      case WalkItem::Kind::Resumed:
        tool.err << file << ": reading resumed at offset " << item.offset << " (record "
                 << item.record << ")\n";
        break;
    }
  });
  if (walk.records < stored) {
    RecordFault cut{RecordDamage::HeaderPastEnd, walk.end, walk.records + 1, io::Ok};
    problem(DescribeRecordFault(cut) + " (the count says " + std::to_string(stored) +
            ", the file holds " + std::to_string(walk.records) + ")");
  } else if (walk.records > stored) {
    const RecordFault more{RecordDamage::CountMismatch, offsets[static_cast<std::size_t>(stored)],
                           stored + 1, io::Ok};
    problem(DescribeRecordFault(more) + " (the count says " + std::to_string(stored) +
            ", the file holds " + std::to_string(walk.records) + ")");
  }
  tool.out << file << ": " << Count(static_cast<std::size_t>(walk.records), "record", "records")
           << " (" << walk.entries << " entries, " << walk.free_records << " free), " << problems
           << (problems == 1 ? " problem\n" : " problems\n");
  return problems == 0 ? kExitOk : kExitFinding;
}

int Check(Tool& tool, const std::vector<std::string>& files) {
  int status = kExitOk;
  for (const std::string& f : files) status = std::max(status, CheckOne(tool, f));
  return status;
}

// ---- salvage ---------------------------------------------------------------------

int Salvage(Tool& tool, const std::string& damaged, const std::string& target) {
  std::vector<std::uint8_t> bytes;
  IoResult r = io::Ok;
  if (!ReadWholeFile(tool.files, damaged, bytes, r))
    return tool.Fail(damaged, "cannot be read: " + IoText(r));
  NoteRollBack(tool, damaged, bytes);
  if (bytes.size() < kCatalogFirstRecord)
    return tool.Fail(damaged, "shorter than the 120-byte header");
  CatalogSession session(tool.files);
  std::string problem;
  if (!ToolCatalogPath(tool.files, target, session.path, problem))
    return tool.Fail(target, problem);
  if (Exists(tool.files, FullName(session.path))) return tool.Fail(target, "exists already");
  std::string comment;
  ReadHeaderLines(bytes, comment);
  session.path.Comment = comment;
  ToolEvents events(tool.err);
  if (const StoreResult c = CreateCatalog(session, events); c != StoreOk)
    return tool.Fail(target, CreateProblem(tool, session.path, c));
  int saved = 0;
  int skipped = 0;
  StoreResult failed = StoreOk;
  WalkRecords(bytes, [&](const WalkItem& item) {
    if (failed != StoreOk) return;
    switch (item.kind) {
      case WalkItem::Kind::Entry: {
        const StoreResult slot = AddEntry(session, events, *item.entry);
        if (slot <= 0) {
          failed = slot;
          tool.err << "qlzcat: " << target << ": record " << item.record
                   << " could not be added: " << StoreText(slot) << "\n";
        } else {
          ++saved;
        }
        break;
      }
      case WalkItem::Kind::Free:
        break;
      case WalkItem::Kind::Damage:
        ++skipped;
        tool.err << damaged << ": skipped " << DescribeRecordFault(item.fault) << "\n";
        break;
      case WalkItem::Kind::Resumed:
        tool.err << damaged << ": reading resumed at offset " << item.offset << "\n";
        break;
    }
  });
  CloseCatalogAtExit(session, events);
  tool.out << target << ": " << Count(static_cast<std::size_t>(saved), "entry", "entries")
           << " salvaged from " << damaged << ", "
           << Count(static_cast<std::size_t>(skipped), "damaged record", "damaged records")
           << " skipped\n";
  return failed == StoreOk ? kExitOk : kExitFinding;
}

// ---- export ----------------------------------------------------------------------

int Export(Tool& tool, const std::string& format, const std::string& file) {
  std::vector<std::uint8_t> bytes;
  CatalogContents contents;
  int status = kExitOk;
  if (!ReadStrict(tool, file, bytes, contents, status)) return status;
  if (format == "csv") {
    tool.out << CsvRecord(std::vector<std::string>(kExportColumns.begin(), kExportColumns.end()));
    for (const EntryRecord& e : contents.entries) tool.out << CsvRecord(ExportRow(e));
  } else if (format == "jsonl") {
    for (const EntryRecord& e : contents.entries) tool.out << ExportObject(e).dump() << "\n";
  } else {
    nlohmann::ordered_json all = nlohmann::ordered_json::array();
    for (const EntryRecord& e : contents.entries) all.push_back(ExportObject(e));
    tool.out << all.dump(2) << "\n";
  }
  tool.out.flush();
  return tool.out ? kExitOk : tool.Fail(file, "standard output could not be written");
}

// ---- import ----------------------------------------------------------------------

int Import(Tool& tool, const std::string& csv_file, const std::string& target, bool skip_invalid) {
  std::vector<std::uint8_t> raw;
  IoResult r = io::Ok;
  if (!ReadWholeFile(tool.files, csv_file, raw, r))
    return tool.Fail(csv_file, "cannot be read: " + IoText(r));
  std::string_view text(reinterpret_cast<const char*>(raw.data()), raw.size());
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);  // a byte order mark
  std::vector<CsvRow> rows;
  std::string error;
  if (!ParseCsv(text, rows, error)) return tool.Fail(csv_file, error);
  if (rows.empty()) return tool.Fail(csv_file, "no header row");
  ImportColumns columns;
  if (!ReadImportHeader(rows[0], columns, error)) return tool.Fail(csv_file, error);

  std::vector<std::pair<int, EntryRecord>> entries;
  std::vector<ImportProblem> problems;
  int bad_rows = 0;
  for (std::size_t i = 1; i < rows.size(); ++i) {
    // A blank line between records is no row.
    if (rows[i].fields.size() == 1 && rows[i].fields[0].empty()) continue;
    EntryRecord e;
    if (EntryFromRow(columns, rows[i], e, problems)) {
      entries.emplace_back(rows[i].line, e);
    } else {
      ++bad_rows;
    }
  }
  for (const ImportProblem& p : problems) {
    tool.err << csv_file << ": line " << p.line << (p.field.empty() ? "" : ", field " + p.field)
             << ": " << p.reason << "\n";
  }
  if (bad_rows > 0 && !skip_invalid) {
    return tool.Fail(target, "nothing imported: " + std::to_string(bad_rows) +
                                 (bad_rows == 1 ? " row is" : " rows are") +
                                 " invalid (--skip-invalid imports the others)");
  }

  CatalogSession session(tool.files);
  std::string problem;
  if (!ToolCatalogPath(tool.files, target, session.path, problem))
    return tool.Fail(target, problem);
  const std::string path = FullName(session.path);
  ToolEvents events(tool.err);
  int status = kExitOk;
  const bool existed = Exists(tool.files, path);
  if (existed && !LoadForWriting(tool, target, session, events, status)) return status;
  if (session.index.RecordCount + entries.size() > static_cast<std::size_t>(kMaxRecords)) {
    CloseCatalogAtExit(session, events);
    return tool.Fail(target, "nothing imported: " + std::to_string(entries.size()) +
                                 " entries do not fit beside the " +
                                 std::to_string(session.index.RecordCount) +
                                 " records of the catalog (2500 at most)");
  }
  if (!existed) {
    if (const StoreResult c = CreateCatalog(session, events); c != StoreOk)
      return tool.Fail(target, CreateProblem(tool, session.path, c));
  }
  // Every row goes in as one change: a failure on the way leaves the catalog as it was
  // (and a catalog made for the import is removed again).
  const auto give_up = [&](const std::string& why) {
    CloseCatalogAtExit(session, events);
    if (!existed) tool.files.Remove(path);
    return tool.Fail(target, "nothing imported: " + why);
  };
  BeginChange(session);
  for (const auto& [line, entry] : entries) {
    const StoreResult slot = AddEntry(session, events, entry);
    if (slot <= 0) {
      AbandonChange(session);
      return give_up("line " + std::to_string(line) + " of " + csv_file + ": " + StoreText(slot));
    }
  }
  if (const StoreResult end = EndChange(session, StoreRetryAsk(session, events)); end != StoreOk)
    return give_up(StoreText(end));
  CloseCatalogAtExit(session, events);
  tool.out << target << ": " << Count(entries.size(), "entry", "entries") << " imported";
  if (bad_rows > 0)
    tool.out << ", " << Count(static_cast<std::size_t>(bad_rows), "invalid row", "invalid rows")
             << " skipped";
  tool.out << "\n";
  return bad_rows > 0 ? kExitFinding : kExitOk;
}

// ---- stats -----------------------------------------------------------------------

int KeywordCount(const std::vector<EntryRecord>& entries) {
  KeywordDictionary dict;
  KeywordBuild build(dict);
  for (const EntryRecord& e : entries) build.AddList(e.Field(KeywordsField).View());
  build.Finish();
  int n = 0;
  for (const KeywordNode* k = dict.Head; k != nullptr; k = k->Next) ++n;
  FreeKeywordDictionary(dict);
  return n;
}

int Percent(std::uint64_t part, std::uint64_t whole) {
  return static_cast<int>(static_cast<double>(part) * 100.0 / static_cast<double>(whole) + 0.5);
}

int Stats(Tool& tool, const std::string& file, bool json) {
  std::vector<std::uint8_t> bytes;
  CatalogContents contents;
  int status = kExitOk;
  if (!ReadStrict(tool, file, bytes, contents, status)) return status;
  std::string comment;
  ReadHeaderLines(bytes, comment);
  const std::uint64_t size = bytes.size();
  // As the statistics screen counts: the 120 header bytes go with the entries.
  const std::uint64_t used = kCatalogFirstRecord + contents.entry_bytes;
  const std::uint64_t free_bytes = contents.free_bytes;
  const int keywords = KeywordCount(contents.entries);
  if (json) {
    nlohmann::ordered_json o;
    o["file"] = file;
    o["comment"] = Cp437ToUtf8(comment);
    o["entries"] = contents.entries.size();
    o["free_records"] = contents.free_records;
    o["bytes_occupied"] = size;
    o["bytes_in_entries"] = used;
    o["percent_in_entries"] = Percent(used, size);
    o["bytes_in_free_records"] = free_bytes;
    o["percent_in_free_records"] = Percent(free_bytes, size);
    o["keywords"] = keywords;
    tool.out << o.dump(2) << "\n";
    return kExitOk;
  }
  const auto num = [](std::uint64_t n) {
    return FormatThousands(static_cast<std::int32_t>(std::min<std::uint64_t>(n, INT32_MAX))).Str();
  };
  const std::string total = num(size);
  const auto padded = [&](std::uint64_t n) {
    std::string t = num(n);
    return std::string(total.size() > t.size() ? total.size() - t.size() : 0, ' ') + t;
  };
  tool.out << "File:             " << file << "\n"
           << "Comment:          " << Cp437ToUtf8(comment) << "\n"
           << "Entries:          " << contents.entries.size() << "\n"
           << "Keywords:         " << keywords << "\n"
           << "Bytes occupied:   " << total << "\n"
           << "In entries:       " << padded(used) << "  (" << Percent(used, size) << "%)\n"
           << "In free records:  " << padded(free_bytes) << "  (" << Percent(free_bytes, size)
           << "%) in " << contents.free_records
           << (contents.free_records == 1 ? " record\n" : " records\n");
  return kExitOk;
}

// ---- keywords --------------------------------------------------------------------

// The order of the keyword index: A-Z folded, then bytes, a prefix first.
bool KeywordBefore(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return FoldCase(static_cast<std::uint8_t>(x)) < FoldCase(static_cast<std::uint8_t>(y));
  });
}

int ListKeywords(Tool& tool, const std::string& file) {
  std::vector<std::uint8_t> bytes;
  CatalogContents contents;
  int status = kExitOk;
  if (!ReadStrict(tool, file, bytes, contents, status)) return status;
  // Counted here, not in the dictionary, whose counts stop at 255.
  std::map<std::string, std::pair<std::string, int>, decltype(&KeywordBefore)> counts(
      &KeywordBefore);
  for (const EntryRecord& e : contents.entries) {
    for (const std::string_view k : SplitKeywordList(e.Field(KeywordsField).View())) {
      auto [it, added] = counts.emplace(std::string(k), std::make_pair(std::string(k), 0));
      ++it->second.second;
    }
  }
  for (const auto& [key, value] : counts) {
    std::string n = std::to_string(value.second);
    tool.out << std::string(n.size() < 6 ? 6 - n.size() : 0, ' ') << n << "  "
             << Cp437ToUtf8(value.first) << "\n";
  }
  return kExitOk;
}

bool KeywordArgument(const std::string& text, std::string& keyword, std::string& reason) {
  if (!HostToCp437(text, keyword, reason)) return false;
  if (keyword.empty() || keyword.front() == ' ' || keyword.back() == ' ') {
    reason = "a keyword is not empty and has no blanks at its ends";
    return false;
  }
  if (keyword.find(',') != std::string::npos || keyword.find('\xFF') != std::string::npos) {
    reason = "a keyword holds no comma";
    return false;
  }
  if (keyword.size() > static_cast<std::size_t>(kKeywordCapacity)) {
    reason = "a keyword is at most 20 characters long";
    return false;
  }
  return true;
}

int EditKeywords(Tool& tool, const std::string& file, const std::string& from_text,
                 const std::string& to_text, bool merge) {
  std::string from, to, reason;
  if (!KeywordArgument(from_text, from, reason))
    return tool.Fail(file, "\"" + from_text + "\": " + reason);
  if (!KeywordArgument(to_text, to, reason))
    return tool.Fail(file, "\"" + to_text + "\": " + reason);
  CatalogSession session(tool.files);
  std::string problem;
  if (!ToolCatalogPath(tool.files, file, session.path, problem)) return tool.Fail(file, problem);
  int status = kExitOk;
  ToolEvents events(tool.err);
  if (!LoadForWriting(tool, file, session, events, status)) return status;

  // The summaries stay put while others are deleted and added, so they are collected
  // first and their slots looked up one by one.
  std::vector<const EntrySummary*> holding;
  for (int s = 1; s <= session.index.RecordCount; ++s) {
    const EntrySummary* summary = session.index.Slots[s].Summary;
    if (summary != nullptr && FindKeywordInList(summary->Keywords.View(), from) > 0)
      holding.push_back(summary);
  }
  int changed = 0;
  int refused = 0;
  // Every entry changes in one step: should anything fail, the catalog stays as it was.
  const auto give_up = [&](const std::string& why) {
    AbandonChange(session);
    CloseCatalogAtExit(session, events);
    return tool.Fail(file, why + "; the catalog is unchanged");
  };
  BeginChange(session);
  for (const EntrySummary* summary : holding) {
    const int slot = SlotOfSummary(session.index, summary);
    EntryRecord entry;
    if (const StoreResult rd = ReadEntry(session, events, slot, entry); rd != StoreOk)
      return give_up("an entry cannot be read: " + StoreText(rd));
    ShortString list = entry.Field(KeywordsField);
    const KeywordEdit edit = EditKeyword(list, from, to, merge, reason);
    if (edit == KeywordEdit::Refused) {
      ++refused;
      tool.err << file << ": \"" << Cp437ToUtf8(entry.Field(TitleField).View())
               << "\" left as it was: " << reason << "\n";
      continue;
    }
    if (edit == KeywordEdit::Unchanged) continue;
    entry.Field(KeywordsField) = list.View();
    // As the entry editor stores a changed entry: the old one is replaced by the new.
    if (const StoreResult done = ReplaceEntry(session, events, slot, entry); done <= 0)
      return give_up("\"" + Cp437ToUtf8(entry.Field(TitleField).View()) +
                     "\" cannot be stored: " + StoreText(done));
    ++changed;
  }
  if (const StoreResult end = EndChange(session, StoreRetryAsk(session, events)); end != StoreOk) {
    CloseCatalogAtExit(session, events);
    return tool.Fail(
        file, "the changes cannot be written: " + StoreText(end) + "; the catalog is unchanged");
  }
  CloseCatalogAtExit(session, events);
  tool.out << file << ": " << changed << (changed == 1 ? " entry" : " entries") << " changed";
  if (refused > 0) tool.out << ", " << refused << " left as they were";
  tool.out << "\n";
  return refused > 0 ? kExitFinding : kExitOk;
}

// ---- dups ------------------------------------------------------------------------

int Dups(Tool& tool, const std::string& file) {
  std::vector<std::uint8_t> bytes;
  CatalogContents contents;
  int status = kExitOk;
  if (!ReadStrict(tool, file, bytes, contents, status)) return status;
  std::vector<std::string> titles;
  for (const EntryRecord& e : contents.entries) titles.push_back(e.Field(TitleField).Str());
  const auto groups = DuplicateGroups(titles);
  for (const auto& group : groups) {
    tool.out << Cp437ToUtf8(contents.entries[group[0]].Field(TitleField).View()) << "\n";
    for (const std::size_t i : group) {
      const std::string issue = Cp437ToUtf8(contents.entries[i].Field(IssueField).View());
      tool.out << "  " << (issue.empty() ? "(no issue)" : issue) << "\n";
    }
  }
  return groups.empty() ? kExitOk : kExitFinding;
}

// ---- compact ---------------------------------------------------------------------

int Compact(Tool& tool, const std::string& file) {
  CatalogSession session(tool.files);
  std::string problem;
  if (!ToolCatalogPath(tool.files, file, session.path, problem)) return tool.Fail(file, problem);
  const std::string path = FullName(session.path);
  int status = kExitOk;
  ToolEvents events(tool.err);
  if (!LoadForWriting(tool, file, session, events, status)) return status;

  // The new file is written beside the old one and renamed over it only once it is
  // complete and durable: an interruption leaves one of the two whole. The old file stays
  // open, and so locked, until the new one has its name.
  const std::string temp =
      session.path.Dir.Str() + "." + session.path.Name.Str() + session.path.Ext.Str() + ".compact";
  IoResult r = io::Ok;
  std::unique_ptr<File> out = tool.files.Create(temp, CreateMode::Exclusive, r);
  if (!out && r == io::FileExists) {
    // Left by an interrupted compact: the catalog itself was never replaced by it.
    tool.files.Remove(temp);
    out = tool.files.Create(temp, CreateMode::Exclusive, r);
  }
  if (!out) {
    CloseCatalogAtExit(session, events);
    return tool.Fail(file, "the new file " + temp + " cannot be created: " + IoText(r));
  }
  const auto abandon = [&](const std::string& why) {
    out->Close();
    tool.files.Remove(temp);
    CloseCatalogAtExit(session, events);
    return tool.Fail(file, why + "; the catalog is unchanged");
  };
  File& in = *session.file;
  std::uint8_t head[kCatalogFirstRecord];
  if (in.Seek(0) != io::Ok || ReadWithRetry(events, in, head, kCatalogHeaderSize) != io::Ok)
    return abandon("its header cannot be read");
  const CatalogIndex& index = session.index;
  head[kCatalogCountOffset] = static_cast<std::uint8_t>(index.EntryCount & 0xFF);
  head[kCatalogCountOffset + 1] = static_cast<std::uint8_t>(index.EntryCount >> 8);
  if ((r = WriteWithRetry(events, *out, head, sizeof head)) != io::Ok)
    return abandon("writing " + temp + " failed: " + IoText(r));
  int free_records = 0;
  std::uint64_t free_bytes = 0;
  std::uint8_t record[kMaxEntryRecord];
  for (int s = 1; s <= index.RecordCount; ++s) {
    const IndexSlot& slot = index.Slots[s];
    if (slot.Kind != kEntryRecordKind) {
      ++free_records;
      free_bytes += slot.RecordLength;
      continue;
    }
    if (slot.RecordLength > sizeof record || in.Seek(slot.FilePosition) != io::Ok ||
        ReadWithRetry(events, in, record, slot.RecordLength) != io::Ok)
      return abandon("record " + std::to_string(s) + " cannot be read");
    if ((r = WriteWithRetry(events, *out, record, slot.RecordLength)) != io::Ok)
      return abandon("writing " + temp + " failed: " + IoText(r));
  }
  if ((r = out->Sync()) != io::Ok)
    return abandon("making " + temp + " durable failed: " + IoText(r));
  if ((r = out->Close()) != io::Ok) {
    tool.files.Remove(temp);
    CloseCatalogAtExit(session, events);
    return tool.Fail(file,
                     "closing " + temp + " failed: " + IoText(r) + "; the catalog is unchanged");
  }
  const int entries = index.EntryCount;
  if ((r = tool.files.Rename(temp, path)) != io::Ok) {
    tool.files.Remove(temp);
    CloseCatalogAtExit(session, events);
    return tool.Fail(
        file, "renaming " + temp + " over it failed: " + IoText(r) + "; the catalog is unchanged");
  }
  r = tool.files.SyncDirectory(session.path.Dir.View());
  CloseCatalogAtExit(session, events);
  if (r != io::Ok)
    return tool.Fail(file, "compacted, but its directory could not be made durable: " + IoText(r));
  tool.out << file << ": " << entries << " entries kept, " << free_records << " free records ("
           << free_bytes << " bytes) removed\n";
  return kExitOk;
}

}  // namespace

int RunQlzcat(const std::vector<std::string>& args, FileSystem& files, std::ostream& out,
              std::ostream& err) {
  Tool tool{files, out, err};
  CLI::App app{"Checks, repairs, exports, imports and tidies the catalog files of qlzindex.",
               "qlzcat"};
  app.set_version_flag("--version", std::string("qlzcat ") + QLZ_VERSION);
  app.require_subcommand(1);
  app.footer(
      "Exit status: 0 success, 1 a finding or a refused operation, 2 bad usage. See qlzcat(1).");

  std::vector<std::string> check_files;
  CLI::App* check =
      app.add_subcommand("check", "Verify every record of catalog files; never writes");
  check->add_option("FILE", check_files, "catalog files")->required();

  std::string damaged, target;
  CLI::App* salvage =
      app.add_subcommand("salvage", "Copy every entry that decodes into a new catalog");
  salvage->add_option("DAMAGED", damaged, "the damaged catalog (only read)")->required();
  salvage->add_option("NEW", target, "the new catalog (must not exist)")->required();

  std::string format = "csv", export_file;
  CLI::App* exp = app.add_subcommand("export", "Write every entry to standard output as UTF-8");
  exp->add_option("--format", format, "csv (default), json or jsonl")
      ->check(CLI::IsMember({"csv", "json", "jsonl"}));
  exp->add_option("FILE", export_file, "the catalog")->required();

  std::string csv_file, import_target;
  bool skip_invalid = false;
  CLI::App* imp = app.add_subcommand("import", "Add the rows of a CSV file as written by export");
  imp->add_flag("--skip-invalid", skip_invalid, "import the valid rows when some are invalid");
  imp->add_option("FILE.csv", csv_file, "the CSV file")->required();
  imp->add_option("CATALOG", import_target, "the catalog (created when it does not exist)")
      ->required();

  std::string stats_file;
  bool stats_json = false;
  CLI::App* stats = app.add_subcommand("stats", "The figures of the statistics screen");
  stats->add_flag("--json", stats_json, "as a JSON object");
  stats->add_option("FILE", stats_file, "the catalog")->required();

  std::string keywords_file;
  std::vector<std::string> rename, merge;
  CLI::App* kw = app.add_subcommand("keywords", "Every keyword with its use count, or change one");
  CLI::Option* rename_opt =
      kw->add_option("--rename", rename, "rename keyword OLD to NEW in every entry")
          ->expected(2)
          ->type_name("OLD NEW");
  kw->add_option("--merge", merge, "replace keyword A by B, keeping one B per entry")
      ->expected(2)
      ->type_name("A B")
      ->excludes(rename_opt);
  kw->add_option("FILE", keywords_file, "the catalog")->required();

  std::string dups_file;
  CLI::App* dups = app.add_subcommand("dups", "Entries whose titles are equal, with their issues");
  dups->add_option("FILE", dups_file, "the catalog")->required();

  std::string compact_file;
  CLI::App* compact = app.add_subcommand("compact", "Rewrite the catalog without free records");
  compact->add_option("FILE", compact_file, "the catalog")->required();

  // CLI11 reports help, the version and parse errors by exception; they end here.
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  try {
    app.parse(reversed);
  } catch (const CLI::Success& e) {
    return app.exit(e, out, err);
  } catch (const CLI::ParseError& e) {
    app.exit(e, out, err);
    return kExitUsage;
  }

  if (check->parsed()) return Check(tool, check_files);
  if (salvage->parsed()) return Salvage(tool, damaged, target);
  if (exp->parsed()) return Export(tool, format, export_file);
  if (imp->parsed()) return Import(tool, csv_file, import_target, skip_invalid);
  if (stats->parsed()) return Stats(tool, stats_file, stats_json);
  if (kw->parsed()) {
    if (!rename.empty()) return EditKeywords(tool, keywords_file, rename[0], rename[1], false);
    if (!merge.empty()) return EditKeywords(tool, keywords_file, merge[0], merge[1], true);
    return ListKeywords(tool, keywords_file);
  }
  if (dups->parsed()) return Dups(tool, dups_file);
  if (compact->parsed()) return Compact(tool, compact_file);
  return kExitUsage;
}

}  // namespace qlz

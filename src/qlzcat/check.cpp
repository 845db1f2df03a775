// qlzcat check: every record of catalog files verified; nothing is written.
#include <algorithm>
#include <string>
#include <vector>

#include "catalog/catalog_format.h"
#include "catalog/record_reader.h"
#include "qlzcat/catalog_walk.h"
#include "qlzcat/commands.h"
#include "qlzcat/messages.h"
#include "qlzcat/subcommands.h"

namespace qlz {

namespace {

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

}  // namespace

void CheckOptions(CLI::App& command, Arguments& arguments) {
  command.add_option("FILE", arguments.files, "catalog files")->required();
}

int RunCheck(Tool& tool, const Arguments& arguments) {
  return Check(tool, arguments.files);
}

}  // namespace qlz

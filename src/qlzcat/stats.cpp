// qlzcat stats: the figures of the statistics screen.
#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>

#include "catalog/catalog_format.h"
#include "entries/format_thousands.h"
#include "entries/keyword_dictionary.h"
#include "qlzcat/catalog_walk.h"
#include "qlzcat/commands.h"
#include "qlzcat/messages.h"
#include "qlzcat/subcommands.h"
#include "qlzcat/tool.h"
#include "text/cp437.h"

namespace qlz {

namespace {

// Rounds to the nearest whole number: 2 of 3 gives 66.67 + 0.5, cut to 67. Each share is rounded
// alone, so they need not add up to 100: 125 and 875 of 1000 give 13 and 88. whole must not be 0;
// Stats passes a file size that StreamStrict has found to cover the header.
int Percent(std::uint64_t part, std::uint64_t whole) {
  return static_cast<int>(static_cast<double>(part) * 100.0 / static_cast<double>(whole) + 0.5);
}

int Stats(Tool& tool, const std::string& file, bool json) {
  // Only the figures are kept: each entry's keyword list goes into the bulk build straight
  // from its record, the rest of the entry undecoded.
  KeywordDictionary dict;
  int keywords = 0;
  bool counted = true;
  StrictRead read;
  {
    // The build lives in its own block, so it is finished and gone before the dictionary is walked
    // and freed.
    KeywordBuild build(dict);
    int status = kExitOk;
    const bool ok = StreamStrict(
        tool, file,
        [&](const RecordInfo& record) {
          // AddList stands to the left of &&, so it is called for every record passed in, and one
          // failure keeps counted false for good. The callback still returns true; the failure is
          // reported after the dictionary has been freed.
          counted = build.AddList(StoredText(record.payload, KeywordsField)) && counted;
          return true;
        },
        read, status);
    if (!ok) return status;
    build.Finish();
  }
  // Counts the nodes of the finished list, that is, the different keywords and not their uses.
  for (const KeywordNode* k = dict.Head; k != nullptr; k = k->Next) ++keywords;
  // Freed before counted is tested, so the failure below needs no freeing of its own.
  FreeKeywordDictionary(dict);
  if (!counted)
    return tool.Fail(file, "its keywords cannot be counted: " + StoreText(StoreNoMemory));
  const std::string& comment = read.comment;
  const RecordTally& tally = read.tally;
  const std::uint64_t size = read.size;
  // As the statistics screen counts: the 120 header bytes go with the entries.
  const std::uint64_t used = kCatalogFirstRecord + tally.entry_bytes;
  const std::uint64_t free_bytes = tally.free_bytes;
  if (json) {
    // The JSON figures are plain numbers, without the separators and the upper limit of the text
    // form.
    nlohmann::ordered_json o;
    o["file"] = file;
    o["comment"] = Cp437ToUtf8(comment);
    o["entries"] = tally.entries;
    o["free_records"] = tally.free_records;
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
    // FormatThousands is given a 32-bit number, so larger values are held at INT32_MAX: 3000000000
    // would be shown as 2147483647, where a bare cast could turn negative.
    return FormatThousands(static_cast<std::int32_t>(std::min<std::uint64_t>(n, INT32_MAX))).Str();
  };
  const std::string total = num(size);
  // Pads to the width of the total so that the figures line up at the right: beside a total 7
  // characters wide, "950" gets 4 blanks. A longer text gets none, which keeps the unsigned
  // subtraction from wrapping.
  const auto padded = [&](std::uint64_t n) {
    std::string t = num(n);
    return std::string(total.size() > t.size() ? total.size() - t.size() : 0, ' ') + t;
  };
  tool.out << "File:             " << file << "\n"
           << "Comment:          " << Cp437ToUtf8(comment) << "\n"
           << "Entries:          " << tally.entries << "\n"
           << "Keywords:         " << keywords << "\n"
           << "Bytes occupied:   " << total << "\n"
           << "In entries:       " << padded(used) << "  (" << Percent(used, size) << "%)\n"
           << "In free records:  " << padded(free_bytes) << "  (" << Percent(free_bytes, size)
           << "%) in " << tally.free_records
           << (tally.free_records == 1 ? " record\n" : " records\n");
  return kExitOk;
}

}  // namespace

void StatsOptions(CLI::App& command, Arguments& arguments) {
  command.add_flag("--json", arguments.json, "as a JSON object");
  command.add_option("FILE", arguments.file, "the catalog")->required();
}

int RunStats(Tool& tool, const Arguments& arguments) {
  return Stats(tool, arguments.file, arguments.json);
}

}  // namespace qlz

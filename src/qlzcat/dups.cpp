// qlzcat dups: the entries whose titles are equal, with their issues.
#include <algorithm>
#include <string>
#include <vector>

#include "qlzcat/catalog_walk.h"
#include "qlzcat/commands.h"
#include "qlzcat/keyword_edit.h"
#include "qlzcat/messages.h"
#include "qlzcat/subcommands.h"
#include "text/cp437.h"

namespace qlz {

namespace {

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

}  // namespace

void DupsOptions(CLI::App& command, Arguments& arguments) {
  command.add_option("FILE", arguments.file, "the catalog")->required();
}

int RunDups(Tool& tool, const Arguments& arguments) {
  return Dups(tool, arguments.file);
}

}  // namespace qlz

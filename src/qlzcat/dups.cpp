// qlzcat dups: the entries whose titles are equal, with their issues.
#include <algorithm>
#include <nlohmann/json.hpp>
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

// Reads the whole catalog through ReadStrict, lets DuplicateGroups sort out which titles belong
// together, and prints each group as JSON or as text. If ReadStrict refuses the file, its status
// is returned and nothing is written to tool.out.
int Dups(Tool& tool, const std::string& file, bool json) {
  std::vector<std::uint8_t> bytes;
  CatalogContents contents;
  int status = kExitOk;
  if (!ReadStrict(tool, file, bytes, contents, status)) return status;
  std::vector<std::string> titles;
  // Filled in the order of contents.entries, so an index that DuplicateGroups returns for a title
  // also names its entry. The titles go in as stored; conversion to UTF-8 happens only on output.
  for (const EntryRecord& e : contents.entries) titles.push_back(e.Field(TitleField).Str());
  const auto groups = DuplicateGroups(titles);
  const auto text = [&](std::size_t i, FieldNumber f) {
    return Cp437ToUtf8(contents.entries[i].Field(f).View());
  };
  if (json) {
    nlohmann::ordered_json all = nlohmann::ordered_json::array();
    for (const auto& group : groups) {
      nlohmann::ordered_json members = nlohmann::ordered_json::array();
      for (const std::size_t i : group) {
        members.push_back({{"title", text(i, TitleField)},
                           {"issue", text(i, IssueField)},
                           {"author", text(i, AuthorField)}});
      }
      // The first member lends the group its title, so a group must hold at least one index.
      all.push_back({{"title", text(group[0], TitleField)}, {"entries", members}});
    }
    tool.out << all.dump(2) << "\n";
    // With no group the output is an empty array and the status kExitOk; one group is enough for
    // kExitFinding. The text form below ends the same way.
    return groups.empty() ? kExitOk : kExitFinding;
  }
  // Each member with its title as stored (quoted, so that blanks show), issue and author.
  for (const auto& group : groups) {
    tool.out << text(group[0], TitleField) << "\n";
    for (const std::size_t i : group) {
      const std::string issue = text(i, IssueField);
      const std::string author = text(i, AuthorField);
      tool.out << "  \"" << text(i, TitleField) << "\" | " << (issue.empty() ? "(no issue)" : issue)
               << " | " << (author.empty() ? "(no author)" : author) << "\n";
    }
  }
  return groups.empty() ? kExitOk : kExitFinding;
}

}  // namespace

void DupsOptions(CLI::App& command, Arguments& arguments) {
  command.add_flag("--json", arguments.json, "as a JSON array of groups");
  command.add_option("FILE", arguments.file, "the catalog")->required();
}

int RunDups(Tool& tool, const Arguments& arguments) {
  return Dups(tool, arguments.file, arguments.json);
}

}  // namespace qlz

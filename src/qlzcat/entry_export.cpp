/*
 * Turns one entry into the values of a CSV row or into a JSON object. Both forms convert the
 * stored texts for the host and add derived values beside them: the issue number and the
 * category's group, subcategory and label. The row is flat, with video flags as 1 and 0, while the
 * object nests related values and uses booleans and arrays.
 */
#include "qlzcat/entry_export.h"

#include "entries/categories.h"
#include "entries/entry_text.h"
#include "entries/issue_number.h"

namespace qlz {

namespace {

std::string Host(const EntryRecord& entry, int field) {
  return FieldToHost(entry.Field(field).View());
}

nlohmann::ordered_json KeywordList(std::string_view list) {
  // Begun as an array so that a list without keywords comes out as [] and not as null.
  nlohmann::ordered_json out = nlohmann::ordered_json::array();
  for (const std::string_view keyword : SplitKeywordList(list)) out.push_back(FieldToHost(keyword));
  return out;
}

}  // namespace

// The values must stand in the order of kExportColumns, as position alone ties a value to its
// column: a change to that array needs the same change here.
std::vector<std::string> ExportRow(const EntryRecord& e) {
  const auto flag = [](std::uint8_t b) { return std::string(b != 0 ? "1" : "0"); };
  return {Host(e, TitleField),
          Host(e, IssueField),
          std::to_string(IssueNumber(e.Field(IssueField).View())),
          KeywordsToHost(e.Field(KeywordsField).View()),
          Host(e, AuthorField),
          Host(e, PublisherField),
          std::to_string(CategoryGroupOf(e.Category)),
          std::to_string(SubcategoryOf(e.Category)),
          FieldToHost(CategoryLabel(e.Category).View()),
          Host(e, DosField),
          Host(e, MemoryField),
          Host(e, HardwareField),
          flag(e.Mono),
          flag(e.CGA),
          flag(e.EGA),
          flag(e.VGA),
          Host(e, Description1Field),
          Host(e, Description2Field),
          Host(e, Description3Field),
          Host(e, Description4Field)};
}

nlohmann::ordered_json ExportObject(const EntryRecord& e) {
  nlohmann::ordered_json o;
  o["title"] = Host(e, TitleField);
  // A braced list of pairs that each start with a string becomes a JSON object, here with the
  // members text and number.
  o["issue"] = {{"text", Host(e, IssueField)}, {"number", IssueNumber(e.Field(IssueField).View())}};
  o["keywords"] = KeywordList(e.Field(KeywordsField).View());
  o["author"] = Host(e, AuthorField);
  o["publisher"] = Host(e, PublisherField);
  o["category"] = {{"group", CategoryGroupOf(e.Category)},
                   {"subcategory", SubcategoryOf(e.Category)},
                   {"label", FieldToHost(CategoryLabel(e.Category).View())}};
  o["dos"] = Host(e, DosField);
  o["memory"] = Host(e, MemoryField);
  o["hardware"] = Host(e, HardwareField);
  o["video"] = {
      {"mono", e.Mono != 0}, {"cga", e.CGA != 0}, {"ega", e.EGA != 0}, {"vga", e.VGA != 0}};
  o["description"] = nlohmann::ordered_json::array();
  // Counts on the four description fields having consecutive numbers.
  for (int f = Description1Field; f <= Description4Field; ++f)
    o["description"].push_back(Host(e, f));
  return o;
}

}  // namespace qlz

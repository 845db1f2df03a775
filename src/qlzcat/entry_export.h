// An entry as export writes it: a CSV row under a fixed header, or a JSON object. Texts are
// UTF-8 (each code page 437 byte as its glyph), every field is written.
#pragma once

#include <array>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "entries/entry_record.h"

namespace qlz {

// The CSV columns, in order; import reads the same names.
inline constexpr std::array<std::string_view, 20> kExportColumns = {"title",
                                                                    "issue",
                                                                    "issue_number",
                                                                    "keywords",
                                                                    "author",
                                                                    "publisher",
                                                                    "category_group",
                                                                    "category_subcategory",
                                                                    "category_label",
                                                                    "dos",
                                                                    "memory",
                                                                    "hardware",
                                                                    "mono",
                                                                    "cga",
                                                                    "ega",
                                                                    "vga",
                                                                    "description_1",
                                                                    "description_2",
                                                                    "description_3",
                                                                    "description_4"};

std::vector<std::string> ExportRow(const EntryRecord& entry);
// Objects keep their members in the order written.
nlohmann::ordered_json ExportObject(const EntryRecord& entry);

}  // namespace qlz

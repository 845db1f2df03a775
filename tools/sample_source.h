// The readable source of the sample catalog: blocks of "Key: text" lines separated by
// empty lines, one block per entry, after one block with the catalog's comment. Lines
// starting with '#' are remarks. Keys: Title, Issue, Keywords, Author, Publisher, DOS,
// Memory, Hardware, Category (a label such as "Entertainment: Card Games"), Video (any of
// Mono, CGA, EGA, VGA separated by blanks) and up to four Description lines. Publisher,
// DOS, Memory and Hardware left out take their default texts ("Publisher:" alone leaves
// the field empty); any other key left out leaves its field empty. Texts are UTF-8 and
// must have code page 437 glyphs.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "entries/entry_record.h"

namespace qlz {

struct SampleCatalog {
  std::string comment;  // code page 437
  std::vector<EntryRecord> entries;
};

// False, with error naming the line, for a line that is not "Key: text", an unknown or
// repeated key, a block without a title, or a text the entry form would refuse.
bool ParseSampleSource(std::string_view text, SampleCatalog& catalog, std::string& error);

}  // namespace qlz

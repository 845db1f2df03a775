// The catalog file chooser: a directory's catalog files listed with their comments, a
// path line to change the directory, and the list to pick one from. The load and merge
// commands share it.
#pragma once

#include <string>
#include <string_view>

#include "catalog/catalog_location.h"
#include "catalog/catalog_session.h"
#include "platform/file_system.h"
#include "text/cp437.h"
#include "text/short_string.h"
#include "widgets/edit_line.h"
#include "widgets/ui.h"

namespace qlz {

constexpr int kMaxChooserEntries = 100;
// The chooser's path is held to 67 characters and shown and edited in 65.
constexpr int kChooserPathCapacity = 67;
constexpr int kChooserPathShown = 65;

// One listed catalog file. Ext is the extension as spelled on disk, so that the file opens
// again by the name it has. Name holds up to 8 characters of host text.
struct ChooserEntry {
  ShortString Name{HostCapacity(8)};
  ShortString Ext{HostCapacity(4)};
  ShortString Comment{40};
};

// Entries[1] to Entries[Count], sorted by Name.
struct ChooserList {
  ChooserEntry Entries[kMaxChooserEntries + 1];
  int Count = 0;
};

// Fills list with the catalog files of dir (ending with '/'): ordinary files named with
// ".QLX" in any letter case after a name of 1 to 8 characters, whose header lines match,
// at most 100 of them, sorted by Name. Gives the directory search's result: io::Ok, or the
// number of the failure (the list is then empty).
IoResult ScanCatalogFiles(FileSystem& files, std::string_view dir, ChooserList& list);

// Makes a typed chooser path a listable directory: expanded, cut to 67 characters, ending
// with '/', and cut back to a '/' when longer than 65 characters.
void NormalizeChooserPath(FileSystem& files, ShortString& path);

// Runs the chooser. location gives the starting directory, name and comment; on a choice
// it receives the listed directory, the file's Name, Ext and Comment, and the result is
// true. On Esc location is unchanged and the result is false. caption ("LOAD" or
// "MERGE") is cut to 5 characters.
bool ChooseCatalogFile(FileSystem& files, Ui& ui, CatalogPath& location, std::string_view caption);

}  // namespace qlz

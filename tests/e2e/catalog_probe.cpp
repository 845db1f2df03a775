// The end-to-end fault sweep's helper, through the catalog core on the real files:
//   catalog_probe free PATH COMMENT [PREFIX]  4 entries between free records, titles
//                                       starting with PREFIX
//   catalog_probe big PATH COMMENT N    a catalog of N entries, back to back
//   catalog_probe list PATH             loads PATH as the program would (putting back what
//                                       a journal holds, joining free records) and prints
//                                       "ok", then each entry's title and keywords; exit 1
//                                       with "fail RESULT" when the load fails
//   catalog_probe create PATH COMMENT   creates PATH as the create command does; exit 1
//                                       with "fail RESULT" when it fails
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "catalog/catalog_format.h"
#include "catalog/catalog_index.h"
#include "catalog/entry_storage.h"
#include "catalog/store_events.h"
#include "platform/paths.h"
#include "platform/posix_file_system.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

void PutEntry(Bytes& out, const std::string& title, const std::string& keywords) {
  qlz::EntryRecord entry;
  entry.Field(qlz::TitleField) = title;
  entry.Field(qlz::KeywordsField) = keywords;
  entry.Field(qlz::AuthorField) = "Probe Author";
  entry.Field(qlz::Description1Field) = "An entry written for the fault sweep.";
  std::uint8_t record[qlz::kEncodeBufferSize];
  const int payload = qlz::EncodeEntry(entry, record + qlz::kCatalogRecordHeaderSize);
  qlz::WriteRecordHeader(
      qlz::RecordHeader{static_cast<std::uint16_t>(payload), qlz::kEntryRecordKind}, record);
  out.insert(out.end(), record, record + payload + qlz::kCatalogRecordHeaderSize);
}

void PutFree(Bytes& out, std::size_t length) {
  std::uint8_t head[qlz::kCatalogRecordHeaderSize];
  qlz::WriteRecordHeader(
      qlz::RecordHeader{static_cast<std::uint16_t>(length - 3), qlz::kFreeRecordKind}, head);
  out.insert(out.end(), head, head + sizeof head);
  out.insert(out.end(), length - 3, 0);
}

int WriteCatalog(const std::string& path, const std::string& comment, const Bytes& records,
                 int count) {
  const qlz::CatalogHeader header = qlz::BuildCatalogHeader(qlz::ProgramLine, comment);
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(header.data()), header.size());
  const char count_bytes[2] = {static_cast<char>(count & 0xFF), static_cast<char>(count >> 8)};
  file.write(count_bytes, 2);
  file.write(reinterpret_cast<const char*>(records.data()),
             static_cast<std::streamsize>(records.size()));
  file.close();
  return file ? 0 : 1;
}

int List(const std::string& path) {
  qlz::PosixFileSystem files;
  qlz::CatalogSession session(files);
  qlz::SplitPath(path, session.path.Dir, session.path.Name, session.path.Ext);
  qlz::PlainStoreEvents events;
  const qlz::StoreResult r = qlz::LoadCatalog(session, events);
  if (r != qlz::StoreOk) {
    std::cout << "fail " << r << "\n";
    return 1;
  }
  std::cout << "ok\n";
  for (int slot = 1; slot <= session.index.RecordCount; ++slot) {
    const qlz::IndexSlot& s = session.index.Slots[slot];
    if (s.Kind != qlz::kEntryRecordKind) continue;
    qlz::EntryRecord entry;
    if (qlz::ReadEntry(session, events, slot, entry) != qlz::StoreOk) {
      std::cout << "unreadable entry " << slot << "\n";
      return 1;
    }
    std::cout << "entry " << entry.Field(qlz::TitleField).Str() << "|"
              << entry.Field(qlz::KeywordsField).Str() << "\n";
  }
  qlz::ClearCatalog(session, events);
  return 0;
}

int Create(const std::string& path, const std::string& comment) {
  qlz::PosixFileSystem files;
  qlz::CatalogSession session(files);
  qlz::SplitPath(path, session.path.Dir, session.path.Name, session.path.Ext);
  session.path.Comment = comment;
  qlz::PlainStoreEvents events;
  const qlz::StoreResult r = qlz::CreateCatalog(session, events);
  qlz::ClearCatalog(session, events);
  if (r != qlz::StoreOk) {
    std::cout << "fail " << r << "\n";
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv, argv + argc);
  if ((args.size() == 4 || args.size() == 5) && args[1] == "free") {
    // Entries between runs of free records that a load joins; titles start with PREFIX.
    const std::string prefix = args.size() == 5 ? args[4] : "";
    Bytes records;
    PutEntry(records, prefix + "Alpha Writer", "EDITOR");
    PutFree(records, 300);
    PutFree(records, 400);
    PutEntry(records, prefix + "Beta Base", "DATABASE");
    PutFree(records, 1000);
    PutEntry(records, prefix + "Gamma Games", "GAMES");
    PutFree(records, 100);
    PutFree(records, 150);
    PutEntry(records, prefix + "Delta Draw", "GRAPHICS");
    return WriteCatalog(args[2], args[3], records, 9);
  }
  if (args.size() == 5 && args[1] == "big") {
    const int n = std::stoi(args[4]);
    Bytes records;
    for (int i = 1; i <= n; ++i) {
      PutEntry(records, "Program " + std::to_string(i), "KEY" + std::to_string(i % 40));
    }
    return WriteCatalog(args[2], args[3], records, n);
  }
  if (args.size() == 3 && args[1] == "list") return List(args[2]);
  if (args.size() == 4 && args[1] == "create") return Create(args[2], args[3]);
  std::cerr << "usage: catalog_probe free PATH COMMENT [PREFIX] | big PATH COMMENT N | list PATH | "
               "create PATH COMMENT\n";
  return 2;
}

// Feeds arbitrary bytes to everything that reads a catalog file from elsewhere: the
// chooser's header check, the merge into an open catalog, and the loader. Runs with the
// plain store events: no terminal, no cancel, device errors given up at once.
//
// Beyond the sanitizers it checks what must hold whatever the bytes are: the merged file
// is never written, the open catalog stays loadable with exactly the entries the merge
// reported, and the bytes read as one entry payload by the load's single walk give what
// the check of the encoding and the reading of the summary give apart.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "catalog/catalog_format.h"
#include "catalog/catalog_index.h"
#include "catalog/catalog_merge.h"
#include "catalog/catalog_session.h"
#include "catalog/record_reader.h"
#include "catalog/store_events.h"
#include "dialogs/file_chooser.h"
#include "platform/posix_file_system.h"

namespace {

using namespace qlz;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "catalog fuzzer: %s\n", what);
  std::abort();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) Fail("cannot write the scratch files");
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The open catalog every run starts from: two entries around a free record.
std::string BaseCatalog() {
  auto record = [](std::uint8_t kind, const std::uint8_t* payload, std::size_t n) {
    std::uint8_t header[kCatalogRecordHeaderSize];
    WriteRecordHeader(RecordHeader{static_cast<std::uint16_t>(n), kind}, header);
    return std::string(reinterpret_cast<const char*>(header), sizeof header) +
           (payload ? std::string(reinterpret_cast<const char*>(payload), n)
                    : std::string(n, '\0'));
  };
  auto entry = [&](const char* title) {
    EntryRecord e;
    e.Field(TitleField) = title;
    e.Field(KeywordsField) = "BASE";
    std::uint8_t payload[kMaxEncodedEntry];
    const int n = EncodeEntry(e, payload);
    return record(kEntryRecordKind, payload, static_cast<std::size_t>(n));
  };
  const std::string records =
      entry("First") + record(kFreeRecordKind, nullptr, 40) + entry("Second");
  const CatalogHeader h = BuildCatalogHeader(ProgramLine, "base");
  return std::string(reinterpret_cast<const char*>(h.data()), h.size()) +
         std::string("\x03\x00", 2) + records;
}

struct Rig {
  Rig() {
    char pattern[] = "/tmp/qlz-fuzz-XXXXXX";
    if (!mkdtemp(pattern)) Fail("cannot make a scratch directory");
    dir = std::string(pattern) + "/";
    base = BaseCatalog();
  }

  PosixFileSystem files;
  PlainStoreEvents events;
  std::string dir;
  std::string base;
};

Rig& TheRig() {
  static Rig* rig = new Rig();
  return *rig;
}

CatalogPath Location(const Rig& rig, const char* name) {
  CatalogPath p;
  p.Dir = rig.dir;
  p.Name = name;
  p.Ext = ".QLX";
  return p;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The bytes as one entry payload, at most as long as one, the rest of them readable.
  const std::size_t length = std::min<std::size_t>(size, kMaxEntryPayload);
  EntrySummary fused;
  const RecordDamage damage = ReadCheckedSummary(data, length, size, fused);
  if (damage != CheckEntryEncoding(data, length)) Fail("the single walk checks differently");
  EntrySummary apart;
  if (damage == RecordDamage::None &&
      (!ReadSummaryFields(data, length, apart) || fused.Category != apart.Category ||
       fused.Title != apart.Title || fused.IssueNo != apart.IssueNo ||
       fused.Keywords != apart.Keywords)) {
    Fail("the single walk reads another summary");
  }

  Rig& rig = TheRig();
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::string in_path = rig.dir + "IN.QLX";
  WriteFile(in_path, input);
  WriteFile(rig.dir + "BASE.QLX", rig.base);

  // The chooser's view of the directory.
  ChooserList list;
  ScanCatalogFiles(rig.files, rig.dir, list);

  // Merge into a freshly loaded base catalog.
  auto session = std::make_unique<CatalogSession>(rig.files);
  session->path = Location(rig, "BASE");
  if (LoadCatalog(*session, rig.events) != StoreOk) Fail("the base catalog does not load");
  const int before = session->index.EntryCount;
  const int merged = MergeCatalogFile(*session, rig.events, Location(rig, "IN")).merged;
  if (ReadFile(in_path) != input) Fail("the merged file was written to");
  if (session->index.EntryCount != before + merged) Fail("merge count differs from the index");
  ClearCatalog(*session, rig.events);
  if (LoadCatalog(*session, rig.events) != StoreOk) Fail("the base catalog no longer loads");
  if (session->index.EntryCount != before + merged) Fail("merged entries did not reach the file");
  ClearCatalog(*session, rig.events);

  // The bytes as the catalog to load.
  session->path = Location(rig, "IN");
  const StoreResult loaded = LoadCatalog(*session, rig.events);
  if (loaded == StoreOk && !session->CatalogOpen) Fail("loaded but not open");
  if (loaded != StoreOk && session->CatalogOpen) Fail("failed load left a catalog open");
  ClearCatalog(*session, rig.events);
  return 0;
}

// A full catalog of generated entries, written into a fresh directory record by record
// (so that making it costs no memory worth counting) and removed again at the end.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "catalog/catalog_format.h"
#include "catalog/catalog_session.h"
#include "catalog/store_events.h"
#include "platform/posix_file_system.h"

namespace qlz::bench {

class FullCatalog {
 public:
  FullCatalog() {
    std::string pattern = "/tmp/qlz-bench-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    dir_ = pattern + "/";
    std::FILE* f = std::fopen((dir_ + "FULL.QLX").c_str(), "wb");
    if (f == nullptr) std::abort();
    const CatalogHeader h = BuildCatalogHeader(ProgramLine, "benchmark catalog");
    Put(f, h.data(), h.size());
    const std::uint8_t count[2] = {kMaxRecords & 0xFF, kMaxRecords >> 8};
    Put(f, count, 2);
    for (int i = 0; i < kMaxRecords; ++i) {
      EntryRecord e;
      e.Category = static_cast<std::uint16_t>(((i % 9 + 1) << 8) | (i % 5 + 1));
      e.Field(TitleField) = "Program number " + std::to_string(i) + std::string(45, 'T');
      // Every other issue is numbered (stored in two bytes), the others are texts.
      e.Field(IssueField) = i % 2 == 0 ? "QLZ #" + std::to_string(i % 255 + 1)
                                       : "Bonus disk " + std::to_string(i) + std::string(45, 'b');
      // Three keywords from a pool of 400 spread over the alphabet, in normal form: at most
      // 18 characters each, 58 in all.
      std::string keywords;
      for (int k : {i % 400, (i * 7 + 3) % 400, (i * 13 + 5) % 400}) {
        if (!keywords.empty()) keywords += ",\xFF";
        keywords += static_cast<char>('a' + k % 26);
        keywords += "keyword number" + std::to_string(k);
      }
      e.Field(KeywordsField) = keywords;
      for (int field = AuthorField; field <= Description4Field; ++field) {
        e.Field(field) = std::string(60, static_cast<char>('a' + field));
      }
      std::uint8_t record[kEncodeBufferSize];
      const int n = EncodeEntry(e, record + 3);
      WriteRecordHeader(RecordHeader{static_cast<std::uint16_t>(n), kEntryRecordKind}, record);
      Put(f, record, static_cast<std::size_t>(n) + 3);
    }
    if (std::fclose(f) != 0) std::abort();
  }
  ~FullCatalog() { std::filesystem::remove_all(dir_); }
  FullCatalog(const FullCatalog&) = delete;
  FullCatalog& operator=(const FullCatalog&) = delete;

  const std::string& Dir() const { return dir_; }
  std::size_t Size() const { return size_; }

 private:
  void Put(std::FILE* f, const void* data, std::size_t n) {
    if (std::fwrite(data, 1, n, f) != n) std::abort();
    size_ += n;
  }

  std::string dir_;
  std::size_t size_ = 0;
};

// A headless session whose path names the full catalog, ready for LoadCatalog.
struct LoadRig {
  explicit LoadRig(const FullCatalog& catalog) : session(std::make_unique<CatalogSession>(files)) {
    session->path.Dir = catalog.Dir();
    session->path.Name = "FULL";
    session->path.Ext = ".QLX";
  }

  PosixFileSystem files;
  PlainStoreEvents events;
  std::unique_ptr<CatalogSession> session;
};

}  // namespace qlz::bench

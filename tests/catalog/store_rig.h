// A catalog session on a scratch directory with a fault-injecting file layer, an
// in-memory terminal and a screen library without pictures, plus builders for catalog
// file bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "catalog/catalog_format.h"
#include "catalog/catalog_session.h"
#include "entries/entry_record.h"
#include "platform/fault_file_system.h"
#include "platform/memory_terminal.h"
#include "platform/posix_file_system.h"
#include "platform/scratch_dir.h"
#include "screen/screen_library.h"
#include "screen/text_screen.h"
#include "widgets/ui.h"

namespace qlz::testing {

inline std::string CountBytes(std::uint16_t n) {
  return std::string{static_cast<char>(n & 0xFF), static_cast<char>(n >> 8)};
}

inline std::string HeaderBytes(std::uint16_t payload_length, std::uint8_t kind) {
  return CountBytes(payload_length) + static_cast<char>(kind);
}

// A zero-filled free record of `length` bytes in total.
inline std::string FreeRecord(int length) {
  return HeaderBytes(static_cast<std::uint16_t>(length - 3), kFreeRecordKind) +
         std::string(static_cast<std::size_t>(length - 3), '\0');
}

// An entry whose record (header, encoding, no slack) is `length` bytes long: the title,
// the keywords, and the other texts filled with 'x' (from the last description line
// back) making up the rest (18 to 738 bytes).
inline EntryRecord SizedEntry(int length, const std::string& title = "T",
                              const std::string& keywords = "") {
  EntryRecord e;
  e.Field(TitleField) = title;
  e.Field(KeywordsField) = keywords;
  int rest = length - 18 - static_cast<int>(title.size() + keywords.size());
  for (int f = Description4Field; f >= IssueField && rest > 0; --f) {
    if (f == KeywordsField) continue;
    const int n = rest > 60 ? 60 : rest;
    e.Field(f) = std::string(static_cast<std::size_t>(n), 'x');
    rest -= n;
  }
  return e;
}

// The entry's record with `slack` zero bytes kept after the encoding.
inline std::string EntryBytes(const EntryRecord& e, int slack = 0) {
  std::uint8_t payload[kMaxEncodedEntry];
  const int n = EncodeEntry(e, payload);
  return HeaderBytes(static_cast<std::uint16_t>(n + slack), kEntryRecordKind) +
         std::string(reinterpret_cast<const char*>(payload), static_cast<std::size_t>(n)) +
         std::string(static_cast<std::size_t>(slack), '\0');
}

inline std::string CatalogBytes(std::uint16_t count, const std::string& records,
                                const std::string& comment = "") {
  const CatalogHeader h = BuildCatalogHeader(ProgramLine, comment);
  return std::string(reinterpret_cast<const char*>(h.data()), h.size()) + CountBytes(count) +
         records;
}

// Runs out after `left` summaries.
class RationedSummaries : public SummaryAllocator {
 public:
  explicit RationedSummaries(int left) : left_(left) {}
  EntrySummary* Allocate() override {
    if (left_ <= 0) return nullptr;
    --left_;
    return heap_.Allocate();
  }
  void Release(EntrySummary* summary) override { heap_.Release(summary); }

 private:
  int left_;
  HeapSummaryAllocator heap_;
};

class StoreRig {
 public:
  StoreRig() : session(std::make_unique<CatalogSession>(files)) {
    session->path.Dir = dir.Dir();
    session->path.Name = "TEST";
    session->path.Ext = ".QLX";
    ui.colors.Colors[11] = 0x4F;
    ui.colors.Colors[12] = 0x1E;
  }

  std::string FileBytes() const { return dir.Read("TEST.QLX"); }
  void WriteFile(const std::string& bytes) const { dir.Write("TEST.QLX", bytes); }
  const IndexSlot& Slot(int i) const { return session->index.Slots[i]; }
  std::uint16_t RecordCount() const { return session->index.RecordCount; }
  std::uint16_t EntryCount() const { return session->index.EntryCount; }

  ScratchDir dir;
  PosixFileSystem posix;
  FaultFileSystem files{posix};
  MemoryTerminal terminal;
  TextScreen screen{terminal};
  ScreenLibrary library{files, screen};
  Ui ui{screen, library};
  std::unique_ptr<CatalogSession> session;
};

}  // namespace qlz::testing

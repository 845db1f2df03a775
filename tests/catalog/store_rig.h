// A catalog session on a scratch directory with a fault-injecting file layer and scripted
// store events (no terminal at all), plus builders for catalog file bytes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/catalog_format.h"
#include "catalog/catalog_session.h"
#include "catalog/store_events.h"
#include "entries/entry_record.h"
#include "platform/posix_file_system.h"
#include "platform/scratch_dir.h"
#include "support/fault_file_system.h"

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
  SummaryPool heap_;
};

// Store events as a test scripts them: the answers to device errors (give up when none is
// left) and the step at which the user cancels, with a record of what was asked.
class ScriptedStoreEvents : public StoreEvents {
 public:
  void StartProgress(int total, std::string_view noun, std::string_view caption) override {
    ++progress_starts;
    progress_total = total;
    progress_noun = noun;
    progress_caption = caption;
  }
  bool StepProgress(int done) override {
    last_step = done;
    return cancel_at != 0 && done == cancel_at;
  }
  void EndProgress() override { ++progress_ends; }
  void OpenBusy(std::string_view message) override { busy.emplace_back(message); }
  void CloseBusy() override { ++busy_closed; }
  bool RetryDeviceError(IoResult result, bool, std::string_view, int) override {
    retry_results.push_back(result);
    if (while_asked) while_asked();
    if (retry_answers.empty()) return false;
    const bool again = retry_answers.front();
    retry_answers.pop_front();
    return again;
  }

  std::deque<bool> retry_answers;
  // Runs while a question is open, before it is answered (what the user does meanwhile).
  std::function<void()> while_asked;
  std::vector<IoResult> retry_results;
  int cancel_at = 0;
  int progress_starts = 0;
  int progress_ends = 0;
  int progress_total = -1;
  int last_step = 0;
  std::string progress_noun;
  std::string progress_caption;
  std::vector<std::string> busy;
  int busy_closed = 0;
};

class StoreRig {
 public:
  StoreRig() : session(std::make_unique<CatalogSession>(files)) {
    session->path.Dir = dir.Dir();
    session->path.Name = "TEST";
    session->path.Ext = ".QLX";
  }

  std::string FileBytes() const { return dir.Read("TEST.QLX"); }
  void WriteFile(const std::string& bytes) const { dir.Write("TEST.QLX", bytes); }
  const IndexSlot& Slot(int i) const { return session->index.Slots[i]; }
  std::uint16_t RecordCount() const { return session->index.RecordCount; }
  std::uint16_t EntryCount() const { return session->index.EntryCount; }
  // No catalog is open and nothing of one is left: flags, file, index and keywords.
  void ExpectNoCatalog() const {
    EXPECT_FALSE(session->CatalogOpen);
    EXPECT_FALSE(session->HeaderDirty);
    EXPECT_FALSE(session->file);
    EXPECT_EQ(RecordCount(), 0);
    EXPECT_EQ(EntryCount(), 0);
    EXPECT_FALSE(HasKeywords(session->keywords));
  }

  ScratchDir dir;
  PosixFileSystem posix;
  FaultFileSystem files{posix};
  ScriptedStoreEvents events;
  std::unique_ptr<CatalogSession> session;
};

}  // namespace qlz::testing

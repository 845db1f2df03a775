// The browse and search dialogs on an in-memory terminal with the built screen library,
// a catalog in a scratch directory behind a fault-injecting file layer, and a picture of
// the screen kept at every key read.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "catalog/catalog_index.h"
#include "catalog/store_rig.h"
#include "dialogs/screen_store_events.h"
#include "platform/char_keys.h"
#include "screen/screen_library.h"
#include "screen/text_screen.h"
#include "search/search_context.h"
#include "support/memory_terminal.h"
#include "text/cp437.h"

namespace qlz::testing {

struct Shot {
  std::array<Cell, kScreenCells> cells;
  int cursor_row = 0;
  int cursor_col = 0;

  const Cell& At(int row, int col) const {
    return cells[static_cast<std::size_t>((row - 1) * kScreenCols + col - 1)];
  }
  // Columns first..last of row as UTF-8.
  std::string Text(int row, int first = 1, int last = kScreenCols) const {
    std::string text;
    for (int col = first; col <= last; ++col) AppendUtf8(text, Cp437ToUnicode(At(row, col).ch));
    return text;
  }
  bool Shows(const std::string& utf8) const {
    for (int row = 1; row <= kScreenRows; ++row) {
      if (Text(row).find(utf8) != std::string::npos) return true;
    }
    return false;
  }
};

class ShotTerminal : public MemoryTerminal {
 public:
  KeyCode ReadKey() override {
    Shot shot;
    for (int row = 1; row <= kScreenRows; ++row)
      for (int col = 1; col <= kScreenCols; ++col)
        shot.cells[static_cast<std::size_t>((row - 1) * kScreenCols + col - 1)] = CellAt(row, col);
    shot.cursor_row = CursorRow();
    shot.cursor_col = CursorCol();
    shots.push_back(shot);
    return MemoryTerminal::ReadKey();
  }
  // True when some screen shown at a key read contained the UTF-8 text.
  bool Showed(const std::string& utf8) const {
    for (const Shot& s : shots) {
      if (s.Shows(utf8)) return true;
    }
    return false;
  }
  std::vector<Shot> shots;
};

class SearchRig {
 public:
  SearchRig()
      : search(new SearchState),
        summaries(*search),
        session(std::make_unique<CatalogSession>(files)) {
    // As in the program: released summaries leave the match list.
    session->summaries = &summaries;
    library.SetDataDirectory(QLZ_TEST_LIBRARY_DIR);
    EXPECT_EQ(library.OpenScreenLibrary("VUZODUZA.TSL", [] {}), 0);
    library.LoadColorScheme(ui.colors);
    session->path.Dir = dir.Dir();
    session->path.Name = "TEST";
    session->path.Ext = ".QLX";
  }

  // Writes the entries as TEST.QLX and loads it.
  void Load(const std::vector<EntryRecord>& entries) {
    std::string records;
    for (const EntryRecord& e : entries) records += EntryBytes(e);
    dir.Write("TEST.QLX", CatalogBytes(static_cast<std::uint16_t>(entries.size()), records));
    ASSERT_EQ(LoadCatalog(*session, events), StoreOk);
  }
  // The titles of the entries of TEST.QLX in file order, read from its bytes as a later
  // load would walk them; a record stream that does not end exactly at the end of the
  // file fails the test.
  std::vector<std::string> FileTitles() const {
    const std::string bytes = dir.Read("TEST.QLX");
    std::vector<std::string> titles;
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    EXPECT_GE(bytes.size(), kCatalogFirstRecord);
    if (bytes.size() < kCatalogFirstRecord) return titles;
    const int count = data[kCatalogCountOffset] | (data[kCatalogCountOffset + 1] << 8);
    std::size_t pos = kCatalogFirstRecord;
    for (int i = 0; i < count && pos + 3 <= bytes.size(); ++i) {
      const RecordHeader h = ReadRecordHeader(data + pos);
      if (h.RecordKind == kEntryRecordKind) {
        EntrySummary s;
        EXPECT_TRUE(ReadSummaryFields(data + pos + 3, h.PayloadLength, s));
        titles.push_back(s.Title.Str());
      }
      pos += h.PayloadLength + 3u;
    }
    EXPECT_EQ(pos, bytes.size());
    return titles;
  }

  // Keys that the polls of progress panels do not see: only a read takes them.
  void Keys(std::initializer_list<KeyCode> keys) {
    for (const KeyCode k : keys) terminal.PressKeyLater(k, 1 << 30);
  }
  void Type(const std::string& cp437) {
    for (const char c : cp437)
      terminal.PressKeyLater(KeyOfChar(static_cast<std::uint8_t>(c)), 1 << 30);
  }
  const Shot& Last() const { return terminal.shots.back(); }
  SearchContext Context() { return SearchContext{ui, *session, *search, commands}; }

  ScratchDir dir;
  PosixFileSystem posix;
  FaultFileSystem files{posix};
  ShotTerminal terminal;
  TextScreen screen{terminal};
  ScreenLibrary library{files, screen};
  Ui ui{screen, library};
  ScreenStoreEvents events{ui, files};
  std::unique_ptr<SearchState> search;
  SearchSummaryAllocator summaries;
  std::unique_ptr<CatalogSession> session;
  SearchCommands commands;
};

inline EntryRecord Titled(const std::string& title, const std::string& issue = "",
                          std::uint16_t category = 0, const std::string& keywords = "") {
  EntryRecord e;
  e.Field(TitleField) = title;
  e.Field(IssueField) = issue;
  e.Category = category;
  e.Field(KeywordsField) = keywords;
  return e;
}

}  // namespace qlz::testing

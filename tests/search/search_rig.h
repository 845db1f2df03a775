// The browse and search dialogs on an in-memory terminal with the built screen library,
// a catalog in a scratch directory behind a fault-injecting file layer, and a picture of
// the screen kept at every key read.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "catalog/catalog_index.h"
#include "catalog/store_rig.h"
#include "dialogs/dialog_rig.h"
#include "dialogs/screen_store_events.h"
#include "platform/char_keys.h"
#include "screen/screen_library.h"
#include "screen/text_screen.h"
#include "search/search_context.h"
#include "support/recording_terminal.h"
#include "text/cp437.h"

namespace qlz::testing {

class SearchRig : public DialogRig<RecordingTerminal> {
 public:
  SearchRig()
      : search(new SearchState),
        summaries(*search),
        session(std::make_unique<CatalogSession>(files)) {
    // As in the program: released summaries leave the match list.
    session->summaries = &summaries;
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

  const Snapshot& Last() const { return terminal.snapshots.back(); }
  SearchContext Context() { return SearchContext{{ui, *session, choices}, *search, commands}; }

  std::unique_ptr<SearchState> search;
  SearchSummaryAllocator summaries;
  std::unique_ptr<CatalogSession> session;
  SearchCommands commands;
  RememberedChoices choices;
};

// width cells of a row from column first as they should read: blanks with each UTF-8 text
// placed from its column on.
inline std::string PlacedText(int first, int width,
                              const std::vector<std::pair<int, std::string>>& pieces) {
  std::vector<std::string> cells(static_cast<std::size_t>(width), " ");
  for (const auto& [col, text] : pieces) {
    std::size_t pos = 0;
    int c = col;
    while (pos < text.size()) {
      const std::size_t start = pos;
      NextUtf8(text, pos);
      cells[static_cast<std::size_t>(c - first)] = text.substr(start, pos - start);
      ++c;
    }
  }
  std::string line;
  for (const std::string& s : cells) line += s;
  return line;
}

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

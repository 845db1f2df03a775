// A session for the report dialogs: scratch directory, fault-injecting files, the built
// screen library, a terminal that keeps the screen and cursor of every key read, a catalog
// of numbered entries, and a printer held in memory.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "catalog/catalog_index.h"
#include "catalog/store_rig.h"
#include "dialogs/command_rig.h"
#include "dialogs/dialog_rig.h"
#include "platform/printer.h"
#include "reports/report_command.h"
#include "reports/report_fixture.h"
#include "support/recording_terminal.h"

namespace qlz::testing {

// The recording terminal with hooks on every screen sent and every keyboard test.
class ReportTerminal : public RecordingTerminal {
 public:
  void Present(const Cell (&cells)[kScreenCells], int cursor_row, int cursor_col,
               CursorShape shape) override {
    RecordingTerminal::Present(cells, cursor_row, cursor_col, shape);
    if (on_present) on_present();
  }
  bool KeyPressed() override {
    if (before_poll) before_poll();
    return RecordingTerminal::KeyPressed();
  }

  // Run after every screen sent and before every keyboard test.
  std::function<void()> on_present;
  std::function<void()> before_poll;
};

// Keeps what is printed; opening and closing fail on request.
class MemoryPrinter : public Printer {
 public:
  std::unique_ptr<PrintJob> Open(IoResult& result) override {
    ++opens;
    result = open_result;
    if (result != io::Ok) return nullptr;
    return std::make_unique<Job>(*this);
  }

  std::string printed;
  int opens = 0;
  IoResult open_result = io::Ok;
  IoResult close_result = io::Ok;

 private:
  class Job : public PrintJob {
   public:
    explicit Job(MemoryPrinter& p) : p_(p) {}
    IoResult Write(std::string_view text) override {
      p_.printed += text;
      return io::Ok;
    }
    IoResult Close() override { return p_.close_result; }

   private:
    MemoryPrinter& p_;
  };
};

class ReportRig : public DialogRig<ReportTerminal> {
 public:
  ReportRig() : session(std::make_unique<CatalogSession>(files)) {}

  // Writes SAMPLE.QLX with NumberedEntry(1..count), loads it, and puts every entry in the
  // match list in slot order.
  void LoadNumbered(int count) {
    std::string records;
    for (int k = 1; k <= count; ++k) records += EntryBytes(NumberedEntry(k));
    dir.Write("SAMPLE.QLX", CatalogBytes(static_cast<std::uint16_t>(count), records));
    session->path.Dir = dir.Dir();
    session->path.Name = "SAMPLE";
    session->path.Ext = ".QLX";
    ASSERT_EQ(LoadCatalog(*session, events), StoreOk);
    matches.clear();
    for (int s = 1; s <= session->index.RecordCount; ++s) {
      if (session->index.Slots[s].Summary != nullptr) {
        matches.push_back(session->index.Slots[s].Summary);
      }
    }
    ASSERT_EQ(static_cast<int>(matches.size()), count);
  }

  ReportContext Context() { return {{ui, *session, choices}, printer, {mode, term, matches}}; }
  void Command() { ReportCommand(Context()); }

  std::unique_ptr<CatalogSession> session;
  MemoryPrinter printer;
  SearchMode mode = TitleSearch;
  std::string term = "prog";
  std::vector<const EntrySummary*> matches;
  RememberedChoices choices;
  int& bar_choice = choices.report_bar;
};

inline const std::string kSampleTitle = "\"SAMPLE.QLX\" (Title contains \"prog\")";

}  // namespace qlz::testing

#include "widgets/progress.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "widget_rig.h"

namespace qlz {
namespace {

using testing::CellOf;
using testing::kPanelAttr;
using testing::kTrackAttr;
using testing::WidgetRig;

constexpr std::uint8_t kFull = 0xDB;
constexpr std::uint8_t kHalf = 0xDD;

TEST(OpenProgress, DrawsPanelCaptionCursorAndBarPosition) {
  WidgetRig rig;
  rig.FillBackground();
  const std::string caption = "Loading \"CATALOG.QLX\"...";  // 24 characters
  OpenProgress(rig.ui, 12, 20, 10, "file load", caption);
  EXPECT_EQ(rig.Now(12, 20), (Cell{'=', kPanelAttr}));
  EXPECT_EQ(rig.Now(16, 61), (Cell{'=', kPanelAttr}));
  // (41 - 24) div 2 + 1 = 9 columns in.
  EXPECT_EQ(rig.RowText(13, 29, 24), caption);
  EXPECT_EQ(rig.screen.GetCursor(), (13 << 8) | (29 + 24));
  EXPECT_EQ(rig.ui.progress.row, 15);
  EXPECT_EQ(rig.ui.progress.col, 24);
  EXPECT_EQ(rig.ui.progress.width, 32);

  EXPECT_FALSE(StepProgress(rig.ui, 10));
  EXPECT_EQ(rig.RowText(15, 24, 32), std::string(32, static_cast<char>(kFull)));
  EXPECT_EQ(rig.Now(15, 24).attr, kTrackAttr) << "the bar takes the track's attributes";
  EXPECT_EQ(rig.Now(15, 23), (Cell{' ', kPanelAttr}));
  EXPECT_EQ(rig.Now(15, 56), (Cell{' ', kPanelAttr}));
}

TEST(OpenProgress, CutsCaptionAndNoun) {
  WidgetRig rig;
  const std::string caption(40, 'c');
  OpenProgress(rig.ui, 6, 30, 5, "a noun of far more than twenty letters", caption);
  // Cut to 34: (41 - 34) div 2 + 1 = 4 columns in.
  EXPECT_EQ(rig.RowText(7, 34, 34), std::string(34, 'c'));
  EXPECT_EQ(rig.Now(7, 68).ch, ' ');
  rig.terminal.PressKeys({keys::Esc, 0x316E});
  EXPECT_FALSE(StepProgress(rig.ui, 1));
  const std::string question = "Are you sure you want to cancel this a noun of far more t?";
  const int col = (80 - static_cast<int>(question.size())) / 2 + 1;
  EXPECT_EQ(rig.terminal.RowText(12, col, static_cast<int>(question.size())), question);
}

struct BarCase {
  int total;
  int width;
  int done;
  int full;
  bool half;
};

TEST(StepProgress, HalfBlocksRoundToTheNearestHalfCell) {
  const BarCase cases[] = {
      {3, 32, 1, 10, true},   // 21.33 halves
      {3, 32, 2, 21, true},   // 42.67 -> 43
      {3, 32, 3, 32, false},  //
      {64, 32, 1, 0, true},   // exactly one half cell
      {128, 32, 1, 0, true},  // an exact half goes up
      {2, 32, 1, 16, false},  //
      {7, 32, 0, 0, false},   //
      {3, 32, 4, 32, false},  // past the total the bar stays on its track
      {0, 32, 5, 0, false},   // no total: nothing drawn
  };
  for (const auto& c : cases) {
    WidgetRig rig;
    rig.library.ShowScreen(12, 20, 17);
    StartProgressBar(rig.ui, 15, 24, c.width, c.total, "search");
    const auto before = rig.Snapshot();
    EXPECT_FALSE(StepProgress(rig.ui, c.done));
    const std::string label =
        "total " + std::to_string(c.total) + " done " + std::to_string(c.done);
    std::string expected(static_cast<std::size_t>(c.full), static_cast<char>(kFull));
    if (c.half) expected.push_back(static_cast<char>(kHalf));
    expected.append(static_cast<std::size_t>(34 - static_cast<int>(expected.size())), '\0');
    for (int i = 0; i < 34; ++i) {
      const int col = 24 + i;
      const Cell& was = CellOf(before, 15, col);
      const Cell& now = rig.Now(15, col);
      EXPECT_EQ(now.attr, was.attr) << label << " col " << col;
      const auto want = static_cast<std::uint8_t>(expected[static_cast<std::size_t>(i)]);
      EXPECT_EQ(now.ch, want == 0 ? was.ch : want) << label << " col " << col;
    }
  }
}

TEST(StepProgress, OtherKeysAreSwallowedAndEscAsks) {
  WidgetRig rig;
  rig.library.ShowScreen(12, 20, 17);
  StartProgressBar(rig.ui, 15, 24, 32, 4, "file load");
  rig.terminal.PressKey(0x2D78);  // x
  EXPECT_FALSE(StepProgress(rig.ui, 1));
  EXPECT_EQ(rig.terminal.PendingKeys(), 0u);
  EXPECT_EQ(rig.terminal.KeysRead(), 1u);

  // Esc, then N: the question goes away and the panel is exactly as it was.
  const auto before = rig.Snapshot();
  rig.terminal.PressKeys({keys::Esc, keys::F1, 0x316E});
  EXPECT_FALSE(StepProgress(rig.ui, 1));
  // 47 characters, centred: column 17.
  EXPECT_EQ(rig.terminal.RowText(12, 17, 47), "Are you sure you want to cancel this file load?");
  EXPECT_EQ(rig.Snapshot(), before);
  // The work goes on and the bar keeps growing.
  EXPECT_FALSE(StepProgress(rig.ui, 2));
  EXPECT_EQ(rig.RowText(15, 24, 16), std::string(16, static_cast<char>(kFull)));

  rig.terminal.PressKeys({keys::Esc, 0x1579});
  EXPECT_TRUE(StepProgress(rig.ui, 3));
}

TEST(StepProgress, ZeroTotalStillCancels) {
  WidgetRig rig;
  rig.library.ShowScreen(12, 20, 17);
  StartProgressBar(rig.ui, 15, 24, 32, 0, "search");
  const auto before = rig.Snapshot();
  rig.terminal.PressKeys({keys::Esc, 0x1559});
  EXPECT_TRUE(StepProgress(rig.ui, 7));
  EXPECT_EQ(rig.Snapshot(), before);
}

TEST(StepProgress, EscTypedDuringTheWorkStopsItAtThatRecord) {
  WidgetRig rig;
  OpenProgress(rig.ui, 12, 20, 100, "file merge", "Merging...");
  rig.terminal.PressKeyLater(keys::Esc, 9);
  rig.terminal.PressKey(0x1579);
  int stopped_at = 0;
  for (int done = 1; done <= 100; ++done) {
    if (StepProgress(rig.ui, done)) {
      stopped_at = done;
      break;
    }
  }
  EXPECT_EQ(stopped_at, 10);
}

// With a clock, 2500 steps 10 us apart (25 ms in all): the screen reaches the terminal
// at the first step, once 1/60 s later and at the last step, with the bar as drawn; the
// keyboard is polled once a millisecond, and an Esc is seen at the first poll after it
// arrived.
TEST(StepProgress, PacedByTheClock) {
  struct Case {
    int esc_after_polls;  // -1: no Esc
    int stopped_at;       // 0: ran to the end
  };
  const Case cases[] = {{-1, 0}, {0, 1}, {5, 501}, {24, 2401}, {25, 2500}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.esc_after_polls);
    WidgetRig rig;
    std::int64_t now_us = 0;
    rig.ui.progress.clock = [&now_us] { return now_us; };
    OpenProgress(rig.ui, 12, 20, 2500, "file load", "Loading...");
    if (c.esc_after_polls >= 0) {
      rig.terminal.PressKeyLater(keys::Esc, c.esc_after_polls);
      rig.terminal.PressKey(0x1579);
    }
    const int sent_before = rig.terminal.PresentCount();
    int stopped_at = 0;
    int sent_at_1700 = 0;
    for (int done = 1; done <= 2500 && stopped_at == 0; ++done, now_us += 10) {
      if (StepProgress(rig.ui, done)) stopped_at = done;
      if (done == 1700) sent_at_1700 = rig.terminal.PresentCount() - sent_before;
    }
    EXPECT_EQ(stopped_at, c.stopped_at);
    if (c.stopped_at == 0) {
      EXPECT_EQ(sent_at_1700, 2);
      EXPECT_EQ(rig.terminal.PresentCount() - sent_before, 3);
      EXPECT_EQ(rig.terminal.RowText(15, 24, 32), std::string(32, static_cast<char>(kFull)));
    }
  }
}

}  // namespace
}  // namespace qlz

/*
 * Shows figures about the open catalog and lets the user edit its comment. StatisticsScreen draws
 * the figures once, then loops over two fields, the comment editor and the option bar, until save
 * or cancel. Edits stay in a local copy; F4 puts them into the session and writes the catalog
 * header, and a failed write puts the old comment back. The byte rows are added up from the index
 * slots and set against the file's size.
 */
#include "shell/statistics_screen.h"

#include <cstdint>

#include "catalog/catalog_index.h"
#include "dialogs/screen_store_events.h"
#include "entries/format_thousands.h"
#include "screen/library_items.h"
#include "screen/screen_library.h"
#include "shell/main_menu.h"
#include "text/text_ops.h"
#include "widgets/edit_line.h"
#include "widgets/help_viewer.h"
#include "widgets/leave_directions.h"
#include "widgets/message_box.h"
#include "widgets/option_bar.h"
#include "widgets/prompt_line.h"

namespace qlz {

namespace {

constexpr int kFigureCol = 29;
// Figures run from column 29 to column 77, inside the panel's frame.
constexpr std::size_t kFigureRoom = 49;
constexpr std::size_t kPathBreak = 50;
constexpr int kCommentCapacity = 40;
constexpr std::int64_t kHeaderArea = 120;

// Indexed by focus - 1. The literal is split before Enter because a hex escape takes in every hex
// digit after it, so \x02E would become one character.
constexpr std::string_view kPrompts[2] = {
    "Type a descriptive comment about this catalog file.",
    "Use \x02\x1b\x1a\x02 to highlight an action and then press \x02"
    "Enter\x02.",
};
// The first three follow the bar's items Help, Save, Cancel: StatisticsScreen turns a chosen item
// into a key by its position here.
constexpr KeyList kEndKeys =
    MakeKeyList(keys::F1, keys::F4, keys::Esc, keys::ShiftTab, keys::Tab, keys::Enter);

std::string Cut(std::string text, std::size_t room) {
  if (text.size() > room) text.resize(room);
  return text;
}

void DrawFigures(CatalogSession& session, Ui& ui) {
  TextScreen& screen = ui.screen;
  const CatalogPath& path = session.path;
  screen.FillRect(1, 1, 25, 80, ui.colors.Colors[2], ' ');
  ui.library.ShowScreen(3, 3, pictures::kStatistics);

  std::string line1, line2;
  // Converting before the split makes its limit count screen characters, not UTF-8 bytes.
  SplitStatisticsPath(Utf8ToCp437(path.Dir.Str() + path.Name.Str() + path.Ext.Str()), line1, line2);
  screen.WriteChars(5, kFigureCol, line1);
  screen.WriteChars(6, kFigureCol, Cut(line2, kFigureRoom));
  screen.WriteChars(7, kFigureCol, path.Comment.View());

  FileSystem& files = session.files;
  const DriveSpace space = files.SpaceOf(path.Dir.View());
  if (space.total > 0) {
    const ShortString total = FormatThousands(space.total);
    // The mount point stands where the drive letter would, cut so that the row fits.
    const std::string head = total.Str() + " total bytes on Drive ";
    // One place is kept for the closing colon, and the test keeps the unsigned subtraction from
    // wrapping. With a 15-character total, head has 37 characters and 49 - 37 - 1 leaves 11 for
    // the mount point.
    const std::size_t room = kFigureRoom > head.size() + 1 ? kFigureRoom - head.size() - 1 : 0;
    const std::string mount = Cut(Utf8ToCp437(files.MountPointOf(path.Dir.View())), room);
    screen.WriteChars(9, kFigureCol, head + mount + ":");
    if (space.free > 0) {
      const ShortString free =
          PadLeft(FormatThousands(space.free).View(), static_cast<std::uint8_t>(total.Length()));
      screen.WriteChars(10, kFigureCol, free.Str() + " bytes remaining on disk");
    } else {
      screen.WriteChars(10, kFigureCol, "Disk is full!");
    }
  } else {
    screen.WriteChars(9, kFigureCol, "(could not determine disk size)");
  }

  const CatalogIndex& index = session.index;
  screen.WriteChars(13, kFigureCol, LongToText(index.EntryCount).Str() + " catalog entries");

  std::uint64_t file_size = 0;
  // With no open file or a failed query the size stays 0, which also makes PercentText drop the
  // percentages below.
  const bool size_known = session.file && session.file->Size(file_size) == io::Ok;
  const std::int64_t size = size_known ? static_cast<std::int64_t>(file_size) : 0;
  const ShortString size_text = FormatThousands(size);
  const auto width = static_cast<std::uint8_t>(size_text.Length());
  screen.WriteChars(15, kFigureCol,
                    size_known ? size_text.Str() + " bytes occupied" : "Disk Error reading size");

  std::int64_t used = kHeaderArea;
  std::int64_t free_bytes = 0;
  // Slots are numbered from 1; the scan stops at kMaxRecords even if the count is larger.
  for (int s = 1; s <= index.RecordCount && s <= kMaxRecords; ++s) {
    const IndexSlot& slot = index.Slots[s];
    (slot.Kind == kEntryRecordKind ? used : free_bytes) += slot.RecordLength;
  }
  // Padding to the width of the size lines the digits up. Each share is rounded by itself, so
  // 62.5% and 37.5% show as 63% and 38%.
  for (const auto& [row, x] : {std::pair{16, used}, std::pair{17, free_bytes}}) {
    screen.WriteChars(
        row, kFigureCol,
        PadLeft(FormatThousands(x).View(), width).Str() + " bytes" + PercentText(x, size));
  }
  ShowMarkedText(screen, 25, 3, ui.colors.Colors[2], ui.colors.Colors[3],
                 "Press \x02"
                 "F1\x02 for Help.");
}

}  // namespace

void SplitStatisticsPath(const std::string& path, std::string& line1, std::string& line2) {
  if (path.size() <= kPathBreak) {
    line1 = path;
    line2.clear();
    return;
  }
  // The search goes back from index 49, the 50th character. In a 60-character path with that '/'
  // at index 40, i is 41: the first row gets 41 characters and the plus sign, the second the other
  // 19. With no '/' in reach the first row is only the plus sign.
  const std::size_t slash = path.rfind('/', kPathBreak - 1);
  const std::size_t i = slash == std::string::npos ? 0 : slash + 1;
  line1 = path.substr(0, i) + "+";
  line2 = path.substr(i);
}

std::string PercentText(std::int64_t x, std::int64_t size) {
  if (size <= 0) return {};
  // The cast drops the fraction, so adding 0.5 rounds halves up: 125 of 200 gives 62.5, then 63.
  const auto percent =
      static_cast<std::int32_t>(static_cast<double>(x) * 100.0 / static_cast<double>(size) + 0.5);
  return "  (" + LongToText(percent).Str() + "%)";
}

void StatisticsScreen(const CommandContext& ctx) {
  CatalogSession& session = ctx.session;
  Ui& ui = ctx.ui;
  int& bar_choice = ctx.choices.statistics_bar;
  DrawFigures(session, ui);
  const ColorScheme& c = ui.colors;
  // Kept outside the loop so that edits survive a change of field or a look at the help.
  ShortString comment(session.path.Comment.View(), kCommentCapacity);
  int focus = 1;
  for (;;) {
    ShowPromptLine(ui, 25, 23, kPrompts[focus - 1]);
    KeyCode key = 0;
    if (focus == 1) {
      key = EditLine(ui, comment,
                     {.Row = 7,
                      .Col = kFigureCol,
                      .MaxLen = kCommentCapacity,
                      .Leave = kLeaveUpDown,
                      .EndKeys = kEndKeys,
                      .DoneAttr = c.Colors[5],
                      .EditAttr = c.Colors[6]})
                .Key;
    } else {
      key = OptionBar(ui, bar_choice,
                      {.Layout = bars::kStatistics,
                       .HotLetters = "HSC",
                       .Leave = kLeaveUpDown,
                       .EndKeys = kEndKeys,
                       .NormalAttr = c.Colors[0],
                       .HighlightAttr = c.Colors[1]});
      // Enter on the bar stands for the item's own key: choice 2 picks keys[1], F4. In the editor
      // Enter stays as it is and moves to the bar.
      if (key == keys::Enter && bar_choice >= 1 && bar_choice <= 3) {
        key = kEndKeys.keys[bar_choice - 1];
      }
    }
    bool close = false;
    switch (key) {
      case keys::Up:
      case keys::Down:
      case keys::PadUp:
      case keys::PadDown:
      case keys::Tab:
      case keys::ShiftTab:
      case keys::Enter:
        focus = focus == 1 ? 2 : 1;
        break;
      case keys::F1:
        HelpViewer(ui, help::kStatistics);
        break;
      case keys::F4:
        if (!(comment == session.path.Comment)) {
          const ShortString saved = session.path.Comment;
          // WriteCatalogHeader gets the comment through the session, so it must be in place before
          // the call.
          session.path.Comment = comment.View();
          // The screen closes either way; after a failed write the comment stays the one
          // the file holds, and a message says so (a full disk gives no retry prompt, so
          // closing alone would look like a save).
          ScreenStoreEvents events(ui, session.files);
          if (WriteCatalogHeader(session, events) != StoreOk) {
            session.path.Comment = saved;
            ShowError(ui, "A disk error occurred while writing to the catalog file.",
                      "The comment could not be written to disk.");
          }
        }
        close = true;
        break;
      case keys::Esc:
        close = true;
        break;
      default:
        break;
    }
    if (close) break;
  }
  MainBackground(ui);
}

}  // namespace qlz

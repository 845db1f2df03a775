#include "dialogs/file_chooser.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "catalog/catalog_format.h"
#include "dialogs/scrolling_list.h"
#include "platform/paths.h"
#include "screen/cell.h"
#include "screen/screen_library.h"
#include "text/cp437.h"
#include "text/text_ops.h"
#include "widgets/help_viewer.h"
#include "widgets/leave_directions.h"
#include "widgets/message_box.h"
#include "widgets/prompt_line.h"

namespace qlz {

namespace {

constexpr int kChooserImage = 24;
constexpr int kFirstListRow = 17;
constexpr int kListRows = 5;
constexpr int kTopBorderRow = 16;
constexpr int kBottomBorderRow = 22;

constexpr std::string_view kPlainBorder = "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4";
constexpr std::string_view kTopMarker = "\xB4\x18 MORE \x18\xC3";
constexpr std::string_view kBottomMarker = "\xB4\x19 MORE \x19\xC3";

constexpr LeaveDirections kPathLeave{0, 0, 2, 0};
constexpr KeyList kPathEndKeys =
    MakeKeyList(keys::Esc, keys::Enter, keys::F1, keys::Up, keys::Down, keys::Tab, keys::ShiftTab);

// The directory's file names as the host gives them; the list owns at most 100 accepted.
// The name before ".QLX" may have 8 characters however many bytes they take.
bool IsCandidateName(std::string_view file_name) {
  return HasCatalogExtension(file_name) &&
         HostTextLength(file_name.substr(0, file_name.size() - 4)) <= kNameCapacity;
}

// State of one run of the chooser.
class Chooser {
 public:
  Chooser(FileSystem& files, Ui& ui, std::string_view caption)
      : files_(files), ui_(ui), screen_(ui.screen), caption_(caption, 5) {}

  bool Run(CatalogPath& location);

 private:
  void Scan();
  void RedrawList();
  void DrawEntry(int i, int row);
  KeyCode RunList();
  void PathLine(KeyCode& key);
  void ShowPath();

  FileSystem& files_;
  Ui& ui_;
  TextScreen& screen_;
  ShortString caption_;
  ShortString path_{HostCapacity(kChooserPathCapacity)};
  ShortString name_{HostCapacity(8)};
  ShortString ext_{HostCapacity(4)};
  ShortString comment_{40};
  // Heap-held: a hundred entries of three texts are too large for the stack of a dialog.
  std::unique_ptr<ChooserList> list_ = std::make_unique<ChooserList>();
  ScrollingList window_;
};

void Chooser::ShowPath() {
  screen_.WriteChars(14, 11, PadRight(Utf8ToCp437(path_.View()), kChooserPathShown).View());
}

void Chooser::Scan() {
  const std::uint8_t notice = ui_.colors.Colors[12];
  std::string quoted = Utf8ToCp437(path_.View());
  quoted.insert(quoted.begin(), '"');
  quoted.push_back('"');
  MessageBox(ui_, "Searching for QLZ INDEXER files in directory:", quoted, MessageKind::PleaseWait,
             notice);
  const IoResult status = ScanCatalogFiles(files_, path_.View(), *list_);
  const int count = list_->Count;
  window_.Reset(count, kListRows);
  MessageBox(ui_, "", "", MessageKind::Close, 0);
  RedrawList();
  if (status != io::Ok) {
    screen_.WriteChars(17, 21, "The file directory you specified does");
    screen_.WriteChars(18, 24, "not exist.");
    screen_.WriteChars(20, 21, "Please correct the drive/path entry.");
  } else if (count == 0) {
    screen_.WriteChars(18, 21, "There are no QLZ INDEXER files");
    screen_.WriteChars(19, 21, "in this directory.");
  }
}

void Chooser::DrawEntry(int i, int row) {
  const ChooserEntry& e = list_->Entries[i];
  screen_.WriteChars(row, 5, Utf8ToCp437(e.Name.View()));
  screen_.WriteChars(row, 13, Utf8ToCp437(e.Ext.View()));
  screen_.WriteChars(row, 20, e.Comment.View());
}

void Chooser::RedrawList() {
  const int top = window_.Top();
  screen_.WriteChars(kTopBorderRow, 4, top > 1 ? kTopMarker : kPlainBorder);
  screen_.FillRect(kFirstListRow, 4, kListRows, 14, KeepAttr, ' ');
  screen_.FillRect(kFirstListRow, 19, kListRows, 58, KeepAttr, ' ');
  screen_.WriteChars(kBottomBorderRow, 4, kPlainBorder);
  if (window_.Count() == 0) return;
  for (int i = top; i <= window_.Bottom(); ++i) DrawEntry(i, kFirstListRow + i - top);
  // Every row is used and entries remain below.
  if (window_.Bottom() < window_.Count()) screen_.WriteChars(kBottomBorderRow, 4, kBottomMarker);
}

KeyCode Chooser::RunList() {
  const std::uint8_t normal = ui_.colors.ChooserColors[3];
  const std::uint8_t bar = ui_.colors.ChooserColors[4];
  const int count = list_->Count;
  const int last_row = kFirstListRow + window_.Visible() - 1;
  for (;;) {
    const int bar_row = kFirstListRow + window_.BarRow();
    screen_.PaintRect(bar_row, 4, 1, 14, bar);
    screen_.PaintRect(bar_row, 19, 1, 58, bar);
    screen_.SetCursor(bar_row, 5);
    const KeyCode key = screen_.ReadKey();
    screen_.PaintRect(bar_row, 4, 1, 14, normal);
    screen_.PaintRect(bar_row, 19, 1, 58, normal);
    // Only the cursor keys move the bar: the keypad digits with NumLock are ignored here.
    switch (key) {
      case keys::Up:
      case keys::Down:
      case keys::Home:
      case keys::End:
      case keys::PgUp:
      case keys::PgDn:
        switch (window_.Key(key)) {
          case ScrollingList::Move::LeaveUp:
            return keys::Up;
          case ScrollingList::Move::LineUp:
            screen_.ScrollRect(kFirstListRow, 4, kListRows, 14, 1, 1, normal);
            screen_.ScrollRect(kFirstListRow, 19, kListRows, 58, 1, 1, normal);
            DrawEntry(window_.Top(), kFirstListRow);
            if (window_.Top() == 1) screen_.WriteChars(kTopBorderRow, 4, kPlainBorder);
            if (window_.Bottom() < count) screen_.WriteChars(kBottomBorderRow, 4, kBottomMarker);
            break;
          case ScrollingList::Move::LineDown:
            screen_.ScrollRect(kFirstListRow, 4, kListRows, 14, 1, 0, normal);
            screen_.ScrollRect(kFirstListRow, 19, kListRows, 58, 1, 0, normal);
            DrawEntry(window_.Bottom(), last_row);
            if (window_.Top() > 1) screen_.WriteChars(kTopBorderRow, 4, kTopMarker);
            if (window_.Bottom() == count) screen_.WriteChars(kBottomBorderRow, 4, kPlainBorder);
            break;
          case ScrollingList::Move::Page:
            RedrawList();
            break;
          case ScrollingList::Move::Bar:
          case ScrollingList::Move::None:
            break;
        }
        break;
      case keys::Tab:
      case keys::ShiftTab:
      case keys::Enter: {
        const ChooserEntry& e = list_->Entries[window_.Current()];
        name_ = e.Name.View();
        ext_ = e.Ext.View();
        comment_ = e.Comment.View();
        return key;
      }
      case keys::F1:
      case keys::Esc:
        return key;
      default:
        break;
    }
  }
}

void Chooser::PathLine(KeyCode& key) {
  ShowPromptLine(ui_, 24, 23,
                 "Type a drive and path specifier, and press \x02"
                 "Enter\x02.");
  // The line is edited as the screen shows it and goes back to host bytes afterwards.
  ShortString shown(Utf8ToCp437(path_.View()), kChooserPathCapacity);
  bool changed = false;
  EditLine(ui_, 14, 11, shown, kChooserPathShown, false, PathChars(), kPathLeave, kPathEndKeys, key,
           changed, ui_.colors.ChooserColors[1], ui_.colors.ChooserColors[2]);
  if (changed) path_ = Cp437ToUtf8(shown.View());
  if (changed || key == keys::Enter) {
    NormalizeChooserPath(files_, path_);
    ShowPath();
    Scan();
  }
}

bool Chooser::Run(CatalogPath& location) {
  ui_.library.ShowScreen(12, 3, kChooserImage);
  screen_.WriteChars(12, 6, "\xB4 " + caption_.Str() + " an existing file \xC3");
  name_ = location.Name.View();
  ext_ = location.Ext.View();
  comment_ = location.Comment.View();
  path_ = location.Dir.View();
  if (path_.Empty()) path_ = ".";
  NormalizeChooserPath(files_, path_);
  ShowPath();
  Scan();

  bool done = false;
  bool chosen = false;
  int focus = 2;
  KeyCode key = 0;
  while (!done) {
    key = 0;
    if (focus == 1) {
      PathLine(key);
    } else if (list_->Count == 0) {
      focus = 1;
    } else {
      ShowPromptLine(ui_, 24, 23,
                     "Use \x02\x18\x19\x02 to highlight a file, and press \x02"
                     "Enter\x02 to " +
                         caption_.Str() + " it.");
      key = RunList();
    }
    switch (key) {
      case keys::Up:
      case keys::ShiftTab:
      case keys::Down:
      case keys::Tab:
        focus = focus == 1 ? 2 : 1;
        break;
      case keys::Enter:
        if (focus == 1) {
          focus = 2;
        } else {
          done = true;
          chosen = true;
        }
        break;
      case keys::Esc:
        done = true;
        break;
      case keys::F1:
        ShowHelpPage(ui_, help::kFileChooserPage);
        break;
      default:
        break;
    }
  }
  if (key == keys::Enter) {
    location.Name = name_.View();
    location.Dir = path_.View();
    location.Comment = comment_.View();
    location.Ext = ext_.View();
  }
  return chosen;
}

}  // namespace

IoResult ScanCatalogFiles(FileSystem& files, std::string_view dir, ChooserList& list) {
  list.Count = 0;
  std::vector<std::string> names;
  const IoResult status = files.ListFiles(dir, names);
  if (status != io::Ok && status != io::NoMoreFiles) return status;
  const std::string base(dir);
  for (const std::string& file_name : names) {
    if (list.Count >= kMaxChooserEntries) break;
    if (!IsCandidateName(file_name)) continue;
    ShortString comment(kHeaderLineLength);
    if (!ReadCatalogHeaderLines(files, base + file_name, comment)) continue;
    ChooserEntry& e = list.Entries[++list.Count];
    const std::size_t cut = file_name.size() - 4;
    e.Name = std::string_view(file_name).substr(0, cut);
    e.Ext = std::string_view(file_name).substr(cut);
    e.Comment = comment.View();
  }
  // Insertion sort by name, byte for byte: equal names keep the order found.
  for (int i = 2; i <= list.Count; ++i) {
    const ChooserEntry held = list.Entries[i];
    int j = i - 1;
    while (j >= 1 && list.Entries[j].Name.View() > held.Name.View()) {
      list.Entries[j + 1] = list.Entries[j];
      --j;
    }
    list.Entries[j + 1] = held;
  }
  return io::Ok;
}

void NormalizeChooserPath(FileSystem& files, ShortString& path) {
  const auto capacity = static_cast<std::size_t>(path.Capacity());
  const std::string expanded =
      ExpandPath(path.View(), files.CurrentDirectory(), files.HomeDirectory());
  std::string text(CutHostText(expanded, kChooserPathCapacity, capacity));
  if (!text.empty() && text.back() != '/' && HostTextLength(text) < kChooserPathCapacity &&
      text.size() < capacity) {
    text += '/';
  }
  if (HostTextLength(text) > kChooserPathShown) {
    // Back to the separator before the last one: '/' is never part of another character.
    do {
      text.pop_back();
    } while (!text.empty() && text.back() != '/');
  }
  path = text;
}

bool ChooseCatalogFile(FileSystem& files, Ui& ui, CatalogPath& location, std::string_view caption) {
  Chooser chooser(files, ui, caption);
  return chooser.Run(location);
}

}  // namespace qlz

/*
 * Shows the catalog files of a directory with their comments and lets the user pick one or type
 * another directory. Run passes the keyboard between the path line and the list; an edited path,
 * or Enter on it, is normalised and scanned again. ScanCatalogFiles fills a sorted list counted
 * from 1, and ChooserPage draws a page of it whenever the scrolling list asks. The caller's
 * location is written at the very end, when a file was chosen with Enter.
 */
#include "dialogs/file_chooser.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "catalog/catalog_format.h"
#include "platform/paths.h"
#include "screen/cell.h"
#include "screen/library_items.h"
#include "screen/screen_library.h"
#include "text/cp437.h"
#include "text/text_ops.h"
#include "widgets/help_viewer.h"
#include "widgets/leave_directions.h"
#include "widgets/message_box.h"
#include "widgets/prompt_line.h"
#include "widgets/scrolling_list.h"

namespace qlz {

namespace {

constexpr int kFirstListRow = 17;
constexpr int kListRows = 5;
constexpr int kTopBorderRow = 16;
constexpr int kBottomBorderRow = 22;

// Ten characters, covering columns 4 to 13, that wipe a MORE marker. A marker of 8 characters has
// its closing piece in column 13, so a longer one would not be wiped whole.
constexpr std::string_view kPlainBorder = "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4";

// A MORE marker in the list's border from column 4, joined to the border on either side.
void WriteBorderMarker(TextScreen& screen, int row, std::string_view marker) {
  screen.WriteChars(row, 4, "\xB4");
  screen.WriteChars(row, 5, marker);
  screen.WriteChars(row, 5 + static_cast<int>(marker.size()), "\xC3");
}

constexpr LeaveDirections kPathLeave{0, 0, 2, 0};
constexpr KeyList kPathEndKeys =
    MakeKeyList(keys::Esc, keys::Enter, keys::F1, keys::Up, keys::Down, keys::Tab, keys::ShiftTab);
// Up is not among these keys; Scan sets UpOnFirstEnds in the window's rules for it.
constexpr KeyList kListEndKeys =
    MakeKeyList(keys::Tab, keys::ShiftTab, keys::Enter, keys::F1, keys::Esc);

// The directory's file names as the host gives them; the list owns at most 100 accepted.
// The name before ".QLX" may have 8 characters however many bytes they take.
bool IsCandidateName(std::string_view file_name) {
  // The extension must be tested first: size() - 4 is unsigned and would wrap for a name of fewer
  // than four bytes.
  return HasCatalogExtension(file_name) &&
         HostTextLength(file_name.substr(0, file_name.size() - 4)) <= kNameCapacity;
}

// The chooser's list rows: five fixed rows, name, extension and comment on each.
class ChooserPage final : public ListPage<int> {
 public:
  ChooserPage(Ui& ui, const ChooserList& list) : ui_(ui), list_(list) {}

  void BeginPage(int above) override;
  bool DrawRow(int item) override;
  bool Full() const override { return row_ == kListRows; }
  void EndPage(bool more_below) override;
  void ShowBar(const ListWindow<int>& window) override {
    PaintBar(window, ui_.colors.ChooserColors[4], true);
  }
  void HideBar(const ListWindow<int>& window) override {
    PaintBar(window, ui_.colors.ChooserColors[3], false);
  }

 private:
  void PaintBar(const ListWindow<int>& window, std::uint8_t attr, bool cursor);

  Ui& ui_;
  const ChooserList& list_;
  // Rows drawn on the page so far. BeginPage sets it to 0, DrawRow counts it up, and Full compares
  // it with the five rows there are.
  int row_ = 0;
};

void ChooserPage::BeginPage(int above) {
  TextScreen& screen = ui_.screen;
  if (above != 0) {
    WriteBorderMarker(screen, kTopBorderRow, kMoreAbove);
  } else {
    screen.WriteChars(kTopBorderRow, 4, kPlainBorder);
  }
  // The two fills clear columns 4 to 17 and 19 to 76 and leave column 18 between them as it is.
  screen.FillRect(kFirstListRow, 4, kListRows, 14, KeepAttr, ' ');
  screen.FillRect(kFirstListRow, 19, kListRows, 58, KeepAttr, ' ');
  // The lower border is made plain on every page, since EndPage writes its marker when more
  // follows but does not remove an old one.
  screen.WriteChars(kBottomBorderRow, 4, kPlainBorder);
  row_ = 0;
}

// item is an index from 1. A name of 8 characters fills columns 5 to 12, so the extension at 13
// never overwrites it. The comment is written without conversion, unlike the name and extension.
bool ChooserPage::DrawRow(int item) {
  const ChooserEntry& e = list_.Entries[item];
  const int row = kFirstListRow + row_;
  ui_.screen.WriteChars(row, 5, Utf8ToCp437(e.Name.View()));
  ui_.screen.WriteChars(row, 13, Utf8ToCp437(e.Ext.View()));
  ui_.screen.WriteChars(row, 20, e.Comment.View());
  ++row_;
  return true;
}

void ChooserPage::EndPage(bool more_below) {
  if (more_below) WriteBorderMarker(ui_.screen, kBottomBorderRow, kMoreBelow);
}

void ChooserPage::PaintBar(const ListWindow<int>& window, std::uint8_t attr, bool cursor) {
  // BarRow counts from 0 within the page, so 2 is screen row 19. The two spans painted are the
  // ones BeginPage clears.
  const int bar_row = kFirstListRow + window.BarRow;
  ui_.screen.PaintRect(bar_row, 4, 1, 14, attr);
  ui_.screen.PaintRect(bar_row, 19, 1, 58, attr);
  if (cursor) ui_.screen.SetCursor(bar_row, 5);
}

// State of one run of the chooser.
class Chooser {
 public:
  Chooser(FileSystem& files, Ui& ui, std::string_view caption)
      : files_(files), ui_(ui), screen_(ui.screen), caption_(caption, 5) {}

  bool Run(CatalogPath& location);

 private:
  void Scan();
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
  // cursor_ and page_ are initialised from *list_, and members are initialised in the order of
  // declaration, so list_ must stay above them.
  IndexCursor cursor_{list_->Count};
  ChooserPage page_{ui_, *list_};
  ListWindow<int> window_;
};

void Chooser::ShowPath() {
  // Padded to the full width shown, so that a shorter path leaves no remains of a longer one.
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
  // Built after the scan, as the first entry depends on what was found. A new scan thus puts the
  // bar back at the top.
  window_ = ListWindow<int>{.Rules = {.Rows = kListRows,
                                      .Paging = PageRule::WholePages,
                                      .EndKeys = kListEndKeys,
                                      .UpOnFirstEnds = true},
                            .Top = cursor_.First(),
                            .Current = cursor_.First()};
  MessageBox(ui_, "", "", MessageKind::Close, 0);
  DrawWindow(window_, cursor_, page_);
  // ScanCatalogFiles sets the count to 0 before it reads the directory, so after a failure the
  // list was drawn empty and this text has the rows to itself.
  if (status != io::Ok) {
    screen_.WriteChars(17, 21, "The file directory you specified does");
    screen_.WriteChars(18, 24, "not exist.");
    screen_.WriteChars(20, 21, "Please correct the drive/path entry.");
  } else if (count == 0) {
    screen_.WriteChars(18, 21, "There are no QLZ INDEXER files");
    screen_.WriteChars(19, 21, "in this directory.");
  }
}

// Only the cursor keys move the bar: the keypad digits with NumLock are ignored here.
KeyCode Chooser::RunList() {
  // Must not be called with an empty list, since window_.Current then names no entry; Run sends
  // the focus to the path line in that case.
  const KeyCode key = RunScrollingList(screen_, window_, cursor_, page_);
  if (key == keys::Tab || key == keys::ShiftTab || key == keys::Enter) {
    const ChooserEntry& e = list_->Entries[window_.Current];
    name_ = e.Name.View();
    ext_ = e.Ext.View();
    comment_ = e.Comment.View();
  }
  return key;
}

void Chooser::PathLine(KeyCode& key) {
  ShowPromptLine(ui_, 24, 23,
                 "Type a drive and path specifier, and press \x02"
                 "Enter\x02.");
  // The line is edited as the screen shows it and goes back to host bytes afterwards.
  ShortString shown(Utf8ToCp437(path_.View()), kChooserPathCapacity);
  const FieldResult r = EditLine(ui_, shown,
                                 {.Row = 14,
                                  .Col = 11,
                                  .MaxLen = kChooserPathShown,
                                  .Allowed = PathChars(),
                                  .Leave = kPathLeave,
                                  .EndKeys = kPathEndKeys,
                                  .DoneAttr = ui_.colors.ChooserColors[1],
                                  .EditAttr = ui_.colors.ChooserColors[2]});
  key = r.Key;
  const bool changed = r.Changed;
  // Converted back just when edited: CP437 cannot hold all characters of a host path, and a round
  // trip could alter a path nobody touched.
  if (changed) path_ = Cp437ToUtf8(shown.View());
  // Enter scans again even if the path is unchanged, which picks up files added since the last
  // scan.
  if (changed || key == keys::Enter) {
    NormalizeChooserPath(files_, path_);
    ShowPath();
    Scan();
  }
}

bool Chooser::Run(CatalogPath& location) {
  ui_.library.ShowScreen(12, 3, pictures::kFileChooser);
  screen_.WriteChars(12, 6, "\xB4 " + caption_.Str() + " an existing file \xC3");
  name_ = location.Name.View();
  ext_ = location.Ext.View();
  comment_ = location.Comment.View();
  path_ = location.Dir.View();
  // An empty directory becomes ".", which is then expanded against the current directory.
  if (path_.Empty()) path_ = ".";
  NormalizeChooserPath(files_, path_);
  ShowPath();
  Scan();

  bool done = false;
  bool chosen = false;
  // 1 is the path line and 2 the list, which has the focus first.
  int focus = 2;
  KeyCode key = 0;
  while (!done) {
    key = 0;
    if (focus == 1) {
      PathLine(key);
    } else if (list_->Count == 0) {
      // An empty list cannot take the focus. key is still 0, so the switch does nothing and the
      // next pass edits the path.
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
        // Enter on the path line goes on to the list just scanned, while Enter on the list chooses
        // the file and ends the loop.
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
  // key still holds what ended the loop. Enter can do so from the list alone, where RunList has
  // just copied the entry; after Esc location stays untouched.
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
  // File names are appended directly, so dir must end in '/' for the files to be found;
  // NormalizeChooserPath adds it where there is room.
  const std::string base(dir);
  for (const std::string& file_name : names) {
    // The limit counts accepted files in the order listed, before sorting. In a fuller directory
    // the entries are the first ones found, not the first by name.
    if (list.Count >= kMaxChooserEntries) break;
    if (!IsCandidateName(file_name)) continue;
    ShortString comment(kHeaderLineLength);
    // A file with the right extension whose header lines cannot be read is left out without a
    // message.
    if (!ReadCatalogHeaderLines(files, base + file_name, comment)) continue;
    // The count goes up before it is used as the index, so entries start at 1 and element 0 stays
    // unused.
    ChooserEntry& e = list.Entries[++list.Count];
    // For "BOOKS.QLX" of 9 bytes, cut is 5, which gives the name "BOOKS" and the extension ".QLX".
    const std::size_t cut = file_name.size() - 4;
    e.Name = std::string_view(file_name).substr(0, cut);
    e.Ext = std::string_view(file_name).substr(cut);
    e.Comment = comment.View();
  }
  // Insertion sort by name, byte for byte: equal names keep the order found.
  for (int i = 2; i <= list.Count; ++i) {
    // A copy, as the shifting overwrites its place. With A, C, B and i at 3, B is held, C moves to
    // 3 and B goes into 2.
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
  // The slash is added if both limits leave room for it, one counted in characters and the other
  // in bytes.
  if (!text.empty() && text.back() != '/' && HostTextLength(text) < kChooserPathCapacity &&
      text.size() < capacity) {
    text += '/';
  }
  if (HostTextLength(text) > kChooserPathShown) {
    // Back to the separator before the last one: '/' is never part of another character.
    do {
      // Removes at least one character, so a final slash goes first and then the name before it:
      // "/data/books/" becomes "/data/". A path too long to show thus gives way to its parent
      // directory.
      text.pop_back();
    } while (!text.empty() && text.back() != '/');
  }
  path = text;
}

// The Chooser lives for this one call, so neither the list nor the position of the bar is kept for
// the next.
bool ChooseCatalogFile(FileSystem& files, Ui& ui, CatalogPath& location, std::string_view caption) {
  Chooser chooser(files, ui, caption);
  return chooser.Run(location);
}

}  // namespace qlz

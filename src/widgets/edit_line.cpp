#include "widgets/edit_line.h"

#include <algorithm>
#include <string>

#include "text/text_ops.h"

namespace qlz {

namespace detail {

CharSet MakePrintableChars() {
  CharSet set;
  for (std::size_t c = 32; c <= 254; ++c) set.set(c);
  return set;
}

CharSet MakeFileNameChars() {
  CharSet set;
  for (std::size_t c = 33; c <= 254; ++c) set.set(c);
  for (const char c : std::string_view("\"*+,/;<=>?[]^|\x7F"))
    set.reset(static_cast<std::uint8_t>(c));
  return set;
}

CharSet MakeWordSeparators() {
  CharSet set;
  for (const char c : std::string_view(" !),.:;?]")) set.set(static_cast<std::uint8_t>(c));
  return set;
}

}  // namespace detail

CharSet PathChars() {
  CharSet set = FileNameChars;
  set.set('/');
  return set;
}

namespace {

constexpr CursorShape kInsertCursor = kBlockCursor;

bool IsSeparator(std::uint8_t c) {
  return WordSeparators.test(c);
}

// The field being edited: the working copy (0-based here; positions in the comments are
// the 1-based character numbers) and the cursor p, the number of characters before it.
struct Field {
  Ui& ui;
  int row;
  int col;
  int max_len;
  std::string text;
  // Stays within 0..Length(); at Length() the cursor stands just after the text.
  int p = 0;

  int Length() const { return static_cast<int>(text.size()); }
  std::uint8_t CharAt(int i) const {
    return static_cast<std::uint8_t>(text[static_cast<std::size_t>(i - 1)]);
  }
  // Character i counts as a separator; the position just after the text counts as one, so
  // Ctrl-Left from the end of the text goes to the start of the last word.
  bool SeparatorAt(int i) const { return i > Length() || IsSeparator(CharAt(i)); }

  // Writes all max_len cells, so the filler covers what a longer text left behind. The text must
  // not exceed max_len, or the filler count would go negative.
  void Show() const {
    std::string shown = text;
    shown.append(static_cast<std::size_t>(max_len - Length()), static_cast<char>(FillerChar));
    ui.screen.WriteChars(row, col, shown);
  }
  void PlaceCursor() const { ui.screen.SetCursor(row, col + p); }

  // Skips the rest of the current word, then the separators after it: in "ab cd" p goes from 0 to
  // 3, just before the c. Both loops stop at the last character, so in the last word the cursor
  // lands before that character.
  void WordRight() {
    int q = p + 1;
    while (!SeparatorAt(q) && q < Length()) ++q;
    while (SeparatorAt(q) && q < Length()) ++q;
    if (q > 0) --q;
    p = q;
  }

  // Leaves the current word, crosses the separators before it and runs to the start of the word
  // found there. In "ab cd" p = 5 gives 3, and p = 3 gives 0.
  void WordLeft() {
    int q = p + 1;
    while (q > 1 && !SeparatorAt(q)) --q;
    while (q > 1 && SeparatorAt(q)) --q;
    if (q > 1) {
      while (q > 0 && !SeparatorAt(q)) --q;
      // The loop ran one position past the word's first character, possibly to 0.
      ++q;
    }
    if (q > 0) --q;
    p = q;
  }
};

}  // namespace

// Must read the shape before an edit has changed it.
void InitLineEditor(Ui& ui) {
  ui.editor.NormalCursorShape =
      ui.screen.adapter_kind() == AdapterKind::Mono ? kMonoCursor : ui.screen.GetCursorShape();
}

void RestoreNormalCursorShape(Ui& ui) {
  ui.screen.SetCursorShape(ui.editor.NormalCursorShape);
}

FieldResult EditLine(Ui& ui, ShortString& text, const EditLineOptions& options) {
  const int row = options.Row;
  const int col = options.Col;
  const int max_len = std::clamp(options.MaxLen, 1, kMaxFieldLength);
  const CharSet& allowed = options.Allowed;
  const LeaveDirections& leave = options.Leave;
  KeyCode key = 0;
  bool changed = false;
  Field f{ui, row, col, max_len,
          std::string(text.View().substr(0, static_cast<std::size_t>(max_len)))};
  EditorState& state = ui.editor;

  ui.screen.PaintRect(row, col, 1, max_len, options.EditAttr);
  f.Show();
  f.p = f.Length();
  f.PlaceCursor();
  ui.screen.SetCursorShape(state.InsertMode ? kInsertCursor : state.NormalCursorShape);

  bool done = false;
  while (!done) {
    key = ui.screen.ReadKey();
    const std::uint8_t ch = KeyChar(key);
    if (ch < 32) {
      switch (key) {
        case keys::Left:
          if (f.p > 0) {
            --f.p;
          } else {
            done = leave.Left != 0;
          }
          break;
        case keys::Right:
          if (f.p < f.Length()) {
            ++f.p;
          } else {
            done = leave.Right != 0;
          }
          break;
        case keys::Up:
          done = leave.Up != 0;
          break;
        case keys::Down:
          done = leave.Down != 0;
          break;
        case keys::Home:
          f.p = 0;
          break;
        case keys::End:
          f.p = f.Length();
          break;
        case keys::Backspace:
          if (f.p > 0) {
            f.text.erase(static_cast<std::size_t>(f.p - 1), 1);
            f.Show();
            --f.p;
          } else {
            ui.screen.Beep();
          }
          break;
        case keys::Del:
          if (f.p < f.Length()) {
            f.text.erase(static_cast<std::size_t>(f.p), 1);
            f.Show();
          }
          break;
        case keys::Ins:
          state.InsertMode = !state.InsertMode;
          ui.screen.SetCursorShape(state.InsertMode ? kInsertCursor : state.NormalCursorShape);
          break;
        case keys::CtrlHome:
          f.text.erase(0, static_cast<std::size_t>(f.p));
          f.Show();
          f.p = 0;
          break;
        case keys::CtrlEnd:
          f.text.resize(static_cast<std::size_t>(f.p));
          ui.screen.FillRect(row, col + f.p, 1, max_len - f.p, KeepAttr, FillerChar);
          break;
        case keys::CtrlRight:
          f.WordRight();
          break;
        case keys::CtrlLeft:
          f.WordLeft();
          break;
        default:
          done = FindKey(key, options.EndKeys) != 0;
          break;
      }
      f.PlaceCursor();
      continue;
    }

    if (!allowed.test(ch)) {
      ui.screen.Beep();
      continue;
    }
    if (f.p >= max_len) {
      ui.screen.Beep();
      continue;
    }
    const char c = static_cast<char>(options.UpperCase ? UpCase(ch) : ch);
    ++f.p;
    if (f.p > f.Length()) {
      f.text.push_back(c);
    } else if (state.InsertMode) {
      f.text.insert(static_cast<std::size_t>(f.p - 1), 1, c);
      if (f.Length() > max_len) f.text.pop_back();
    } else {
      f.text[static_cast<std::size_t>(f.p - 1)] = c;
    }
    ui.screen.WriteChars(row, col, f.text);
    f.PlaceCursor();
    if (state.AutoAdvance && f.p == max_len) {
      key = FieldFullKey;
      done = true;
    }
  }

  if (f.text != text.View()) {
    changed = true;
    while (!f.text.empty() && f.text.back() == ' ') f.text.pop_back();
    text = f.text;
  }
  std::string shown(text.View().substr(0, static_cast<std::size_t>(max_len)));
  shown.resize(static_cast<std::size_t>(max_len), ' ');
  ui.screen.WriteText(row, col, options.DoneAttr, shown);
  ui.screen.SetCursorShape(state.NormalCursorShape);
  return {key, changed};
}

// For "one two three" and max_tail 5 the search runs from 13 down to 8, finds the blank there and
// moves "three". A separator at the very end moves nothing.
void WrapTail(ShortString& line, ShortString& next_line, int max_tail) {
  const int length = line.Length();
  int i = length;
  const int lower = max_tail < length ? length - max_tail : 1;
  while (i >= lower && i >= 1 && !IsSeparator(line[i])) --i;
  // i may end one below lower (no separator found): the tail is then max_tail + 1 long.
  if (i < 0) i = 0;
  // Joined in a separate string because both texts are overwritten below.
  std::string joined(line.View().substr(static_cast<std::size_t>(i)));
  joined += next_line.View();
  next_line = std::string_view(joined).substr(0, std::min<std::size_t>(joined.size(), 255));
  line.SetLength(i);
}

}  // namespace qlz

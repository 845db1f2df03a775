/*
 * Draws and edits the form for one catalog entry, with its category menu and the final check. A
 * run works directly on the caller's record and keeps a copy from the start to go back to. Each
 * turn of its loop marks the current field, edits it, tidies up after it and then acts on the key
 * that ended the edit. That key is the link between the steps: an editor may replace it to make
 * the form move on, stay or leave. The form closes when the entry is unchanged, confirmed or
 * abandoned.
 */
#include "editor/entry_form.h"

#include <algorithm>
#include <span>
#include <string>

#include "entries/categories.h"
#include "entries/keyword_dictionary.h"
#include "screen/library_items.h"
#include "screen/screen_library.h"
#include "text/text_ops.h"
#include "widgets/choice_field.h"
#include "widgets/edit_line.h"
#include "widgets/help_viewer.h"
#include "widgets/message_box.h"
#include "widgets/option_bar.h"
#include "widgets/pick_list.h"
#include "widgets/prompt_line.h"

namespace qlz {
namespace {

// Indexed by the flag itself: 0 shows a blank, 1 the character with code 4.
constexpr std::string_view kToggleTexts[] = {" ", "\x04"};
constexpr int kToggleItemSize = 2;
// The toggle's label area: ten cells from two columns left of the toggle.
constexpr int kToggleLabelOffset = 2;
// For a toggle in column 20 the label area is columns 18 to 27, which takes in the toggle's own
// cell.
constexpr int kToggleLabelWidth = 10;
// Description lines wrap their last words into an empty next line, looking back no
// further than this from the end of the line.
constexpr int kWrapTail = 45;

constexpr std::string_view kBarHotLetters = "HSC";
constexpr LeaveDirections kBarLeave{17, 0, 1, 0};
// The order matters: EditOptionBar turns option 1, 2 or 3 into the first, second or third key
// here, so these must stay in step with the options on the bar.
constexpr KeyList kBarEndKeys =
    MakeKeyList(keys::F1, keys::F4, keys::Esc, keys::Enter, keys::Tab, keys::ShiftTab);
// "No key": the same field is edited again.
constexpr KeyCode kNoKey = 0;

// The category menu: the group window and the subcategory windows beside it.
constexpr int kGroupTop = 9;
constexpr int kGroupLeft = 17;
constexpr int kMenuWidth = 27;
// The menu width less the two frame columns. The group window fills columns 17 to 43, so the
// subcategory window at 44 stands right against it.
constexpr int kMenuRowWidth = 25;
constexpr int kSubLeft = 44;
constexpr KeyList kGroupEndKeys = MakeKeyList(keys::Esc, keys::Enter, keys::Right);
constexpr KeyList kSubEndKeys =
    MakeKeyList(keys::Esc, keys::Enter, keys::Left, keys::PgUp, keys::PgDn);

// The Mono, CGA, EGA or VGA flag of entry, for a form toggle's field number 0..3.
template <typename Entry>
auto& FlagOf(Entry& entry, int flag) {
  // Being a template, this gives a read-only flag for the const entry that DrawEntryForm has and a
  // writable one for the editor.
  switch (flag) {
    case 0:
      return entry.Mono;
    case 1:
      return entry.CGA;
    case 2:
      return entry.EGA;
    default:
      return entry.VGA;
  }
}

// (Colors[6] AND 0xF0) + (Colors[9] AND 0x0F): the brackets of the field being edited.
std::uint8_t MarkerAttr(const Ui& ui) {
  // With 0x70 in Colors[6] and 0x1E in Colors[9] this gives 0x7E: the background of the edited
  // field under the usual bracket colour.
  return static_cast<std::uint8_t>((ui.colors.Colors[6] & 0xF0) + (ui.colors.Colors[9] & 0x0F));
}

// Recolours the cells just outside the field without touching their characters. A field at column
// 20 with width 32 has its brackets in columns 19 and 52.
void PaintBrackets(Ui& ui, const FormField& f, std::uint8_t attr) {
  ui.screen.PaintRect(f.Row, f.Column - 1, 1, 1, attr);
  ui.screen.PaintRect(f.Row, f.Column + f.Width, 1, 1, attr);
}

// The label goes first because its area covers the toggle's cell; painted second, it would wipe
// out the colour of a flag that is on.
void PaintToggle(Ui& ui, const FormField& f, std::uint8_t flag) {
  ui.screen.PaintRect(f.Row, f.Column - kToggleLabelOffset, 1, kToggleLabelWidth,
                      ui.colors.Colors[8]);
  if (flag != 0) ui.screen.PaintRect(f.Row, f.Column, 1, f.Width, ui.colors.Colors[10]);
}

// Gives the hot letter of a menu item. An empty name still yields one character, so that letter
// number n goes on belonging to item n.
std::string Upper(std::string_view name) {
  return name.empty()
             ? std::string(" ")
             : std::string(1, static_cast<char>(UpCase(static_cast<std::uint8_t>(name[0]))));
}

// One run of the form.
struct FormRun {
  Ui& ui;
  // The item the option bar reopens on, the caller's for the whole run.
  int& bar_choice;
  // Edits land in the caller's record at once, not when the form closes, which is why leaving has
  // to copy the old values back.
  EntryRecord& entry;
  bool& changed;
  // EditEntryForm fills the members by position, so this must stay the fifth, and it must be
  // copied before the first edit.
  EntryRecord StartCopy;
  int Pos = kTitlePos;
  KeyCode Key = kNoKey;
  bool Done = false;

  const FormField& Field() const { return FormFieldAt(Pos); }
  const ColorScheme& colors() const { return ui.colors; }

  void ShowHintAndBrackets() {
    FormHelpLine(ui, Pos);
    const FormField& f = Field();
    if (f.Kind == FieldKind::Toggle) {
      ui.screen.PaintRect(f.Row, f.Column - kToggleLabelOffset, 1, kToggleLabelWidth,
                          colors().Colors[6]);
    } else if (f.Kind == FieldKind::Text || f.Kind == FieldKind::Category) {
      PaintBrackets(ui, f, MarkerAttr(ui));
    }
  }

  void EditText(const FormField& f) {
    const FieldResult r = EditLine(ui, entry.Field(f.FieldNumber),
                                   {.Row = f.Row,
                                    .Col = f.Column,
                                    .MaxLen = f.Width,
                                    .Leave = LeaveOf(f),
                                    .EndKeys = FormEndKeys,
                                    .DoneAttr = colors().Colors[5],
                                    .EditAttr = colors().Colors[6]});
    Key = r.Key;
    // Only ever set here, so that passing through a field without a change does not forget an
    // earlier one.
    if (r.Changed) changed = true;
  }

  void EditDescription(const FormField& f) {
    const int n = f.FieldNumber;
    // The editor may end a full line by itself only when the next description line exists and is
    // empty; otherwise the wrapped words would meet text already there. The test on n comes first,
    // so the field after the last description line is not looked at.
    ui.editor.AutoAdvance = n < Description4Field && entry.Field(n + 1).Empty();
    EditText(f);
    // The editor settings are shared through ui, so the switch must go off before another field is
    // edited.
    ui.editor.AutoAdvance = false;
    if (Key != FieldFullKey) return;
    ShortString& line = entry.Field(n);
    ShortString& next = entry.Field(n + 1);
    const ShortString before = line;
    // A blank typed into the last cell ends the line between two words, as any other
    // separator there does; the editor has already dropped it with the trailing blanks,
    // and carrying the last word over now would join it to the next word typed.
    if (line.Length() == f.Width) WrapTail(line, next, kWrapTail);
    // Overtyping the last character with itself also ends the line; the words that moved
    // still change the entry.
    if (!(line == before)) changed = true;
    // Wrapping can alter both lines, so both are drawn again. This relies on the description lines
    // standing on consecutive rows in the same column.
    ui.screen.WriteChars(f.Row, f.Column, PadRight(line, f.Width));
    ui.screen.WriteChars(f.Row + 1, f.Column, PadRight(next, f.Width));
    // Passed on as Enter, so that ActOnKey moves to the next position and typing goes on there.
    Key = keys::Enter;
  }

  void EditToggle(const FormField& f) {
    const FieldResult r = ChoiceField(ui, FlagOf(entry, f.FieldNumber),
                                      {.Row = f.Row,
                                       .Col = f.Column,
                                       .Width = f.Width,
                                       .Min = 0,
                                       .Max = 1,
                                       .Choices = kToggleTexts,
                                       .ItemSize = kToggleItemSize,
                                       .Leave = LeaveOf(f),
                                       .EndKeys = FormEndKeys,
                                       .NormalAttr = colors().Colors[8],
                                       .EditAttr = colors().Colors[6]});
    Key = r.Key;
    if (r.Changed) changed = true;
  }

  void EditCategory(const FormField& f) {
    ui.screen.PaintRect(f.Row, f.Column, 1, f.Width, colors().Colors[6]);
    ui.screen.SetCursor(f.Row, f.Column);
    if (entry.Category == 0) ui.screen.WriteChars(f.Row, f.Column, form_text::kCategoryPrompt);
    Key = ui.screen.ReadKey();
    // An empty category has just been covered by the prompt, so its cells are blanked. A chosen
    // one still shows its label and needs only its colour back.
    if (entry.Category == 0) {
      ui.screen.FillRect(f.Row, f.Column, 1, f.Width, colors().Colors[5], ' ');
    } else {
      ui.screen.PaintRect(f.Row, f.Column, 1, f.Width, colors().Colors[5]);
    }
    // FinishField does this too, but the menu saves and later restores the screen, and the field
    // should not look active behind its windows.
    PaintBrackets(ui, f, colors().Colors[9]);
    if (Key == keys::F2 || KeyChar(Key) == ' ') {
      CategoryMenu(ui, entry.Category, changed);
      ui.screen.WriteChars(f.Row, f.Column, PadRight(CategoryLabel(entry.Category), f.Width));
      // With no key to act on, the form stays on this field and shows the new label.
      Key = kNoKey;
      return;
    }
    // Nothing can be typed here: the value comes only from the menu.
    if (FindKey(Key, FormEndKeys) == 0 && Key != keys::Up && Key != keys::Down) Key = kNoKey;
  }

  void EditOptionBar() {
    Key = OptionBar(ui, bar_choice,
                    {.Layout = bars::kEntryForm,
                     .HotLetters = kBarHotLetters,
                     .Leave = kBarLeave,
                     .EndKeys = kBarEndKeys,
                     .NormalAttr = colors().Colors[0],
                     .HighlightAttr = colors().Colors[1]});
    // Enter on an option acts as that option's own key: on the second option it becomes F4, and
    // ActOnKey needs no case for the bar.
    if (Key == keys::Enter) Key = kBarEndKeys.keys[bar_choice - 1];
  }

  void EditField() {
    const FormField& f = Field();
    if (f.Kind == FieldKind::Category) {
      EditCategory(f);
    } else if (f.Kind == FieldKind::Toggle) {
      EditToggle(f);
    } else if (f.Kind == FieldKind::OptionBar) {
      // Description lines are told from other text by position, not by kind, so this test must
      // come before the plain text case.
      EditOptionBar();
    } else if (Pos >= kFirstDescriptionPos && Pos <= kLastDescriptionPos) {
      EditDescription(f);
    } else {
      EditText(f);
    }
  }

  // Runs between the edit and ActOnKey, and may still replace the key that ActOnKey will see.
  void FinishField() {
    const FormField& f = Field();
    if (f.Kind == FieldKind::Text || f.Kind == FieldKind::Category) {
      PaintBrackets(ui, f, colors().Colors[9]);
    }
    // Ctrl+Enter puts in the field's default text, if it has one, and then counts as Enter. A text
    // already equal to the default does not mark the entry as changed.
    if (Key == keys::CtrlEnter && f.Kind == FieldKind::Text) {
      ShortString& text = entry.Field(f.FieldNumber);
      const std::string_view fill = FieldDefault(f.FieldNumber);
      if (!fill.empty() && !(text == fill)) {
        text = fill;
        changed = true;
      }
      ui.screen.WriteChars(f.Row, f.Column, PadRight(text, f.Width));
      Key = keys::Enter;
    }
    // Enter on the empty title of an untouched form leaves it: the add command ends so.
    if (Pos == kTitlePos && entry.Field(TitleField).Empty() && !changed && Key == keys::Enter) {
      Key = keys::Esc;
    }
    if (f.Kind == FieldKind::Toggle) PaintToggle(ui, f, FlagOf(entry, f.FieldNumber));
  }

  // Undoes the whole run. Clearing changed tells the caller there is nothing to keep, and the
  // redraw brings the screen back in line with the restored record.
  void Leave() {
    Done = true;
    changed = false;
    entry = StartCopy;
    DrawEntryForm(ui, StartCopy);
  }

  void ActOnKey() {
    const FormField& f = Field();
    // Positions count from 1, so 0 can mean staying where the form is.
    int next = 0;
    switch (Key) {
      case keys::Up:
        next = f.Up;
        break;
      case keys::Down:
        next = f.Down;
        break;
      case keys::Left:
        next = f.Left;
        break;
      case keys::Right:
        next = f.Right;
        break;
      case keys::Enter:
      case keys::Tab:
        // Enter and Tab wrap from the last position to the first; Shift+Tab below wraps the other
        // way.
        next = Pos == kFormFieldCount ? 1 : Pos + 1;
        break;
      case keys::ShiftTab:
        next = Pos == 1 ? kFormFieldCount : Pos - 1;
        break;
      case keys::F1:
        HelpViewer(ui, help::kEntryForm);
        break;
      case keys::F4:
        // An unchanged entry closes the form without a check. Otherwise ValidateEntry may move Pos
        // to the field at fault, and since next is still 0 that move is kept.
        Done = !changed || ValidateEntry(ui, entry, Pos);
        break;
      case keys::Esc:
        // The question comes only when there is something to lose; an unchanged form is left at
        // once.
        if (!changed ||
            AskYesNo(ui, form_text::kAbandon1, form_text::kAbandon2, colors().Colors[11])) {
          Leave();
        }
        break;
      default:
        break;
    }
    if (next != 0) Pos = next;
  }
};

}  // namespace

void DrawEntryForm(Ui& ui, const EntryRecord& entry) {
  const ColorScheme& colors = ui.colors;
  // Only the values are drawn, not their labels. The loop passes over the category, which is
  // written after it from its label.
  for (int pos = 1; pos < kOptionBarPos; ++pos) {
    const FormField& f = FormFieldAt(pos);
    if (f.Kind == FieldKind::Text) {
      // Every text may hold 60 characters, but DOS, Memory and Hardware show 32: a longer
      // text is shown cut, as editing it would, not over the video adapter fields.
      const std::string_view text = entry.Field(f.FieldNumber).View();
      ui.screen.WriteText(f.Row, f.Column, colors.Colors[5],
                          PadRight(text.substr(0, f.Width), f.Width));
    } else if (f.Kind == FieldKind::Toggle) {
      // Brings any nonzero flag to 1, since the value picks one of two texts: a stored 5 would
      // otherwise read past the end of kToggleTexts.
      const std::uint8_t flag = FlagOf(entry, f.FieldNumber) != 0 ? 1 : 0;
      ui.screen.PaintRect(f.Row, f.Column, 1, f.Width,
                          flag != 0 ? colors.Colors[10] : colors.Colors[8]);
      ui.screen.WriteChars(f.Row, f.Column, kToggleTexts[flag]);
    }
  }
  const FormField& c = FormFieldAt(kCategoryPos);
  ui.screen.WriteChars(c.Row, c.Column, PadRight(CategoryLabel(entry.Category), c.Width));
}

// The first match wins, and a position that matches no test gets the general hint on moving about.
std::string_view FormHelpText(int pos) {
  if (pos == kCategoryPos) return form_text::kCategoryHint;
  if (pos >= 7 && pos <= 9) return form_text::kVideoHint;
  if (pos >= 10 && pos <= 13) return form_text::kToggleHint;
  if (pos == kOptionBarPos) return form_text::kBarHint;
  return form_text::kMoveHint;
}

void FormHelpLine(Ui& ui, int pos) {
  ShowPromptLine(ui, 25, 22, FormHelpText(pos));
}

void EditEntryForm(Ui& ui, int& bar_choice, EntryRecord& entry, bool& changed) {
  FormRun run{ui, bar_choice, entry, changed, entry};
  ui.library.ShowScreen(23, 1, pictures::kFormCommands);
  ShowPromptLine(ui, 25, 2, form_text::kF1Prompt);
  while (!run.Done) {
    run.ShowHintAndBrackets();
    run.EditField();
    run.FinishField();
    run.ActOnKey();
  }
}

// Steps between a list of groups and a window of subcategories. It works on its own group and row
// numbers and writes to category only after Enter on a subcategory.
void CategoryMenu(Ui& ui, std::uint16_t& category, bool& changed) {
  const std::uint8_t* menu = ui.colors.MenuColors;
  const std::uint16_t before = category;
  // The remembered row for each group, so that coming back to a group finds the bar where it was.
  // Slot 0 is unused. With more than four groups, the added slots would start at 0, which is not a
  // row, unless the initializer grows too.
  int sub[kCategoryGroupCount + 1] = {1, 1, 1, 1, 1};
  int group = CategoryGroupOf(before);
  bool show_groups = false;
  // Only listed categories reach the form; anything else opens on the group list.
  if (group < 1 || group > kCategoryGroupCount) {
    group = 1;
    show_groups = true;
  } else {
    const int s = SubcategoryOf(before);
    // A row outside the group's list falls back to the first: 7 in a group of 5 becomes 1.
    sub[group] = s >= 1 && s <= CategoryTable[group - 1].Count ? s : 1;
  }
  bool menu_done = false;

  // Taken before anything is drawn. It serves both to erase each subcategory window and to put the
  // whole screen back at the end.
  const CellBlock full = ui.screen.SaveRect(1, 1, 25, 80);
  ui.screen.DrawFrame(kGroupTop, kGroupLeft, kCategoryGroupCount + 2, kMenuWidth, menu[0], menu[1],
                      SingleFrame);
  std::string group_letters;
  for (int g = 1; g <= kCategoryGroupCount; ++g) {
    ui.screen.WriteChars(kGroupTop + g, 20, CategoryTable[g - 1].Name);
    group_letters += Upper(CategoryTable[g - 1].Name);
  }
  KeyCode key = kNoKey;
  // The group list and each subcategory list: rows of the menu's width in its colours.
  const auto menu_list = [menu](int row, int col, std::string_view letters,
                                const KeyList& end_keys) {
    return PickListOptions{.Row = row,
                           .Col = col,
                           .CursorCol = 2,
                           .Width = kMenuRowWidth,
                           .HotLetters = letters,
                           .EndKeys = end_keys,
                           .NormalAttr = menu[0],
                           .HighlightAttr = menu[3]};
  };

  while (!menu_done) {
    if (show_groups) {
      key = PickList(ui, group,
                     menu_list(kGroupTop + 1, kGroupLeft + 1, group_letters, kGroupEndKeys));
    }
    ui.screen.PaintRect(kGroupTop + group, kGroupLeft + 1, 1, kMenuRowWidth, menu[2]);
    // When the menu opens on a known category the group list is skipped and key is still kNoKey,
    // so control goes straight to the subcategories, as it does after Enter or Right.
    menu_done = key == keys::Esc;
    show_groups = true;

    bool sub_step = !menu_done;
    // Goes round again only for PgUp and PgDn, which change the group without passing through the
    // group list.
    while (sub_step) {
      sub_step = false;
      const CategoryGroup& g = CategoryTable[group - 1];
      const int n = g.Count;
      std::string letters;
      for (int j = 1; j <= n; ++j) letters += Upper(g.Subcategories[j - 1]);
      // Level with the group's row, but raised when the window would pass row 23. Group 4 with 12
      // items gives min(13, 10) = 10, and its 14 rows end on row 23.
      const int top = std::min(group + 9, 22 - n);
      ui.screen.DrawFrame(top, kSubLeft, n + 2, kMenuWidth, menu[0], menu[1], SingleFrame);
      for (int j = 1; j <= n; ++j) ui.screen.WriteChars(top + j, 47, g.Subcategories[j - 1]);
      key = PickList(ui, sub[group], menu_list(top + 1, kSubLeft + 1, letters, kSubEndKeys));
      // Must come before group changes, because top and n describe the window that is now on the
      // screen.
      ui.screen.RestoreRect(top, kSubLeft, n + 2, kMenuWidth, full);
      if (key == keys::Enter) {
        menu_done = true;
      } else if (key == keys::PgUp || key == keys::PgDn) {
        ui.screen.PaintRect(group + 9, kGroupLeft + 1, 1, kMenuRowWidth, menu[0]);
        if (key == keys::PgUp) {
          group = group == 1 ? kCategoryGroupCount : group - 1;
        } else {
          group = group == kCategoryGroupCount ? 1 : group + 1;
        }
        ui.screen.PaintRect(group + 9, kGroupLeft + 1, 1, kMenuRowWidth, menu[2]);
        sub_step = true;
      }
      // Esc or Left: back to the group list.
    }
  }

  // Enter can come only from the subcategory list here: after Enter on a group, the inner loop has
  // read another key.
  if (key == keys::Enter) {
    category = MakeCategory(group, sub[group]);
    // Choosing the same category again does not count as a change.
    if (category != before) changed = true;
  }
  ui.screen.PutImage(1, 1, full);
}

bool ValidateEntry(Ui& ui, EntryRecord& entry, int& pos) {
  const std::uint8_t error = ui.colors.Colors[11];
  if (entry.Field(TitleField).Empty()) {
    ShowError(ui, form_text::kNoTitle, "");
    pos = kTitlePos;
    return false;
  }
  // Works on the entry's own field, so the list may come back rewritten even when the user then
  // answers no.
  const int r = NormalizeKeywordList(entry.Field(KeywordsField));
  if (r == KeywordListTooLong) {
    ShowError(ui, form_text::kTooManyKeywords1, form_text::kTooManyKeywords2);
    pos = kKeywordsPos;
    return false;
  }
  if (r == KeywordTooLong) {
    ShowError(ui, form_text::kLongKeyword1, form_text::kLongKeyword2);
    pos = kKeywordsPos;
    return false;
  }
  // Redrawn after the keywords are normalized, so that the user confirms the entry as it will be
  // kept.
  DrawEntryForm(ui, entry);
  const CellBlock saved = ui.screen.SaveRect(23, 1, 3, 80);
  ui.screen.DrawFrame(23, 1, 3, 80, error, error, DoubleFrame);
  const bool answer = AskYesNoInline(ui, 24, form_text::kCorrect);
  ui.screen.PutImage(23, 1, saved);
  // On no, pos has not moved, and the form goes on from the field where F4 was pressed.
  return answer;
}

}  // namespace qlz

// The entry form: the full-screen form in which one EntryRecord is typed or changed, run
// field by field from the form layout. Storing what it accepts is the caller's business.
#pragma once

#include <cstdint>
#include <string_view>

#include "editor/form_layout.h"
#include "entries/entry_record.h"
#include "screen/cell.h"
#include "widgets/ui.h"

namespace qlz {

// Texts of the form.
namespace form_text {
inline constexpr std::string_view kF1Prompt =
    "Press \x02"
    "F1\x02 for help.";
inline constexpr std::string_view kCategoryHint =
    "Press \x02SPACE\x02 or \x02"
    "F2\x02 for Category Menu.";
inline constexpr std::string_view kVideoHint = "Use \x02\x1a\x02 to get to video adapter fields.";
inline constexpr std::string_view kToggleHint = "Press \x02SPACE\x02 to toggle field on or off.";
inline constexpr std::string_view kBarHint =
    "Press \x02\x1b\x1a\x02 to highlight an option; press \x02"
    "Enter\x02 to choose.";
inline constexpr std::string_view kMoveHint =
    "Use \x02Tab\x02 and \x02"
    "Enter\x02 to move between fields.";
inline constexpr std::string_view kCategoryPrompt = "Press F2 or SPACE for Menu.";
inline constexpr std::string_view kAbandon1 = "Are you sure you want to abandon this entry";
inline constexpr std::string_view kAbandon2 = "without saving it to disk?";
inline constexpr std::string_view kNoTitle = "You must enter a title";
inline constexpr std::string_view kTooManyKeywords1 = "You have entered too many keywords.";
inline constexpr std::string_view kTooManyKeywords2 = "Please remove one or more.";
inline constexpr std::string_view kLongKeyword1 =
    "One of the keywords is longer than 20 characters.";
inline constexpr std::string_view kLongKeyword2 =
    "Please abbreviate it or remove it from the keyword list.";
inline constexpr std::string_view kCorrect = "IS THIS ENTRY CORRECT?";
}  // namespace form_text

// The keys that end a text field, a toggle or the category field.
inline constexpr KeyList FormEndKeys =
    MakeKeyList(keys::Tab, keys::ShiftTab, keys::Enter, keys::Esc, keys::F1, keys::F4, keys::F10,
                keys::CtrlEnter);

// Paints every field value of entry into the form.
void DrawEntryForm(Ui& ui, const EntryRecord& entry);

// Runs the form over entry until the user leaves it. changed is the caller's flag and is
// not reset here: on return it is true exactly when entry holds changes the user accepted
// with F4 and confirmed; when false, entry is back to what it was on entry. The option bar
// reopens on bar_choice, which the caller keeps for the whole run.
void EditEntryForm(Ui& ui, int& bar_choice, EntryRecord& entry, bool& changed);

// The hint for form position pos on the prompt line (row 25 from column 22).
std::string_view FormHelpText(int pos);
void FormHelpLine(Ui& ui, int pos);

// The two-level category menu over the form. Enter on a subcategory sets category (and
// changed when it differs); Esc on the group list leaves it as it was. The whole screen is
// as before when it returns.
void CategoryMenu(Ui& ui, std::uint16_t& category, bool& changed);

// Whether the form may close with entry as it is: a title, a keyword list that normalises
// (it is rewritten in normal form), and a Yes to the confirmation bar. On a refusal pos is
// set to the field to correct.
bool ValidateEntry(Ui& ui, EntryRecord& entry, int& pos);

}  // namespace qlz

/*
 * Runs the dialogs that load an existing catalog or create a new one, and words their failures for
 * the message box. Loading goes from the file chooser to LoadCatalogAt, which makes the chosen
 * path the session's, calls the store and turns its result into two lines of text. Creating is a
 * loop over two edit lines and an option bar, and CreateAttempt does the checks and the work each
 * time Create is asked for. Paths are held in UTF-8 and converted to CP437 for the screen, and
 * typed text goes the other way.
 */
#include "dialogs/catalog_selection.h"

#include <memory>
#include <string>

#include "catalog/catalog_index.h"
#include "catalog/catalog_location.h"
#include "dialogs/file_chooser.h"
#include "dialogs/screen_store_events.h"
#include "dialogs/store_messages.h"
#include "platform/paths.h"
#include "screen/cell.h"
#include "screen/library_items.h"
#include "screen/screen_library.h"
#include "text/cp437.h"
#include "widgets/edit_line.h"
#include "widgets/help_viewer.h"
#include "widgets/leave_directions.h"
#include "widgets/message_box.h"
#include "widgets/option_bar.h"
#include "widgets/prompt_line.h"

namespace qlz {

namespace {

constexpr int kPathTextCapacity = 56;
constexpr int kCommentCapacity = 40;
// A message box line holds at most this many characters.
constexpr std::size_t kMessageWidth = 72;

// Indexed by the field number less 1. The last literal is split before Enter because E is a hex
// digit and would otherwise be read as part of the \x02 escape.
constexpr std::string_view kCreatePrompts[3] = {
    "Type directory path and filename for catalog to create.",
    "Type a comment describing this new catalog.",
    "Use \x02\x1b\x1a\x02 to highlight an action, and press \x02"
    "Enter\x02.",
};
// One row per field, with the field before it first and the field after it third, wrapping round
// at both ends. CreateCommand moves by the key returned, so its switch and this table must agree.
constexpr LeaveDirections kCreateLeave[3] = {{3, 0, 2, 0}, {1, 0, 3, 0}, {2, 0, 1, 0}};
constexpr KeyList kLineEndKeys = MakeKeyList(keys::Enter, keys::Esc, keys::F1, keys::F4, keys::Up,
                                             keys::Down, keys::Tab, keys::ShiftTab);
// The first three keys stand for the bar's items: Help, Create, Cancel.
constexpr KeyList kBarEndKeys =
    MakeKeyList(keys::F1, keys::F4, keys::Esc, keys::Enter, keys::Tab, keys::ShiftTab);

std::string FileOf(const CatalogPath& path) {
  return Utf8ToCp437(path.Name.Str() + path.Ext.Str());
}

}  // namespace

// The texts are built from session.path, which must already name the file that was tried. On a
// false return both lines are left untouched.
bool LoadFailureLines(CatalogSession& session, StoreResult result, std::string& line1,
                      std::string& line2) {
  const CatalogPath& path = session.path;
  switch (result) {
    case StoreReadError: {
      // The mount point stands where a drive letter would, cut so that the line fits.
      const std::string head = "An error occurred while trying to access drive ";
      std::string where = Utf8ToCp437(session.files.MountPointOf(path.Dir.View()));
      where.resize(std::min(where.size(), kMessageWidth - head.size() - 2));
      line1 = head + where + ":.";
      line2 = "Please check the disk and try again.";
      return true;
    }
    case StoreDamaged:
      line1 =
          "The file \"" + FileOf(path) + "\" could not be loaded correctly and may be corrupted.";
      line2 = "Please restore a backup version if you have one.";
      return true;
    case StoreNoMemory:
      line1 = "There is not enough computer memory to load \"" + FileOf(path) + ".\"";
      line2 = "Please remove any other programs resident in memory, and try again.";
      return true;
    case StoreInUse:
      CatalogInUseLines(path, line1, line2);
      return true;
    case StoreNotAFile:
      line1 = "The file \"" + FileOf(path) + "\" is not a catalog file.";
      line2 = "Please select another file.";
      return true;
    case StoreJournalBlocked: {
      const std::string& journal = session.blocked_journal;
      // Just the file name is shown, to save width. The words around it take 45 characters, so a
      // name of up to 27 leaves the sentence whole.
      const std::size_t slash = journal.rfind('/');
      line1 = "The journal \"" +
              Utf8ToCp437(slash == std::string::npos ? journal : journal.substr(slash + 1)) +
              "\" can be neither read nor moved.";
      line1.resize(std::min(line1.size(), kMessageWidth));
      line2 = "Please move it away, and try again.";
      return true;
    }
    // StoreOk and StoreCancelled end here among others, so a user who cancelled the load gets no
    // error box.
    default:
      return false;
  }
}

void LoadCatalogAt(CatalogSession& session, Ui& ui, const CatalogPath& path) {
  // Rows 10 to 24 are cleared first (the chooser's window, or what the information
  // screen left), so the progress panel and any message stand on the plain background.
  ui.screen.FillRect(10, 2, 15, 78, ui.colors.Colors[2], ' ');
  // Set before the load, because LoadCatalog is handed just the session and the failure lines name
  // the file from it. It is not put back when the load fails.
  session.path = path;
  ScreenStoreEvents events(ui, session.files);
  const StoreResult result = LoadCatalog(session, events);
  std::string line1, line2;
  if (LoadFailureLines(session, result, line1, line2)) ShowError(ui, line1, line2);
  // Said once, before anybody types a change that would only meet the protection.
  if (result == StoreOk && session.write_protection != WriteProtection::None) {
    ShowWriteProtected(ui, session.path);
  }
}

void LoadCommand(const CommandContext& ctx) {
  CatalogSession& session = ctx.session;
  Ui& ui = ctx.ui;
  // The chooser works on a copy, so leaving it with Esc keeps the session's path as it was.
  CatalogPath scratch = session.path;
  if (!ChooseCatalogFile(session.files, ui, scratch, "LOAD")) return;
  LoadCatalogAt(session, ui, scratch);
}

bool CreateAttempt(CatalogSession& session, Ui& ui, std::string_view path_text,
                   std::string_view comment_text) {
  FileSystem& files = session.files;
  const std::string full =
      ExpandPath(Cp437ToUtf8(path_text), files.CurrentDirectory(), files.HomeDirectory());
  CatalogPath scratch;
  SplitPath(full, scratch.Dir, scratch.Name, scratch.Ext);
  // The comment is kept in the bytes typed, while the path was converted to UTF-8 above.
  scratch.Comment = comment_text;
  // Replaces whatever extension was split off, so the existence check and the creation below both
  // use ".QLX".
  scratch.Ext = ".QLX";
  // A directory longer than a catalog location holds would be cut into the name of
  // another directory: it is refused like a missing name.
  const std::size_t dir_chars =
      HostTextLength(std::string_view(full).substr(0, full.rfind('/') + 1));
  // dir_chars includes the final slash. Without a slash, rfind gives npos, which plus 1 is 0, and
  // the directory counts as empty.
  if (scratch.Name.Empty() || dir_chars > static_cast<std::size_t>(kSplitDirMax)) {
    ShowError(ui, "You have not specified a valid filename.", "Please try again.");
    return false;
  }
  // Tests the name put together from the split parts, not the typed text, as that is the file the
  // store would create.
  if (FileExists(files, scratch.Dir.Str() + scratch.Name.Str() + scratch.Ext.Str())) {
    ShowError(ui, "The file you specified already exists.",
              "Please try another filename for this catalog.");
    return false;
  }
  // The session's path changes once the checks have passed, and keeps the new value even if the
  // creation then fails.
  session.path = scratch;
  ScreenStoreEvents events(ui, session.files);
  if (CreateCatalog(session, events) != StoreOk) {
    ShowError(ui, "A disk error occurred while trying to create \"" + FileOf(scratch) + ".\"",
              "The file was not created.");
    return false;
  }
  return true;
}

void CreateCommand(const CommandContext& ctx) {
  CatalogSession& session = ctx.session;
  Ui& ui = ctx.ui;
  int& bar_choice = ctx.choices.create_bar;
  // 1 is the path line, 2 the comment line and 3 the option bar.
  int field = 1;
  ShortString comment_text(kCommentCapacity);
  // Starts with the directory of the session's current path, so that a file name can simply be
  // added to it.
  ShortString path_text(Utf8ToCp437(session.path.Dir.View()), kPathTextCapacity);
  ui.library.ShowScreen(11, 3, pictures::kCreateCatalog);
  const ColorScheme& c = ui.colors;
  for (;;) {
    ShowPromptLine(ui, 24, 23, kCreatePrompts[field - 1]);
    KeyCode key = 0;
    const LeaveDirections& leave = kCreateLeave[field - 1];
    if (field == 1) {
      key = EditLine(ui, path_text,
                     {.Row = 14,
                      .Col = 19,
                      .MaxLen = kPathTextCapacity,
                      .Allowed = PathChars(),
                      .Leave = leave,
                      .EndKeys = kLineEndKeys,
                      .DoneAttr = c.Colors[5],
                      .EditAttr = c.Colors[6]})
                .Key;
    } else if (field == 2) {
      key = EditLine(ui, comment_text,
                     {.Row = 16,
                      .Col = 19,
                      .MaxLen = kCommentCapacity,
                      .Leave = leave,
                      .EndKeys = kLineEndKeys,
                      .DoneAttr = c.Colors[5],
                      .EditAttr = c.Colors[6]})
                .Key;
    } else {
      key = OptionBar(ui, bar_choice,
                      {.Layout = bars::kCreateCatalog,
                       .HotLetters = "HCC",
                       .Leave = leave,
                       .EndKeys = kBarEndKeys,
                       .NormalAttr = c.Colors[0],
                       .HighlightAttr = c.Colors[1]});
      // Turns Enter on the bar into the key of the highlighted item: choice 2 takes keys[1], which
      // is F4, and creates. Left as Enter, it would merely move on to field 1 in the switch below.
      if (key == keys::Enter && bar_choice >= 1 && bar_choice <= 3) {
        key = kBarEndKeys.keys[bar_choice - 1];
      }
    }
    switch (key) {
      case keys::Up:
      case keys::ShiftTab:
      case keys::PadUp:
        field = field == 1 ? 3 : field - 1;
        break;
      case keys::Enter:
      case keys::Down:
      case keys::Tab:
      case keys::PadDown:
        field = field == 3 ? 1 : field + 1;
        break;
      case keys::Esc:
        return;
      case keys::F1:
        ShowHelpPage(ui, help::kCreateCatalogPage);
        break;
      case keys::F4:
        // F4 also ends the edit lines, so Create works from all three fields. After a refused
        // attempt the loop goes on with the typed texts still in place.
        if (CreateAttempt(session, ui, path_text.View(), comment_text.View())) return;
        break;
      default:
        break;
    }
  }
}

}  // namespace qlz

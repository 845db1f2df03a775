#include "platform/ncurses_terminal.h"

#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <deque>
#include <string>
#include <thread>

#include "platform/char_keys.h"
#include "platform/pc_colors.h"
#include "platform/program_exit.h"
#include "platform/signals.h"
#include "text/cp437.h"

// term.h defines macros named like terminfo capabilities; the ones that clash with
// ordinary words are removed.
#undef lines
#undef columns

namespace qlz {
namespace {

constexpr char kModifyOtherKeysOn[] = "\x1B[>4;1m";
constexpr std::uint8_t kCtrlZ = 0x1A;
constexpr char kModifyOtherKeysOff[] = "\x1B[>4m";

// Terminal facts that change how colours are drawn.
struct Quirks {
  bool has_colors = false;
  bool sixteen_colors = false;  // 16 foregrounds as colours; otherwise bright is bold
};

std::int64_t MonotonicMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// A string capability of the terminal, or nullptr.
const char* Capability(const char* name) {
  char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return nullptr;
  return value;
}

}  // namespace

struct NcursesTerminal::Impl {
  Options options;
  SCREEN* screen = nullptr;
  FILE* out = nullptr;
  FILE* in = nullptr;
  bool active = false;
  bool utf8 = false;
  Quirks quirks;
  KeyDecoder decoder{25};
  std::deque<KeyCode> ready;
  bool sounding = false;
  std::int64_t last_bell_ms = 0;
  bool rang = false;
  bool too_small = false;
  // The grid as last presented, and what curses has been given of it.
  Cell cells[kScreenCells];
  Cell drawn[kScreenCells];
  bool drawn_valid[kScreenCells] = {};
  int cursor_row = 1;
  int cursor_col = 1;
  CursorShape shape = 0x0607;
  CursorShape shown_shape = 0;
  bool shape_known = false;
  bool cursor_style_set = false;  // a DECSCUSR style is in force and must be reset

  // Writes our own control sequences straight to the terminal. Curses has flushed its
  // output at the end of every update, so they never land inside one of its sequences.
  void Emit(const char* bytes) const {
    std::size_t left = std::strlen(bytes);
    while (left > 0) {
      const ssize_t n = write(options.out_fd, bytes, left);
      if (n <= 0) {
        if (n < 0 && errno == EINTR) continue;
        return;
      }
      bytes += n;
      left -= static_cast<std::size_t>(n);
    }
  }
  wchar_t glyphs[256] = {};
};

NcursesTerminal::NcursesTerminal(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

std::unique_ptr<NcursesTerminal> NcursesTerminal::Start(std::string& error,
                                                        const Options& options) {
  auto impl = std::make_unique<Impl>();
  impl->options = options;
  // Only the character type follows the user's locale: number formatting stays "C".
  std::setlocale(LC_CTYPE, "");
  impl->utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;

  const int in_fd = dup(options.in_fd);
  const int out_fd = dup(options.out_fd);
  impl->in = in_fd >= 0 ? fdopen(in_fd, "r") : nullptr;
  impl->out = out_fd >= 0 ? fdopen(out_fd, "w") : nullptr;
  if (impl->in == nullptr || impl->out == nullptr || !isatty(options.out_fd)) {
    if (impl->in != nullptr) std::fclose(impl->in);
    if (impl->out != nullptr) std::fclose(impl->out);
    error = "The standard output is not a terminal.";
    return nullptr;
  }
  // The modes the shell had, for putting back after a crash.
  termios shell_modes{};
  const bool have_shell_modes = tcgetattr(options.in_fd, &shell_modes) == 0;
  const char* term = std::getenv("TERM");
  const std::string term_text = term != nullptr ? term : "";
  // A terminal that cannot place the cursor (a dumb or hard-copy one) would show the
  // screen as a stream of lines: it is refused as an unknown type is.
  bool addressable = false;
  int setup_error = 0;
  if (setupterm(nullptr, options.out_fd, &setup_error) == OK) {
    addressable = Capability("cup") != nullptr && tigetflag("hc") <= 0;
    del_curterm(cur_term);
  }
  impl->screen = addressable ? newterm(nullptr, impl->out, impl->in) : nullptr;
  if (impl->screen == nullptr) {
    std::fclose(impl->in);
    std::fclose(impl->out);
    error = setup_error == 1 && !addressable
                ? "This terminal type cannot place the cursor: TERM=" + term_text + "."
                : "This terminal type is unknown: TERM=" + term_text + ".";
    return nullptr;
  }
  set_term(impl->screen);
  impl->active = true;
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  meta(stdscr, TRUE);
  // Keys are read from the descriptor and decoded here, so curses neither reads input nor
  // breaks off screen updates when typeahead is pending.
  typeahead(-1);
  leaveok(stdscr, FALSE);

  int escape_delay = 25;
  if (const char* env = std::getenv("ESCDELAY")) escape_delay = std::atoi(env);
  impl->decoder = KeyDecoder(escape_delay, impl->utf8);
  // The terminal's own names for the keys, where they differ from the common forms.
  const struct {
    const char* name;
    KeyCode key;
  } kNamedKeys[] = {
      {"kcuu1", keys::Up},       {"kcud1", keys::Down},     {"kcub1", keys::Left},
      {"kcuf1", keys::Right},    {"khome", keys::Home},     {"kend", keys::End},
      {"kich1", keys::Ins},      {"kdch1", keys::Del},      {"kpp", keys::PgUp},
      {"knp", keys::PgDn},       {"kcbt", keys::ShiftTab},  {"kent", keys::Enter},
      {"kf1", keys::F1},         {"kf2", keys::F2},         {"kf3", keys::F3},
      {"kf4", keys::F4},         {"kf5", keys::F5},         {"kf6", keys::F6},
      {"kf7", keys::F7},         {"kf8", keys::F8},         {"kf9", keys::F9},
      {"kf10", keys::F10},       {"kLFT5", keys::CtrlLeft}, {"kRIT5", keys::CtrlRight},
      {"kHOM5", keys::CtrlHome}, {"kEND5", keys::CtrlEnd},
  };
  for (const auto& named : kNamedKeys) {
    if (const char* seq = Capability(named.name)) impl->decoder.AddSequence(seq, named.key);
  }

  impl->quirks.has_colors = has_colors();
  if (impl->quirks.has_colors) {
    start_color();
    impl->quirks.sixteen_colors = COLORS >= 16 && COLOR_PAIRS >= 128;
    const int fgs = impl->quirks.sixteen_colors ? 16 : 8;
    for (int bg = 0; bg < 8; ++bg) {
      for (int fg = 0; fg < fgs; ++fg) {
        const short pair = PairOf(fg, bg, impl->quirks.sixteen_colors);
        if (pair != 0 && pair < COLOR_PAIRS) init_pair(pair, CursesColor(fg), CursesColor(bg));
      }
    }
  }

  for (int b = 0; b < 256; ++b) {
    const auto u = static_cast<wchar_t>(Cp437ToUnicode(static_cast<std::uint8_t>(b)));
    // A glyph the locale cannot write as one column gets its ASCII stand-in.
    const bool usable = impl->utf8 && wcwidth(u) == 1;
    impl->glyphs[b] = usable ? u : static_cast<wchar_t>(AsciiStandIn(static_cast<std::uint8_t>(b)));
  }

  std::unique_ptr<NcursesTerminal> terminal(new NcursesTerminal(std::move(impl)));
  terminal->monochrome_ = !terminal->impl_->quirks.has_colors;
  erase();
  refresh();
  terminal->impl_->Emit(kModifyOtherKeysOn);
  if (options.own_process) {
    InstallSignalFlags();
    // What Restore does, as plain bytes a crash handler can write: the cursor and the
    // attributes back to normal, the keyboard mode off, the normal screen again.
    std::string restore;
    for (const char* cap : {"sgr0", "cnorm", "rmcup"}) {
      if (const char* seq = Capability(cap)) restore += seq;
    }
    restore += kModifyOtherKeysOff;
    InstallCrashRestore(options.out_fd, restore, options.in_fd,
                        have_shell_modes ? &shell_modes : nullptr);
    NcursesTerminal* self = terminal.get();
    SetTerminalRestorer([self] { self->Restore(); });
  }
  terminal->HandleResize();
  return terminal;
}

NcursesTerminal::~NcursesTerminal() {
  Restore();
  if (impl_->options.own_process) SetTerminalRestorer(nullptr);
}

void NcursesTerminal::Restore() {
  if (!impl_->active) return;
  impl_->active = false;
  if (impl_->cursor_style_set) {
    if (const char* reset = Capability("Se")) impl_->Emit(reset);
  }
  impl_->Emit(kModifyOtherKeysOff);
  curs_set(1);
  endwin();
  std::fflush(impl_->out);
  delscreen(impl_->screen);
  impl_->screen = nullptr;
  std::fclose(impl_->out);
  std::fclose(impl_->in);
}

CursorShape NcursesTerminal::InitialCursorShape() const {
  return monochrome_ ? kMonoCursor : 0x0607;
}

void NcursesTerminal::DrawCell(int index) {
  Impl& im = *impl_;
  const Cell cell = im.cells[index];
  const int fg = cell.attr & 0x0F;
  const int bg = (cell.attr >> 4) & 0x07;
  attr_t attrs = A_NORMAL;
  short pair = 0;
  if (im.quirks.has_colors) {
    if (im.quirks.sixteen_colors) {
      pair = PairOf(fg, bg, true);
    } else {
      pair = PairOf(fg & 7, bg, false);
      if (fg & 8) attrs |= A_BOLD;
    }
  } else {
    // Without colours: a light background shows reversed, a bright foreground bold.
    if (bg >= 4) attrs |= A_REVERSE;
    if (fg & 8) attrs |= A_BOLD;
  }
  if (cell.attr & 0x80) attrs |= A_BLINK;
  const wchar_t text[2] = {im.glyphs[cell.ch], L'\0'};
  cchar_t cc;
  setcchar(&cc, text, attrs, pair, nullptr);
  mvadd_wch(index / kScreenCols, index % kScreenCols, &cc);
  im.drawn[index] = cell;
  im.drawn_valid[index] = true;
}

void NcursesTerminal::Update() {
  Impl& im = *impl_;
  if (!im.active || im.too_small) return;
  for (int i = 0; i < kScreenCells; ++i) {
    if (!im.drawn_valid[i] || !(im.drawn[i] == im.cells[i])) DrawCell(i);
  }
  move(std::clamp(im.cursor_row, 1, kScreenRows) - 1,
       std::clamp(im.cursor_col, 1, kScreenCols) - 1);
  refresh();
  const CursorShape shape = im.shape;
  if (im.shape_known && shape == im.shown_shape) return;
  const bool hidden = shape == kHiddenCursor || (shape & 0x2000) != 0;
  const bool block = !hidden && (shape >> 8) <= 2;
  if (hidden) {
    curs_set(0);
  } else if (const char* set_style = Capability("Ss")) {
    // DECSCUSR: a steady block in insert mode, the PC's underline otherwise.
    curs_set(1);
    im.Emit(tiparm(set_style, block ? 2 : 4));
    im.cursor_style_set = true;
  } else {
    // Without it, curses' "very visible" cursor stands for the block.
    curs_set(block ? 2 : 1);
  }
  im.shown_shape = shape;
  im.shape_known = true;
}

void NcursesTerminal::Present(const Cell (&cells)[kScreenCells], int cursor_row, int cursor_col,
                              CursorShape shape) {
  Impl& im = *impl_;
  std::memcpy(im.cells, cells, sizeof im.cells);
  im.cursor_row = cursor_row;
  im.cursor_col = cursor_col;
  im.shape = shape;
  HandleSignals();
  Update();
}

void NcursesTerminal::RedrawAll() {
  Impl& im = *impl_;
  std::fill(std::begin(im.drawn_valid), std::end(im.drawn_valid), false);
  im.shape_known = false;
  clearok(curscr, TRUE);
  Update();
}

void NcursesTerminal::HandleResize() {
  Impl& im = *impl_;
  winsize size{};
  if (ioctl(im.options.out_fd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    resize_term(size.ws_row, size.ws_col);
  }
  im.too_small = LINES < kScreenRows || COLS < kScreenCols;
  erase();
  if (im.too_small) {
    // The notice stays until the terminal is large enough; keys meanwhile are dropped.
    char notice[96];
    std::snprintf(notice, sizeof notice, "Please make the terminal at least 80 x 25 (now %d x %d).",
                  COLS, LINES);
    curs_set(1);
    im.shape_known = false;
    mvaddnstr(0, 0, notice, COLS);
    refresh();
    return;
  }
  RedrawAll();
}

namespace {

// The terminal is gone: the program ends as on a signal, without dialogs on the way.
[[noreturn]] void EndOnLostTerminal() {
  RequestEnd();
  EndProgram(0);
}

}  // namespace

void NcursesTerminal::HandleSignals() {
  if (TakeEndRequest()) EndProgram(0);
  if (TakeSuspend()) Suspend();
  if (TakeContinue()) TakeBack();
  if (TakeResize()) HandleResize();
}

void NcursesTerminal::Suspend() {
  Impl& im = *impl_;
  if (!im.active) return;
  if (im.cursor_style_set) {
    if (const char* reset = Capability("Se")) im.Emit(reset);
  }
  im.Emit(kModifyOtherKeysOff);
  // The shell's modes, the normal screen and a visible cursor, as on the way out.
  endwin();
  std::fflush(im.out);
  StopProcess();
  TakeBack();
}

void NcursesTerminal::TakeBack() {
  Impl& im = *impl_;
  if (!im.active) return;
  // The continue of a stop of our own is handled here and now.
  TakeContinue();
  if (!isendwin()) {
    // Stopped from outside (SIGSTOP): curses never left, but the shell has set its own
    // modes and may have left the alternate screen. The next update after endwin does
    // the same by itself.
    reset_prog_mode();
    if (const char* enter = Capability("smcup")) im.Emit(enter);
  }
  im.Emit(kModifyOtherKeysOn);
  // The size may have changed meanwhile; this redraws every cell either way.
  HandleResize();
}

void NcursesTerminal::Pump(int wait_ms) {
  Impl& im = *impl_;
  HandleSignals();
  pollfd fd{im.options.in_fd, POLLIN, 0};
  const int ready = poll(&fd, 1, wait_ms);
  if (ready < 0) {
    if (errno != EINTR && errno != EAGAIN) EndOnLostTerminal();
    HandleSignals();
    return;
  }
  if (ready > 0) {
    char bytes[256];
    const ssize_t n = read(im.options.in_fd, bytes, sizeof bytes);
    if (n == 0) EndOnLostTerminal();  // end of input: the terminal is gone
    if (n < 0) {
      if (errno != EINTR && errno != EAGAIN) EndOnLostTerminal();
    } else if (!im.too_small) {
      im.decoder.Feed(std::string_view(bytes, static_cast<std::size_t>(n)), MonotonicMs());
    }
  }
  for (;;) {
    const DecodedKey key = im.decoder.Next(MonotonicMs());
    if (key.kind == DecodedKey::None) break;
    if (key.kind == DecodedKey::Drop) {
      Bell();
      continue;
    }
    // Ctrl-Z, a key no screen uses, suspends the program as it does other full-screen
    // programs; the keys before and after it stay in order. (A typed "→", code page 437
    // byte 0x1A too, comes without the Z key's scan code and stays a character.)
    if (key.key == KeyOfChar(kCtrlZ) && im.options.own_process) {
      Suspend();
      continue;
    }
    im.ready.push_back(key.key);
  }
  HandleSignals();
}

KeyCode NcursesTerminal::ReadKey() {
  Impl& im = *impl_;
  while (im.ready.empty()) {
    // Wake at the decoder's deadline to decide a lone Esc, and now and then to look at
    // the signal flags (a signal also interrupts the wait).
    int wait_ms = 500;
    if (im.decoder.Pending()) {
      wait_ms =
          static_cast<int>(std::clamp<std::int64_t>(im.decoder.Deadline() - MonotonicMs(), 0, 500));
    }
    Pump(wait_ms);
  }
  const KeyCode key = im.ready.front();
  im.ready.pop_front();
  return key;
}

bool NcursesTerminal::KeyPressed() {
  Impl& im = *impl_;
  Pump(0);
  // Bytes the decoder holds (a lone Esc within its delay, say) are decided first, which
  // takes at most the escape delay: a lone Esc counts as waiting, while a sequence that
  // makes no key (a dropped character) does not leave a later ReadKey waiting for one.
  while (im.ready.empty() && im.decoder.Pending()) {
    Pump(static_cast<int>(std::clamp<std::int64_t>(im.decoder.Deadline() - MonotonicMs(), 0, 500)));
  }
  return !im.ready.empty();
}

void NcursesTerminal::Sound(int hz) {
  if (hz <= 18) return;
  // No speaker to program: the bell rings once when a tone starts from silence.
  if (!impl_->sounding) Bell();
  impl_->sounding = true;
}

void NcursesTerminal::NoSound() {
  impl_->sounding = false;
}

void NcursesTerminal::Bell() {
  // A paste of characters the code page lacks would otherwise ring once per character.
  const std::int64_t now = MonotonicMs();
  if (impl_->rang && now - impl_->last_bell_ms < kBeepIntervalMs) return;
  impl_->rang = true;
  impl_->last_bell_ms = now;
  beep();
}

std::string NcursesTerminal::HostText(std::string_view cp437) const {
  std::string out;
  for (char ch : cp437)
    AppendUtf8(out, static_cast<char32_t>(impl_->glyphs[static_cast<std::uint8_t>(ch)]));
  return out;
}

std::int64_t NcursesTerminal::NowMs() const {
  return MonotonicMs();
}

void NcursesTerminal::Delay(int ms) {
  const std::int64_t until = MonotonicMs() + ms;
  for (std::int64_t now = MonotonicMs(); now < until; now = MonotonicMs()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(until - now));
    HandleSignals();
  }
}

}  // namespace qlz

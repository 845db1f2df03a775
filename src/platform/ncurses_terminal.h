// The real terminal, on ncursesw: the 80 x 25 grid at the top left of the terminal in
// code page 437 glyphs and PC colours, keys decoded into PC KeyCodes, and the terminal
// put back as it was on every way out.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/cell.h"
#include "platform/key_decoder.h"
#include "platform/terminal.h"

namespace qlz {

class NcursesTerminal : public Terminal {
 public:
  struct Options {
    int in_fd = 0;
    int out_fd = 1;
    // Register the restorer with EndProgram and catch the end and resize signals.
    bool own_process = true;
  };

  // Starts curses on the terminal; nullptr with a message in error when it cannot.
  static std::unique_ptr<NcursesTerminal> Start(std::string& error, const Options& options);
  static std::unique_ptr<NcursesTerminal> Start(std::string& error) {
    return Start(error, Options{});
  }
  ~NcursesTerminal() override;
  NcursesTerminal(const NcursesTerminal&) = delete;
  NcursesTerminal& operator=(const NcursesTerminal&) = delete;

  // Puts the terminal back as it was (modes, cursor, screen). Safe to call twice.
  void Restore();

  void Present(const Cell (&cells)[kScreenCells], int cursor_row, int cursor_col,
               CursorShape shape) override;
  KeyCode ReadKey() override;
  bool KeyPressed() override;
  void Sound(int hz) override;
  void NoSound() override;
  void Delay(int ms) override;
  std::int64_t NowMs() const override;
  bool IsMonochrome() const override { return monochrome_; }
  CursorShape InitialCursorShape() const override;

  // Redraws every cell from the last presented grid (after a resize, or to measure).
  void RedrawAll();

  // Screen text as this terminal shows it, for printing to the normal screen after the
  // full-screen part: each character's glyph, or the ASCII stand-in the screen used for it
  // (outside a UTF-8 locale every character has one).
  std::string HostText(std::string_view cp437) const;

 private:
  struct Impl;
  explicit NcursesTerminal(std::unique_ptr<Impl> impl);

  // Reads what input is there, waiting at most wait_ms (-1: until something happens),
  // and turns it into keys. Acts on signals and on a lost terminal.
  void Pump(int wait_ms);
  // Rings the terminal's bell, at most once per kBeepIntervalMs.
  void Bell();
  void HandleSignals();
  void HandleResize();
  // Ctrl-Z and SIGTSTP: the terminal goes back to the shell's modes and normal screen, the
  // process stops, and on continuing takes the terminal again.
  void Suspend();
  // After a continue: the program's modes, the alternate screen and the keyboard mode
  // again, and the whole screen redrawn (the shell has written over it).
  void TakeBack();
  void DrawCell(int index);
  void Update();

  std::unique_ptr<Impl> impl_;
  bool monochrome_ = false;
};

}  // namespace qlz

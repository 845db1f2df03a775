// The yardstick of start-up: a trivial ncurses program that fills an 80 x 25 screen with
// coloured text, shows it and waits for a key.
#include <curses.h>

#include <clocale>

int main() {
  std::setlocale(LC_ALL, "");
  initscr();
  cbreak();
  noecho();
  keypad(stdscr, TRUE);
  start_color();
  init_pair(1, COLOR_WHITE, COLOR_BLUE);
  attron(COLOR_PAIR(1));
  for (int row = 0; row < 25; ++row) {
    for (int col = 0; col < 80; ++col)
      mvaddch(row, col, static_cast<chtype>('A' + (row + col) % 26));
  }
  refresh();
  getch();
  endwin();
  return 0;
}

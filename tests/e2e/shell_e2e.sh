#!/usr/bin/env bash
# The real program in tmux: information screen, main menu moves, the refusal without a
# catalog, help and back, the leave question, and the exit screen left on the terminal.
# Usage: shell_e2e.sh PATH_TO_QLZINDEX
set -euo pipefail
source "$(dirname "$0")/tmux_lib.sh"
qlz_e2e_setup
program=$(realpath "$1")

expect_cursor() {
  tmux_wait_cursor "$1" "$2" "$3"
  tmux_settle
}

# The highlighted button carries the highlight colour (yellow on red): the last background
# colour set before its label on that row is red.
expect_highlight_on_row() {
  local row=$1 text=$2 line before last
  line=$(tmux_screen -e | sed -n "${row}p")
  [[ "$line" == *"$text"* ]] || tmux_fail "row $row does not show $text"
  before=${line%%"$text"*}
  last=$(grep -oE $'\e\\[(4[0-7]|10[0-7])m' <<<"$before" | tail -n 1 || true)
  [[ "$last" == $'\e[41m' ]] || tmux_fail "$text is not highlighted on row $row"
}

# Started from an empty directory: the library is found beside the program.
tmux_start "$work" "$program"
tmux_wait_for "About QLZ INDEXER"
expect_cursor 23 27 "information screen"

tmux_keys x
qlz_wait_menu
expect_cursor 13 5 "item 1"
expect_highlight_on_row 13 "Create catalog"

# A, A, A: item 4, then 6, then 8; the cursor sits on the button's letter.
tmux_keys A
expect_cursor 13 31 "item 4"
expect_highlight_on_row 13 "Add entries"
tmux_keys A
expect_cursor 21 31 "item 6"
tmux_keys A
expect_cursor 17 57 "item 8"
expect_highlight_on_row 17 "About QLZ INDEXER"

# Back to item 4; Enter without a catalog is refused.
tmux_keys A
expect_cursor 13 31 "item 4 again"
tmux_keys Enter
tmux_wait_for "You cannot perform this action until you open a catalog."
tmux_keys Space
tmux_wait_gone "You cannot perform"
menu=$(tmux_screen -e)

# F1 shows the first main menu help page; Esc returns to the same screen.
tmux_keys F1
tmux_wait_for "THE MAIN MENU"
screen_has "Page 1 of 3"
tmux_keys Escape
tmux_wait_gone "THE MAIN MENU"
[[ "$(tmux_screen -e)" == "$menu" ]] || tmux_fail "the menu changed after help"
expect_cursor 13 31 "item 4 after help"

# Esc, then N, stays.
tmux_keys Escape
tmux_wait_for "Are you sure you want to leave QLZ INDEXER?"
tmux_keys n
tmux_wait_gone "Are you sure"
expect_cursor 13 31 "item 4 after N"

# Esc, then Y, leaves with exit code 0 and the telephone line still on the terminal.
tmux_keys Escape
tmux_wait_for "Are you sure you want to leave QLZ INDEXER?"
tmux_keys y
status=$(tmux_wait_exit)
[[ "$status" == "0" ]] || tmux_fail "exit code $status"
tmux_screen | grep -qF "For subscriptions or product information, please call 1-800-555-0147" \
  || tmux_fail "the telephone line is gone"
tmux_stop

# With the monochrome option the highlighted button is marked with pointers in its first
# and last column.
qlz_start_to_menu "$work" "$program" M
row=$(tmux_screen | sed -n 13p)
[[ "${row:2:1}" == "►" && "${row:24:1}" == "◄" ]] || tmux_fail "no pointers around item 1"
tmux_keys Escape
tmux_wait_for "Are you sure you want to leave QLZ INDEXER?"
tmux_keys Y
status=$(tmux_wait_exit)
[[ "$status" == "0" ]] || tmux_fail "exit code $status (monochrome)"
tmux_stop

# Outside a UTF-8 locale the screen shows ASCII stand-ins, and the exit screen left on the
# terminal uses the same ones.
qlz_start_to_menu "$work" env LC_ALL=C "$program"
[[ "$(tmux_screen | sed -n 1p)" == "+"*"-+" ]] || tmux_fail "no stand-in frame in the C locale"
tmux_keys Escape
tmux_wait_for "Are you sure you want to leave QLZ INDEXER?"
tmux_keys Y
status=$(tmux_wait_exit)
[[ "$status" == "0" ]] || tmux_fail "exit code $status (C locale)"
exit_screen=$(tmux_screen)
grep -qF "For subscriptions or product information, please call 1-800-555-0147" <<<"$exit_screen" \
  || tmux_fail "the telephone line is gone (C locale)"
grep -qE '^\+-{78}\+$' <<<"$exit_screen" || tmux_fail "the exit screen's frame is not +-+"
LC_ALL=C grep -q $'[\x80-\xFF]' <<<"$exit_screen" && tmux_fail "the exit screen has non-ASCII text"
echo "shell end-to-end: passed"

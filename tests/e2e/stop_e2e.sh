#!/usr/bin/env bash
# Stop and continue under a job-control shell in tmux. Ctrl-Z (and SIGTSTP) gives the
# terminal back first: the shell's prompt on the normal screen, its modes in force; fg
# brings the whole screen back and keys work. A stop from outside (SIGSTOP, then SIGCONT,
# then fg) ends the same way: the program takes its modes and screen back and redraws.
# Usage: stop_e2e.sh PATH_TO_QLZINDEX
set -euo pipefail
source "$(dirname "$0")/tmux_lib.sh"
qlz_e2e_setup bash
program=$(realpath "$1")

# The parent of a process, from /proc.
parent_of() {
  local rest
  read -r rest <"/proc/$1/stat" 2>/dev/null || return 0
  rest=${rest##*) }
  set -- $rest
  echo "$2"
}

# The pid of the program: the process running its file whose shell is the pane's (the
# pane runs sh, which runs the interactive shell, which runs the program), so that other
# tests' runs of the same file are never taken.
program_pid() {
  local pane exe pid
  pane=$(tmux_cmd display-message -p -t "$TMUX_TARGET" '#{pane_pid}')
  for exe in /proc/[0-9]*/exe; do
    [[ "$(readlink "$exe" 2>/dev/null)" == "$program" ]] || continue
    pid=${exe#/proc/}
    pid=${pid%/exe}
    if [[ "$(parent_of "$(parent_of "$pid")")" == "$pane" ]]; then
      echo "$pid"
      return 0
    fi
  done
  tmux_fail "the program's process was not found"
}

# A job-control shell in the pane, the program started from it and past its first screen.
start_under_shell() {
  tmux_start "$work" env -i PATH=/usr/bin:/bin TERM=tmux-256color LC_ALL="${LC_ALL:-C}" \
    HOME="$work" PS1='sh$ ' bash --norc --noprofile -i
  tmux_wait_for 'sh$'
  tmux_keys -l "$program"
  tmux_keys Enter
  tmux_wait_for "About QLZ INDEXER"
  tmux_keys x
  qlz_wait_menu
}

# At the shell's prompt with the program stopped: its screen gone, the shell's modes back.
expect_shell() {
  tmux_wait_for "Stopped"
  if tmux_screen | grep -qF "Leave program"; then tmux_fail "$1: the program's screen stayed"; fi
  tmux_keys -l "stty -a | tr ' ' '\\n' | grep -x -e icanon -e echo | tr '\\n' ' '; echo"
  tmux_keys Enter
  tmux_wait_for "icanon echo"
}

# fg: the whole screen is back (nothing of the shell's lines left), and keys work: Esc
# asks, N stays, Esc Y leaves with status 0.
expect_program_back() {
  tmux_keys -l fg
  tmux_keys Enter
  qlz_wait_menu
  if tmux_screen | grep -qF -e "Stopped" -e 'sh$'; then tmux_fail "$1: not redrawn"; fi
  tmux_keys Escape
  tmux_wait_for "Are you sure you want to leave QLZ INDEXER?"
  tmux_keys n
  tmux_wait_gone "Are you sure you want to leave QLZ INDEXER?"
  tmux_keys Escape
  tmux_wait_for "Are you sure you want to leave QLZ INDEXER?"
  tmux_keys y
  tmux_wait_for "please call"
  # fg ends with the program's exit status.
  tmux_keys -l 'echo "status=$?"'
  tmux_keys Enter
  tmux_wait_for "status=0"
}

# Ctrl-Z, then fg.
start_under_shell
tmux_keys C-z
expect_shell "Ctrl-Z"
expect_program_back "Ctrl-Z"
tmux_stop

# SIGTSTP from outside acts as Ctrl-Z.
start_under_shell
kill -TSTP "$(program_pid)"
expect_shell "SIGTSTP"
expect_program_back "SIGTSTP"
tmux_stop

# SIGSTOP, SIGCONT (the shell keeps the terminal: the program waits in the background),
# then fg.
start_under_shell
pid=$(program_pid)
kill -STOP "$pid"
tmux_wait_for "Stopped"
kill -CONT "$pid"
tmux_keys Enter
tmux_wait_for 'sh$'
expect_program_back "SIGSTOP"
tmux_stop
echo "stop_e2e: passed"

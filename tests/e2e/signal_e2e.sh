#!/usr/bin/env bash
# The real program with a catalog open ends cleanly on SIGTERM and SIGHUP: exit code 0,
# the catalog file complete and closed with the comment saved last, the terminal modes
# given back (tmux leaves the alternate screen once the program restores the terminal).
# Usage: signal_e2e.sh PATH_TO_QLZINDEX
set -euo pipefail
command -v tmux >/dev/null || { echo "tmux not installed: skipped"; exit 77; }
command -v python3 >/dev/null || { echo "python3 not installed: skipped"; exit 77; }
program=$(realpath "$1")
source "$(dirname "$0")/tmux_lib.sh"

work=$(mktemp -d)
trap 'tmux_stop; rm -rf "$work"' EXIT

# The pid of the program: the child of the shell that the pane runs (read from /proc, so
# no process tools are needed).
program_pid() {
  local shell_pid stat rest
  shell_pid=$(tmux_cmd display-message -p -t "$TMUX_TARGET" '#{pane_pid}')
  for stat in /proc/[0-9]*/stat; do
    read -r rest <"$stat" 2>/dev/null || continue
    # Fields after the command name in parentheses: state, then the parent pid.
    rest=${rest##*) }
    set -- $rest
    if [[ "$2" == "$shell_pid" ]]; then
      stat=${stat#/proc/}
      echo "${stat%/stat}"
      return 0
    fi
  done
}

for signal in TERM HUP; do
  rm -f "$work/SIG.QLX"
  qlz_start_to_menu "$work" "$program"
  # Create SIG.QLX, then change its comment on the statistics screen and save it.
  qlz_create_catalog "$work/SIG" "first comment"
  qlz_open_statistics
  tmux_keys C-Home
  tmux_keys -l "second comment"
  tmux_keys F4
  tmux_wait_for "Leave program"

  pid=$(program_pid)
  [[ -n "$pid" ]] || tmux_fail "the program's process was not found"
  kill -s "$signal" "$pid"
  code=$(tmux_wait_exit 10)
  [[ "$code" == 0 ]] || tmux_fail "SIG$signal: exit code $code, expected 0"
  # The program's screen is gone: the terminal was restored.
  if tmux_screen | grep -qF "Leave program"; then
    tmux_fail "SIG$signal: the program's screen is still shown"
  fi
  python3 - "$work/SIG.QLX" <<'PY' || tmux_fail "SIG$signal: SIG.QLX is not the saved empty catalog"
import sys
data = open(sys.argv[1], "rb").read()
h = b"QLZ (c)Brindlex, Inc.\r\nQLZ Indexer   Version 0m1.00\r\nsecond comment\r\n\x1a"
assert data == h + b"\0" * (118 - len(h)) + b"\0\0", data
PY
  tmux_stop
done
echo "signal_e2e: passed"

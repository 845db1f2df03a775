#!/usr/bin/env bash
# The real program with a changed catalog open ends cleanly on every signal that would end
# it (here TERM, HUP, QUIT and USR1): exit code 0, the catalog file complete with the
# comment saved last, no journal left, the terminal modes given back (tmux leaves the
# alternate screen once the program restores the terminal). A crash signal restores the
# terminal too and ends the program by that signal. A signal while a retry prompt is up
# gives the retry up and ends the program; the catalog stays as it was.
# Usage: signal_e2e.sh PATH_TO_QLZINDEX
set -euo pipefail
source "$(dirname "$0")/tmux_lib.sh"
qlz_e2e_setup python3
program=$(realpath "$1")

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

for signal in TERM HUP QUIT USR1; do
  rm -f "$work/SIG.QLX"
  qlz_start_to_menu "$work" "$program"
  # Create SIG.QLX, then change its comment on the statistics screen and save it.
  qlz_create_catalog "$work/SIG" "first comment"
  qlz_open_statistics
  tmux_keys C-Home
  tmux_keys -l "second comment"
  tmux_keys F4
  qlz_wait_menu

  pid=$(program_pid)
  [[ -n "$pid" ]] || tmux_fail "the program's process was not found"
  kill -s "$signal" "$pid"
  code=$(tmux_wait_exit)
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
  [[ ! -e "$work/SIG.QLX-journal" ]] || tmux_fail "SIG$signal: the journal was left behind"
  tmux_stop
done

# A crash signal: the terminal is put back, and the program ends by that signal.
rm -f "$work/SIG.QLX"
qlz_start_to_menu "$work" "$program"
qlz_create_catalog "$work/SIG" "crash comment"
pid=$(program_pid)
[[ -n "$pid" ]] || tmux_fail "the program's process was not found"
kill -s SEGV "$pid"
code=$(tmux_wait_exit)
[[ "$code" == 139 ]] || tmux_fail "SIGSEGV: exit code $code, expected 139"
if tmux_screen | grep -qF "Leave program"; then
  tmux_fail "SIGSEGV: the program's screen is still shown"
fi
[[ $(stat -c %s "$work/SIG.QLX") == 120 ]] || tmux_fail "SIGSEGV: SIG.QLX is not complete"
tmux_stop

# Every fsync fails with EIO: loading a catalog whose free records it joins stops at the
# retry prompt for the journal; SIGHUP, SIGQUIT or SIGUSR1 then ends the program with the
# file untouched and no journal left.
if command -v strace >/dev/null && strace -o /dev/null true 2>/dev/null; then
  python3 - "$work/JOIN.QLX" <<'PY'
import struct, sys
h = b"QLZ (c)Brindlex, Inc.\r\nQLZ Indexer   Version 0m1.00\r\njoins\r\n\x1a"
free = lambda n: struct.pack("<HB", n - 3, 2) + b"\0" * (n - 3)
open(sys.argv[1], "wb").write(h + b"\0" * (118 - len(h)) + struct.pack("<H", 2) + free(300) + free(400))
PY
  before=$(sha256sum <"$work/JOIN.QLX")
  for signal in HUP QUIT USR1; do
    # The leak checker of a sanitizer build cannot run under strace.
    tmux_start "$work" env "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
      strace -f -o /dev/null -e trace=fsync -e inject=fsync:error=EIO:when=1+ "$program"
    tmux_wait_for "About QLZ INDEXER"
    tmux_keys x
    qlz_wait_menu
    tmux_press L
    tmux_keys Enter
    tmux_wait_for "JOIN"
    tmux_keys Enter
    tmux_wait_for "Press Enter to retry disk or press ESC to abort disk write."
    pid=$(program_pid)
    # The pane runs env, which became strace; the program is its child.
    for stat in /proc/[0-9]*/stat; do
      read -r rest <"$stat" 2>/dev/null || continue
      rest=${rest##*) }
      set -- $rest
      if [[ "$2" == "$pid" ]]; then
        pid=${stat#/proc/}
        pid=${pid%/stat}
        break
      fi
    done
    kill -s "$signal" "$pid"
    code=$(tmux_wait_exit)
    [[ "$code" == 0 ]] || tmux_fail "SIG$signal at the prompt: exit code $code, expected 0"
    if tmux_screen | grep -qF "retry disk"; then
      tmux_fail "SIG$signal at the prompt: the program's screen is still shown"
    fi
    [[ $(sha256sum <"$work/JOIN.QLX") == "$before" ]] ||
      tmux_fail "SIG$signal at the prompt: JOIN.QLX was changed"
    [[ ! -e "$work/JOIN.QLX-journal" ]] || tmux_fail "SIG$signal at the prompt: a journal was left"
    tmux_stop
  done
elif [[ "${CI:-}" == true ]]; then
  echo "FAIL: strace cannot trace here, the prompt case cannot run (CI=true)" >&2
  exit 1
else
  echo "strace cannot trace here: the prompt case is skipped"
fi
echo "signal_e2e: passed"

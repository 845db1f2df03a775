# Helpers for driving the real program in a tmux server of its own: start it in an
# 80 x 25 window, send keys, read the screen, wait until it settles. Source this file;
# every wait has a time limit and the server is killed on exit.
#
#   tmux_start DIR PROGRAM [ARGS...]   start PROGRAM in DIR (the pane stays after it ends)
#   tmux_keys KEY...                   send-keys (tmux key names: Escape, Enter, F1, a ...)
#   tmux_screen [-e]                   the visible screen (-e: with colours)
#   tmux_settle                        wait until the screen stops changing
#   tmux_wait_for TEXT [SECONDS]       wait until TEXT is on the screen (fails on timeout)
#   tmux_cursor                        "row col", 1-based
#   tmux_wait_exit [SECONDS]           wait for the program to end; prints its exit code
#   tmux_pane_state                    "1 ..." once the pane's command has ended, else "0 ..."
#   tmux_stop                          kill the server (also done on exit)
#   tmux_fail MESSAGE                  print MESSAGE and the screen, exit 1
#   qlz_e2e_setup [TOOL...]            skip (exit 77) unless tmux and every TOOL are
#                                      installed; make the scratch directory $work,
#                                      removed with the server on exit
#   qlz_start_to_menu DIR PROGRAM [ARGS...]  start the program, pass the information screen
#   qlz_create_catalog PATH COMMENT    main menu item 1 from the menu, back at the menu
#   qlz_open_statistics                item 6 (A twice) from item 1 or 2 of the menu
#   qlz_leave                          item 9 (L) from the menu; the program must end with 0

# Screens are compared as UTF-8 text: the program and tmux run in a UTF-8 locale whatever
# the caller's is (without one the program draws ASCII stand-ins).
if locale -a 2>/dev/null | grep -qix 'C.utf-\?8'; then
  export LC_ALL=C.UTF-8
fi

TMUX_SOCKET="qlz-e2e-$$-${RANDOM}"
TMUX_TARGET="main"

tmux_cmd() { tmux -L "$TMUX_SOCKET" -f /dev/null "$@"; }

tmux_stop() {
  tmux_cmd kill-server >/dev/null 2>&1 || true
  [[ -n "${TMUX_STATUS_FILE:-}" ]] && rm -f "$TMUX_STATUS_FILE"
  return 0
}
trap tmux_stop EXIT

tmux_start() {
  local dir=$1
  shift
  local command
  printf -v command '%q ' "$@"
  TMUX_STATUS_FILE=$(mktemp)
  rm -f "$TMUX_STATUS_FILE"
  # The exit code goes to a file: the tmux server sometimes leaves a finished pane's
  # process unreaped, and then never learns its status. The options are set before the
  # session exists, so the program starts with them.
  tmux_cmd start-server \; \
    set -g default-terminal tmux-256color \; \
    set -sg escape-time 0 \; \
    set -g remain-on-exit on \; \
    set -g status off \; \
    new-session -d -s "$TMUX_TARGET" -x 80 -y 25 -c "$dir" \
    "$command; echo \$? > $(printf '%q' "$TMUX_STATUS_FILE")" \
    || { echo "tmux could not start" >&2; exit 1; }
}

qlz_e2e_setup() {
  local tool
  for tool in tmux "$@"; do
    command -v "$tool" >/dev/null || { echo "$tool not installed: skipped"; exit 77; }
  done
  work=$(mktemp -d)
  trap 'tmux_stop; rm -rf "$work"' EXIT
}

tmux_keys() { tmux_cmd send-keys -t "$TMUX_TARGET" "$@"; }

tmux_screen() { tmux_cmd capture-pane -p -t "$TMUX_TARGET" "$@"; }

tmux_cursor() {
  tmux_cmd display-message -p -t "$TMUX_TARGET" '#{e|+:#{cursor_y},1} #{e|+:#{cursor_x},1}'
}

# Polls every 50 ms until two captures 200 ms apart agree (5 s at most).
tmux_settle() {
  local last="" now stable=0 tries=0
  while ((tries < 100)); do
    now="$(tmux_screen -e; tmux_cursor)"
    if [[ "$now" == "$last" ]]; then
      ((++stable >= 4)) && return 0
    else
      stable=0
      last=$now
    fi
    sleep 0.05
    ((++tries))
  done
  return 0
}

# "1 ..." once the pane's command has ended, "0 ..." while it runs.
tmux_pane_state() {
  tmux_cmd display-message -p -t "$TMUX_TARGET" '#{pane_dead} #{pane_dead_status}#{?pane_dead_signal,signal #{pane_dead_signal},}'
}

tmux_wait_for() {
  local text=$1 seconds=${2:-10}
  local tries=$((seconds * 20))
  while ((tries-- > 0)); do
    if tmux_screen | grep -qF -- "$text"; then
      tmux_settle
      return 0
    fi
    [[ "$(tmux_pane_state)" == 1* ]] && tmux_fail "the program ended while waiting for: $text"
    sleep 0.05
  done
  tmux_fail "timed out waiting for: $text"
}

tmux_wait_exit() {
  local seconds=${1:-10}
  local tries=$((seconds * 20))
  while ((tries-- > 0)); do
    if [[ -s "$TMUX_STATUS_FILE" ]]; then
      cat "$TMUX_STATUS_FILE"
      rm -f "$TMUX_STATUS_FILE"
      return 0
    fi
    sleep 0.05
  done
  tmux_fail "timed out waiting for the program to end (pane state: $(tmux_pane_state))"
}

tmux_fail() {
  echo "FAIL: $*" >&2
  echo "---- screen ----" >&2
  tmux_screen >&2 || true
  echo "----------------" >&2
  exit 1
}

# Steps of the program that several scripts take.
qlz_start_to_menu() {
  tmux_start "$@"
  tmux_wait_for "About QLZ INDEXER"
  tmux_keys x
  tmux_wait_for "Leave program"
}

qlz_create_catalog() {
  tmux_keys Enter
  tmux_wait_for "Type directory path and filename for catalog to create."
  tmux_keys -l "$1"
  tmux_keys Tab
  tmux_wait_for "Type a comment describing this new catalog."
  tmux_keys -l "$2"
  tmux_keys F4
  tmux_wait_for "Leave program"
}

qlz_open_statistics() {
  tmux_keys A
  tmux_settle
  tmux_keys A
  tmux_settle
  tmux_keys Enter
  tmux_wait_for "catalog entries"
}

qlz_leave() {
  tmux_keys L
  tmux_settle
  tmux_keys Enter
  local status
  status=$(tmux_wait_exit 10)
  [[ "$status" == "0" ]] || tmux_fail "exit code $status"
}

# Helpers for driving the real program in a tmux server of its own: start it in an
# 80 x 25 window, send keys, read the screen, wait for what a key brings. Source this
# file; every wait has a deadline on the clock and fails the test when it passes, and the
# server is killed on exit. A key counts as handled only when its effect shows: a text, a
# pattern, a cursor position, a changed screen, or the program's exit.
#
#   tmux_start DIR PROGRAM [ARGS...]   start PROGRAM in DIR (the pane stays after it ends)
#   tmux_keys KEY...                   send-keys (tmux key names: Escape, Enter, F1, a ...)
#   tmux_press KEY...                  send the keys, wait until the screen or cursor changes
#   tmux_screen [-e]                   the visible screen (-e: with colours)
#   tmux_wait_for TEXT [SECONDS]       wait until TEXT is on the screen
#   tmux_wait_match REGEX [SECONDS]    wait until a line of the screen matches REGEX (grep -E)
#   tmux_wait_gone TEXT [SECONDS]      wait until TEXT is no longer on the screen
#   tmux_wait_cursor ROW COL [WHAT]    wait until the cursor stands at ROW COL (1-based)
#   tmux_settle                        wait until a drawing has finished (fails at its limit)
#   screen_has TEXT                    tmux_wait_for with the message "screen does not show"
#   tmux_cursor                        "row col", 1-based
#   tmux_wait_exit [SECONDS]           wait for the program to end; prints its exit code
#   tmux_pane_state                    "1 ..." once the pane's command has ended, else "0 ..."
#   tmux_stop                          kill the server (also done on exit)
#   tmux_fail MESSAGE                  print MESSAGE and the screen, exit 1
#   qlz_skip REASON                    the test cannot run here: skipped (exit 77), but a
#                                      failure when CI=true, where every test must run
#   qlz_e2e_setup [TOOL...]            skip unless tmux and every TOOL are installed; make
#                                      the scratch directory $work, removed on exit
#   qlz_wait_menu                      wait until the main menu shows with nothing over it
#   qlz_start_to_menu DIR PROGRAM [ARGS...]  start the program, pass the information screen
#   qlz_create_catalog PATH COMMENT    main menu item 1 from the menu, back at the menu
#   qlz_open_statistics                item 6 (A twice) from item 1 or 2 of the menu
#   qlz_leave                          item 9 (L) from the menu; the program must end with 0
#
# The default deadline of a wait is QLZ_E2E_WAIT seconds (20): generous, since a loaded
# machine may hold the program back for seconds, and a wait ends as soon as it is met.

# Screens are compared as UTF-8 text: the program and tmux run in a UTF-8 locale whatever
# the caller's is (without one the program draws ASCII stand-ins).
if locale -a 2>/dev/null | grep -qix 'C.utf-\?8'; then
  export LC_ALL=C.UTF-8
fi

TMUX_SOCKET="qlz-e2e-$$-${RANDOM}"
TMUX_TARGET="main"
QLZ_E2E_WAIT=${QLZ_E2E_WAIT:-20}

qlz_skip() {
  if [[ "${CI:-}" == true ]]; then
    echo "FAIL: $* (CI=true: every end-to-end test must run)" >&2
    exit 1
  fi
  echo "$*: skipped"
  exit 77
}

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
  local command err tries=0
  printf -v command '%q ' "$@"
  TMUX_STATUS_FILE=$(mktemp)
  rm -f "$TMUX_STATUS_FILE"
  # The exit code goes to a file: the tmux server sometimes leaves a finished pane's
  # process unreaped, and then never learns its status. The options are set before the
  # session exists, so the program starts with them. A server still ending after
  # tmux_stop holds the socket and refuses the client ("server exited unexpectedly"):
  # the start is tried again once it has gone.
  while :; do
    if err=$(tmux_cmd start-server \; \
      set -g default-terminal tmux-256color \; \
      set -sg escape-time 0 \; \
      set -g remain-on-exit on \; \
      set -g status off \; \
      new-session -d -s "$TMUX_TARGET" -x 80 -y 25 -c "$dir" \
      "$command; echo \$? > $(printf '%q' "$TMUX_STATUS_FILE")" 2>&1); then
      return 0
    fi
    # The session may exist although the client lost its server on the way back.
    tmux_cmd has-session -t "$TMUX_TARGET" 2>/dev/null && return 0
    if ((++tries >= 50)); then
      echo "tmux could not start: $err" >&2
      exit 1
    fi
    tmux_cmd kill-server >/dev/null 2>&1 || true
    sleep 0.1
  done
}

qlz_e2e_setup() {
  local tool
  for tool in tmux "$@"; do
    command -v "$tool" >/dev/null || qlz_skip "$tool not installed"
  done
  work=$(mktemp -d)
  trap 'tmux_stop; rm -rf "$work"' EXIT
}

tmux_keys() { tmux_cmd send-keys -t "$TMUX_TARGET" "$@"; }

tmux_screen() { tmux_cmd capture-pane -p -t "$TMUX_TARGET" "$@"; }

tmux_cursor() {
  tmux_cmd display-message -p -t "$TMUX_TARGET" '#{e|+:#{cursor_y},1} #{e|+:#{cursor_x},1}'
}

# The screen with its colours and the cursor: what any key that was handled changes.
tmux_state() {
  tmux_screen -e
  tmux_cursor
}

# "1 ..." once the pane's command has ended, "0 ..." while it runs.
tmux_pane_state() {
  tmux_cmd display-message -p -t "$TMUX_TARGET" '#{pane_dead} #{pane_dead_status}#{?pane_dead_signal,signal #{pane_dead_signal},}'
}

# Polls every 50 ms until CONDITION (a command) succeeds; fails the test with WHAT when
# the program ends first or the deadline passes.
tmux_poll() {
  local seconds=$1 what=$2
  shift 2
  local deadline=$((SECONDS + seconds))
  while :; do
    "$@" && return 0
    [[ "$(tmux_pane_state)" == 1* ]] && tmux_fail "the program ended while waiting for: $what"
    ((SECONDS < deadline)) || tmux_fail "timed out waiting for: $what"
    sleep 0.05
  done
}

# The screen is read whole before grep looks at it: a grep that stops at its first match
# cannot cut the capture short and turn a match into a miss.
tmux_shows() { grep -qF -- "$1" <<<"$(tmux_screen)"; }
tmux_shows_match() { grep -qE -- "$1" <<<"$(tmux_screen)"; }
tmux_lacks() { ! grep -qF -- "$1" <<<"$(tmux_screen)"; }
tmux_cursor_at() { [[ "$(tmux_cursor)" == "$1" ]]; }
tmux_changed_from() { [[ "$(tmux_state)" != "$1" ]]; }

# A drawing has finished when two captures 200 ms apart agree: called once the awaited
# text is there, so that what is read next is not half drawn. Fails when the screen keeps
# changing for 10 s.
tmux_settle() {
  local last="" now stable=0 deadline=$((SECONDS + 10))
  while ((SECONDS < deadline)); do
    now=$(tmux_state)
    if [[ "$now" == "$last" ]]; then
      ((++stable >= 4)) && return 0
    else
      stable=0
      last=$now
    fi
    sleep 0.05
  done
  tmux_fail "the screen did not come to rest"
}

tmux_wait_for() {
  tmux_poll "${2:-$QLZ_E2E_WAIT}" "$1" tmux_shows "$1"
  tmux_settle
}

tmux_wait_match() {
  tmux_poll "${2:-$QLZ_E2E_WAIT}" "/$1/" tmux_shows_match "$1"
  tmux_settle
}

tmux_wait_gone() {
  tmux_poll "${2:-$QLZ_E2E_WAIT}" "$1 to go" tmux_lacks "$1"
  tmux_settle
}

tmux_wait_cursor() {
  tmux_poll "$QLZ_E2E_WAIT" "the cursor at $1 $2${3:+ ($3)}" tmux_cursor_at "$1 $2"
}

screen_has() {
  tmux_poll "$QLZ_E2E_WAIT" "$1 (screen does not show it)" tmux_shows "$1"
}

# For keys whose effect shows no text of its own (a bar that moves, a box that closes):
# the keys have been handled once the screen or the cursor is no longer what it was.
tmux_press() {
  local before
  before=$(tmux_state)
  tmux_keys "$@"
  tmux_poll "$QLZ_E2E_WAIT" "the screen to change after: $*" tmux_changed_from "$before"
  tmux_settle
}

tmux_wait_exit() {
  local seconds=${1:-$QLZ_E2E_WAIT}
  local deadline=$((SECONDS + seconds))
  while :; do
    if [[ -s "$TMUX_STATUS_FILE" ]]; then
      cat "$TMUX_STATUS_FILE"
      rm -f "$TMUX_STATUS_FILE"
      return 0
    fi
    ((SECONDS < deadline)) || break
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

# The labels of the main menu's first row of buttons: "Leave program" alone stays in sight
# beside a message box or a progress panel, this row does not.
QLZ_MENU='Create catalog .*Add entries .*Help'
qlz_wait_menu() { tmux_wait_match "$QLZ_MENU" "$@"; }

qlz_start_to_menu() {
  tmux_start "$@"
  tmux_wait_for "About QLZ INDEXER"
  tmux_keys x
  qlz_wait_menu
}

qlz_create_catalog() {
  tmux_keys Enter
  tmux_wait_for "Type directory path and filename for catalog to create."
  tmux_keys -l "$1"
  tmux_keys Tab
  tmux_wait_for "Type a comment describing this new catalog."
  tmux_keys -l "$2"
  tmux_keys F4
  tmux_wait_gone "Type a comment describing this new catalog."
  qlz_wait_menu
}

qlz_open_statistics() {
  tmux_press A
  tmux_press A
  tmux_keys Enter
  tmux_wait_for "catalog entries"
}

qlz_leave() {
  tmux_press L
  tmux_keys Enter
  local status
  status=$(tmux_wait_exit)
  [[ "$status" == "0" ]] || tmux_fail "exit code $status"
}

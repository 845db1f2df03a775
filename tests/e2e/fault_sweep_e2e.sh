#!/usr/bin/env bash
# Faults injected into the real program at every write and sync of a command: each
# scenario (load with joins, create, add into free space, add at the end of a 2499-entry
# catalog, delete of the last record after a free one, edit of an entry before free space,
# the comment save, a merge of entries and free records into a catalog with free
# space, a 2500-entry merge) runs once under strace to count its pwrite64 and fsync calls,
# then once for every call N with that call failed by EIO (the retry prompt answered with
# Enter, and with Esc) or ENOSPC, the sync failed by EROFS (Enter, Esc), or the program
# killed there (SIGKILL). After each run: the catalog loads through the core (putting back
# what a journal holds), every entry it held before is there, the command's own entries
# are whole or absent, no success was shown for a change that is not in the file, the
# program ended with code 0 and gave the terminal back (not after SIGKILL), and nothing
# left beside the catalog stops the next load.
# Usage: fault_sweep_e2e.sh QLZINDEX CATALOG_PROBE [short|full] [SCENARIO...]
#   short (the default, for ctest): EIO given up, ENOSPC and SIGKILL at the second and
#     the last write, EROFS given up at the second and last sync, of three scenarios;
#   full: every call of every scenario (the 2500-entry merge sampled), some minutes.
set -euo pipefail
self=$(realpath "$0")
here=$(dirname "$self")
source "$here/tmux_lib.sh"
for tool in tmux python3 strace; do
  command -v "$tool" >/dev/null || qlz_skip "$tool not installed"
done
strace -o /dev/null true 2>/dev/null || qlz_skip "strace cannot trace here"
program=$(realpath "$1")
probe=$(realpath "$2")

# One run: fault_sweep_e2e.sh QLZINDEX PROBE run DIR SCENARIO FAULT N ANSWER
# FAULT: none, eio, enospc, kill (pwrite64 N), erofs, fkill (fsync N). Prints one line:
# "PASS ..." or "FAIL ... reason".
if [[ "${3:-}" == "run" ]]; then
  dir=$4 scenario=$5 fault=$6 n=$7 answer=$8
  TMUX_SOCKET="qlz-sweep-$$-$RANDOM"
  label="$scenario $fault N=$n $answer"
  shots="$dir/screens.txt"
  : >"$shots"
  fail() {
    echo "FAIL $label: $*"
    tmux_stop
    exit 0
  }
  # A wait of the library that fails ends the run with its FAIL line.
  tmux_fail() { fail "$*"; }
  case $fault in
    none) inject=() ;;
    eio) inject=(-e inject=pwrite64:error=EIO:when="$n") ;;
    enospc) inject=(-e inject=pwrite64:error=ENOSPC:when="$n") ;;
    kill) inject=(-e inject=pwrite64:signal=SIGKILL:when="$n") ;;
    erofs) inject=(-e inject=fsync:error=EROFS:when="$n") ;;
    fkill) inject=(-e inject=fsync:signal=SIGKILL:when="$n") ;;
  esac
  killed=0
  [[ $fault == kill || $fault == fkill ]] && killed=1
  # The pane runs the program under strace and then records the terminal modes it left.
  tmux_start "$dir/work" bash -c \
    'strace -f -o "$1" -e trace=pwrite64,fsync "${@:3}"; rc=$?; stty -a >"$2" 2>&1; exit $rc' \
    sh "$dir/trace" "$dir/stty" "${inject[@]}" env ASAN_OPTIONS=detect_leaks=0 "$program"
  # Waits for a screen that grep (with MODE: -F for a fixed text, -E for an extended
  # regular expression) finds PATTERN in, answering retry prompts as ANSWER says and
  # noting every screen; returns 1 when the program ended first.
  prompts=0
  # Sends KEYS and waits until the screen or the cursor changes; returns 1 when the
  # program ended first (a fault may kill it at any write).
  press() {
    local before deadline=$((SECONDS + QLZ_E2E_WAIT))
    before=$(tmux_state)
    tmux_keys "$@"
    while [[ "$(tmux_state 2>/dev/null || true)" == "$before" ]]; do
      [[ "$(tmux_pane_state)" == 1* ]] && return 1
      ((SECONDS < deadline)) || fail "timed out waiting for the screen to change after: $*"
      sleep 0.05
    done
  }
  # Answers the retry prompt on the screen as ANSWER says, once it has been noted.
  answer_prompt() {
    echo "$1" >>"$shots"
    ((++prompts))
    if [[ $answer == enter ]]; then press Enter; else press Escape; fi
  }
  # Waits for a screen that grep (with MODE: -F for a fixed text, -E for an extended
  # regular expression) finds PATTERN in, answering retry prompts and noting every
  # screen; returns 1 when the program ended first.
  wait_screen() {
    local mode=$1 pattern=$2 screen deadline=$((SECONDS + QLZ_E2E_WAIT))
    while :; do
      screen=$(tmux_screen 2>/dev/null || true)
      if grep -qF "Press Enter to retry disk" <<<"$screen"; then
        answer_prompt "$screen" || return 1
        deadline=$((SECONDS + QLZ_E2E_WAIT))
        continue
      fi
      if grep -q "$mode" -- "$pattern" <<<"$screen"; then
        tmux_settle
        tmux_screen >>"$shots"
        return 0
      fi
      [[ "$(tmux_pane_state)" == 1* ]] && return 1
      ((SECONDS < deadline)) || fail "timed out waiting for: $pattern"
      sleep 0.05
    done
  }
  # Waits until TEXT has left the screen; returns 1 when the program ended first.
  gone() {
    local deadline=$((SECONDS + QLZ_E2E_WAIT))
    while tmux_screen 2>/dev/null | grep -qF -- "$1"; do
      [[ "$(tmux_pane_state)" == 1* ]] && return 1
      ((SECONDS < deadline)) || fail "timed out waiting for this to go: $1"
      sleep 0.05
    done
  }
  drive() { wait_screen -F "$1"; }
  drive_any() { wait_screen -E "$1"; }
  # Passes a message box (any key) when one shows TEXT; the screens are kept.
  pass_message() {
    if tmux_screen | grep -qF -- "$1"; then
      press Space || return 1
    fi
  }
  ended=0
  steps() {
    drive "About QLZ INDEXER" || return 1
    tmux_keys x
    drive_any "$QLZ_MENU" || return 1
    case $scenario in
      create)
        tmux_keys Enter
        drive "Type directory path and filename for catalog to create." || return 1
        tmux_keys -l "$dir/work/NEW"
        tmux_keys Tab
        drive "Type a comment describing this new catalog." || return 1
        tmux_keys -l "swept create"
        tmux_keys F4
        drive_any "$QLZ_MENU|The file was not created\." || return 1
        if tmux_screen | grep -qF "The file was not created."; then
          tmux_keys Space
          drive "Type a comment describing this new catalog." || return 1
          tmux_keys Escape
          drive_any "$QLZ_MENU" || return 1
        fi
        ;;
      *)
        press L || return 1
        tmux_keys Enter
        drive "LOAD an existing file" || return 1
        tmux_keys Enter
        drive_any "$QLZ_MENU|Please check the disk and try again\." || return 1
        pass_message "Please check the disk and try again." || return 1
        drive_any "$QLZ_MENU" || return 1
        ;;
    esac
    case $scenario in
      add | append)
        press A || return 1
        tmux_keys Enter
        drive "Catalog Entry" || return 1
        tmux_keys -l "Sweep Entry"
        tmux_keys F4
        drive "IS THIS ENTRY CORRECT? (Y/N)" || return 1
        tmux_keys y
        # Stored: the blank form; not stored: a message, then the form with the entry,
        # abandoned (which ends the command).
        # The blank form shows only filler dots in its title.
        drive_any "Title: \[····|could not be written to disk|not enough free disk space" ||
          return 1
        if tmux_screen | grep -qE "could not be written to disk|not enough free disk space"; then
          press Space || return 1
          tmux_keys Escape
          drive "Are you sure you want to abandon this entry" || return 1
          tmux_keys y
        else
          tmux_keys Escape
        fi
        drive_any "$QLZ_MENU" || return 1
        ;;
      delete | edit)
        # Item 5 (B from item 2), browse by title, the viewer.
        press B || return 1
        tmux_keys Enter
        drive "Browse and Search" || return 1
        press B || return 1
        tmux_keys Enter
        drive "Catalog Entries" || return 1
        if [[ $scenario == delete ]]; then
          # Delta Draw, the file's last record, after a free one.
          press Down Down || return 1
        fi
        tmux_keys Enter
        drive "Entry Viewer" || return 1
        if [[ $scenario == delete ]]; then
          tmux_keys Delete
          drive "Are you sure you want to permanently DELETE this entry?" || return 1
          tmux_keys y
          gone "Are you sure you want to permanently DELETE this entry?" || return 1
          drive_any "Entry Viewer|error occurred while trying to delete" || return 1
          if tmux_screen | grep -qF "error occurred while trying to delete"; then
            tmux_keys Space
            drive "Entry Viewer" || return 1
          fi
        else
          # Alpha Writer, the first record, before free space.
          tmux_keys F4
          drive "Use Tab and Enter to move between fields." || return 1
          tmux_keys End
          tmux_keys -l " Two"
          tmux_keys F4
          drive "IS THIS ENTRY CORRECT? (Y/N)" || return 1
          tmux_keys y
          gone "IS THIS ENTRY CORRECT? (Y/N)" || return 1
          drive_any "Entry Viewer|edited entry could not be written" || return 1
          if tmux_screen | grep -qF "edited entry could not be written"; then
            press Space || return 1
            tmux_keys Escape
            drive "Are you sure you want to abandon this entry" || return 1
            tmux_keys y
            drive "Entry Viewer" || return 1
          fi
        fi
        tmux_keys Escape
        drive "Catalog Entries" || return 1
        tmux_keys Escape
        drive "Browse and Search" || return 1
        tmux_keys Escape
        drive_any "$QLZ_MENU" || return 1
        ;;
      comment)
        press A || return 1
        press A || return 1
        tmux_keys Enter
        drive "catalog entries" || return 1
        tmux_keys C-Home
        tmux_keys -l "swept comment"
        tmux_keys F4
        drive_any "$QLZ_MENU|could not be written to disk" || return 1
        if tmux_screen | grep -qF "could not be written to disk"; then
          tmux_keys Space
          drive_any "$QLZ_MENU" || return 1
        fi
        ;;
      merge | bigmerge)
        press M || return 1
        tmux_keys Enter
        drive "MERGE an existing file" || return 1
        press Down || return 1
        tmux_keys Enter
        # Until the chooser has gone, the loop below could take its screen for the end.
        gone "MERGE an existing file" || return 1
        # The messages after the count (a store error, then the merged count) each wait
        # for a key; the menu comes back after the last.
        local screen deadline=$((SECONDS + 3 * QLZ_E2E_WAIT))
        while :; do
          screen=$(tmux_screen 2>/dev/null || true)
          if grep -qF "Press Enter to retry disk" <<<"$screen"; then
            answer_prompt "$screen" || return 1
            continue
          fi
          grep -qE "$QLZ_MENU" <<<"$screen" && break
          if grep -qE "entries were merged|maximum number|disk error|aborted|not enough" <<<"$screen"; then
            tmux_settle
            tmux_screen >>"$shots"
            press Space || return 1
            continue
          fi
          [[ "$(tmux_pane_state)" == 1* ]] && return 1
          ((SECONDS < deadline)) || fail "timed out in the merge"
          sleep 0.05
        done
        ;;
    esac
    tmux_keys Escape
    drive "Are you sure you want to leave QLZ INDEXER?" || return 1
    tmux_keys y
  }
  steps || ended=1
  code=$(tmux_wait_exit 30)
  alt=$(tmux_cmd display-message -p -t "$TMUX_TARGET" '#{alternate_on}')
  tmux_screen >>"$shots"
  tmux_stop

  if ((killed)); then
    [[ $code == 137 ]] || fail "exit code $code after SIGKILL"
  else
    ((ended == 0)) || fail "the program ended before the command was done (code $code)"
    [[ $code == 0 ]] || fail "exit code $code"
    [[ $alt == 0 ]] || fail "the terminal was left on the alternate screen"
    grep -qE '(^| )icanon( |$)' "$dir/stty" && grep -qE '(^| )echo( |$)' "$dir/stty" \
      || fail "the terminal modes were not restored: $(head -c 300 "$dir/stty")"
    for left in "$dir"/work/*-journal "$dir"/work/*-new; do
      [[ -e "$left" ]] && fail "left behind: ${left##*/}"
    done
  fi
  # The files as the next program finds them, checked on a copy.
  rm -rf "$dir/check"
  cp -a "$dir/work" "$dir/check"
  target=CAT.QLX
  [[ $scenario == create ]] && target=NEW.QLX
  if [[ $scenario == create && ! -e "$dir/check/NEW.QLX" ]]; then
    got="absent"
    # Nothing left stops the next create of that name.
    out=$("$probe" create "$dir/check/NEW.QLX" "again" 2>&1) || fail "the next create fails: $out"
  else
    got=$("$probe" list "$dir/check/$target" 2>&1) || fail "the catalog does not load: $got"
    for left in "$dir"/check/*-journal "$dir"/check/*-new; do
      [[ -e "$left" ]] && fail "left behind after the next load: ${left##*/}"
    done
  fi
  printf '%s\n' "$got" >"$dir/got.txt"
  verdict=$(python3 "$here/fault_sweep_check.py" "$scenario" "$dir" "$killed") ||
    fail "$verdict"
  echo "PASS $label"
  exit 0
fi

mode=${3:-short}
shift $(($# >= 3 ? 3 : $#))
scenarios=("$@")
if ((${#scenarios[@]} == 0)); then
  if [[ $mode == full ]]; then
    scenarios=(load create add append delete edit comment merge bigmerge)
  else
    scenarios=(load add merge)
  fi
fi
jobs=${QLZ_SWEEP_JOBS:-6}
root=$(mktemp -d)
[[ -n "${QLZ_SWEEP_KEEP:-}" ]] && echo "runs kept in $root" || trap 'rm -rf "$root"' EXIT

# The starting files of each scenario: CAT.QLX is the catalog the command changes.
prepare() {
  local t="$root/template-$1"
  mkdir -p "$t/work"
  case $1 in
    load) "$probe" free "$t/work/CAT.QLX" "free records" ;;
    create) ;;
    add | comment | merge | bigmerge | delete | edit)
      "$probe" free "$t/work/CAT.QLX" "free records"
      # Loaded once, so that its free records are joined and the load writes nothing.
      "$probe" list "$t/work/CAT.QLX" >/dev/null
      ;;
    append) "$probe" big "$t/work/CAT.QLX" "nearly full" 2499 ;;
  esac
  case $1 in
    merge) "$probe" free "$t/work/SRC.QLX" "to merge" "Merged " ;;
    bigmerge) "$probe" big "$t/work/SRC.QLX" "full source" 2500 ;;
  esac
  if [[ -e "$t/work/CAT.QLX" ]]; then
    cp -a "$t/work" "$t/scratch"
    "$probe" list "$t/scratch/CAT.QLX" >"$t/before.txt"
    rm -rf "$t/scratch"
  else
    echo ok >"$t/before.txt"
  fi
  if [[ -e "$t/work/SRC.QLX" ]]; then
    cp -a "$t/work" "$t/scratch"
    "$probe" list "$t/scratch/SRC.QLX" >"$t/source.txt"
    rm -rf "$t/scratch"
  fi
  cp -a "$t/work" "$t/work.orig"
}

# A fresh copy of the template for one run; prints the run's folder.
run_dir() {
  local d="$root/run-$1-$2-$3-$4"
  rm -rf "$d"
  cp -a "$root/template-$1" "$d"
  echo "$d"
}

one_run() { bash "$self" "$program" "$probe" run "$(run_dir "$@")" "$@"; }
export -f one_run run_dir
export self program probe root

# The calls of each scenario, counted on a run without faults.
specs=()
for s in "${scenarios[@]}"; do
  prepare "$s"
  result=$(one_run "$s" none 0 enter)
  [[ $result == PASS* ]] || { echo "$result"; echo "the run without faults failed"; exit 1; }
  trace="$root/run-$s-none-0-enter/trace"
  writes=$(grep -cE '^[0-9]+ +pwrite64\(' "$trace" || true)
  syncs=$(grep -cE '^[0-9]+ +fsync\(' "$trace" || true)
  echo "$s: $writes pwrite64 and $syncs fsync calls"
  picks() {
    local total=$1 i
    if [[ $mode == full && ($s != bigmerge || $total -le 40) ]]; then
      seq 1 "$total"
    elif [[ $mode == full ]]; then
      # Every call of the first batch and of the last, every 97th between.
      { seq 1 12; seq 13 97 "$total"; seq $((total > 12 ? total - 11 : 1)) "$total"; } | sort -nu
    else
      # The second and the last call (the issue's own example fails a load's second).
      printf '%s\n' $((total > 1 ? 2 : 1)) "$total" | sort -nu
    fi
  }
  write_faults=("eio enter" "eio esc" "enospc enter" "kill enter")
  sync_faults=("erofs enter" "erofs esc" "fkill enter")
  if [[ $mode != full ]]; then
    write_faults=("eio esc" "enospc enter" "kill enter")
    sync_faults=("erofs esc")
  fi
  for n in $(picks "$writes"); do
    for f in "${write_faults[@]}"; do
      set -- $f
      specs+=("$s $1 $n $2")
    done
  done
  for n in $(picks "$syncs"); do
    for f in "${sync_faults[@]}"; do
      set -- $f
      specs+=("$s $1 $n $2")
    done
  done
done

echo "${#specs[@]} runs, $jobs at a time"
printf '%s\n' "${specs[@]}" | xargs -P "$jobs" -L 1 bash -c 'one_run "$@"' sh >"$root/results.txt"
pass=$(grep -c '^PASS' "$root/results.txt" || true)
failed=$(grep -c '^FAIL' "$root/results.txt" || true)
for s in "${scenarios[@]}"; do
  echo "$s: $(grep -c "^PASS $s " "$root/results.txt" || true) passed," \
    "$(grep -c "^FAIL $s " "$root/results.txt" || true) failed"
done
grep '^FAIL' "$root/results.txt" | sort || true
echo "fault sweep ($mode): $pass passed, $failed failed of ${#specs[@]}"
((failed == 0 && pass == ${#specs[@]}))

#!/usr/bin/env bash
# A catalog on media the user may not write, as a newcomer meets it: the installed sample
# opened straight from share/qlzindex, and copied into a folder made read-only (chmod
# 555, the file 444), by an unprivileged user (uid 65534 when the test runs as root). The program says once that
# the catalog is write-protected; browsing, a title search and printing an entry to the
# P= file work; an edit meets the write-protect prompt, Esc gives it up with the failed
# write's message and the file stays byte for byte. qlzcat's reading commands give the
# same output as on a writable copy. Then the folder is made writable and the edit is
# repeated: Enter at the prompt stores it. As root, the same catalog under a read-only
# bind mount opens write-protected too (skipped when mount is refused).
# Usage: write_protect_e2e.sh BUILD_DIR
set -euo pipefail
source "$(dirname "$0")/tmux_lib.sh"
qlz_e2e_setup sha256sum
build=$(realpath "$1")
chmod 755 "$work"
prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
program="$prefix/bin/qlzindex"
qlzcat="$prefix/bin/qlzcat"

# Who runs the programs: an unprivileged user, for whom permissions hold.
as_user=()
if [[ $EUID == 0 ]]; then
  if setpriv --reuid=65534 --regid=65534 --clear-groups true 2>/dev/null; then
    as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  elif runuser -u "$(getent passwd 65534 | cut -d: -f1)" -- true 2>/dev/null; then
    as_user=(runuser -u "$(getent passwd 65534 | cut -d: -f1)" --)
  else
    qlz_skip "neither setpriv nor runuser can run as uid 65534"
  fi
fi
"${as_user[@]}" test -x "$program" || qlz_skip "the program is out of reach of uid 65534"

mkdir -p "$work/home" "$work/out" "$work/ro" "$work/copy"
chmod 777 "$work/home" "$work/out"
cp "$prefix/share/qlzindex/SAMPLE.QLX" "$work/ro/SAMPLE.QLX"
cp "$prefix/share/qlzindex/SAMPLE.QLX" "$work/copy/SAMPLE.QLX"
chmod 444 "$work/ro/SAMPLE.QLX"
chmod 555 "$work/ro"
# A short mount point for the bind mount, so that the prompt names it whole.
mnt=$(mktemp -d /tmp/qwp.XXXX)
chmod 755 "$mnt"
# The test's own files are removed whatever the permissions say.
cleanup() {
  tmux_stop
  if mountpoint -q "$mnt" 2>/dev/null; then umount "$mnt" || true; fi
  rmdir "$mnt" 2>/dev/null || true
  chmod -R u+w "$work" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
before=$(sha256sum <"$work/ro/SAMPLE.QLX")
user_env=(env HOME="$work/home" LC_ALL="${LC_ALL:-C.UTF-8}")

unchanged() {
  [[ "$(sha256sum <"$work/ro/SAMPLE.QLX")" == "$before" ]] || tmux_fail "$1: the catalog was written"
  [[ ! -e "$work/ro/SAMPLE.QLX-journal" ]] || tmux_fail "$1: a journal was left"
}

start_on_sample() {
  tmux_stop
  tmux_start "$work/ro" "${user_env[@]}" "${as_user[@]}" "$program" "P=$work/out/printout" \
    "$work/ro/SAMPLE.QLX"
  tmux_wait_for "About QLZ INDEXER"
  tmux_keys x
}

# From the main menu: a title search for "chess", the first match in the viewer.
view_first_chess() {
  tmux_keys B
  tmux_wait_cursor 17 31 "item 5"
  tmux_keys Enter
  tmux_wait_for "Browse and Search"
  tmux_press S
  tmux_keys Enter
  tmux_wait_for "Search for:"
  tmux_keys -l chess
  tmux_keys Enter
  tmux_wait_for "Catalog Entries"
  screen_has 'Only 1 entry contains "chess" in its Title field'
  tmux_keys Enter
  tmux_wait_for "Entry Viewer"
}

# From the viewer: F4 edits, the title gets " Deluxe", F4 and y store.
edit_title() {
  tmux_keys F4
  tmux_wait_for "Title: ["
  tmux_keys End
  tmux_keys -l " Deluxe"
  tmux_keys F4
  tmux_wait_for "IS THIS ENTRY CORRECT? (Y/N)"
  tmux_keys y
}

# Esc in the form, and y to the question whether to leave it unsaved.
abandon_form() {
  tmux_keys Escape
  tmux_wait_for "Are you sure you want to abandon this entry"
  tmux_keys y
  tmux_wait_for "Entry Viewer"
}

back_to_menu() {
  local _
  for _ in 1 2 3 4; do
    tmux_shows_match "$QLZ_MENU" && return 0
    tmux_press Escape
  done
  qlz_wait_menu
}

# 0. The installed sample itself, straight from share/qlzindex (not the user's to write
# when the test runs as root): it opens write-protected, and a search finds its entries.
if ((${#as_user[@]} > 0)); then
  installed=$(sha256sum <"$prefix/share/qlzindex/SAMPLE.QLX")
  tmux_stop
  tmux_start "$work/home" "${user_env[@]}" "${as_user[@]}" "$program" \
    "$prefix/share/qlzindex/SAMPLE.QLX"
  tmux_wait_for "About QLZ INDEXER"
  tmux_keys x
  tmux_wait_for 'The catalog "SAMPLE.QLX" is write-protected.'
  tmux_keys x
  qlz_wait_menu
  view_first_chess
  back_to_menu
  qlz_leave
  [[ "$(sha256sum <"$prefix/share/qlzindex/SAMPLE.QLX")" == "$installed" ]] \
    || tmux_fail "the installed sample was written"
fi

# 1. Write-protected: the notice, once.
start_on_sample
tmux_wait_for 'The catalog "SAMPLE.QLX" is write-protected.'
screen_has "It can be browsed, searched and printed; a change asks for write access."
tmux_keys x
qlz_wait_menu
tmux_screen | grep -qF "write-protected" && tmux_fail "the notice stayed"
unchanged "load"

# Browse by title: every entry of the sample.
tmux_press B
tmux_keys Enter
tmux_wait_for "Browse and Search"
tmux_keys Enter
tmux_wait_for "Catalog Entries"
entries=$("$qlzcat" stats "$work/copy/SAMPLE.QLX" | sed -n "s/^Entries: *//p")
screen_has "Catalog file \"SAMPLE.QLX\" contains $entries total entries"
back_to_menu

# A title search, the viewer, F5 to the printer file.
view_first_chess
title=$(tmux_screen | sed -n 's/.*Title: \[\([^]·]*\).*/\1/p' | head -n 1 | sed 's/ *$//')
[[ -n "$title" ]] || tmux_fail "no title in the viewer"
tmux_keys F5
tmux_wait_for "Press P to print this entry or press ESC to cancel."
tmux_keys p
tmux_wait_gone "Press P to print this entry or press ESC to cancel."
grep -qF "Title:  $title" "$work/out/printout" || tmux_fail "the printout lacks the title $title"

# An edit: the write-protect prompt with the mount point; Esc gives up.
edit_title
tmux_wait_for "Please remove the write-protect tab from disk in drive"
screen_has "Press Enter to retry disk or press ESC to abort disk write."
tmux_keys Escape
tmux_wait_for "A disk error occurred while writing to the catalog file."
tmux_keys x
tmux_wait_gone "A disk error occurred while writing to the catalog file."
# The form is still there with what was typed.
screen_has "$title Deluxe"
unchanged "edit given up"
abandon_form
back_to_menu
qlz_leave
unchanged "leave"

# qlzcat's reading commands: the same output as on the writable copy.
for command in check export stats keywords dups; do
  (cd "$work/copy" && "$qlzcat" "$command" SAMPLE.QLX) >"$work/out/copy.$command" 2>&1 || true
  (cd "$work/ro" && "${as_user[@]}" "$qlzcat" "$command" SAMPLE.QLX) >"$work/out/ro.$command" 2>&1 \
    || true
  cmp -s "$work/out/copy.$command" "$work/out/ro.$command" \
    || { echo "FAIL: qlzcat $command differs on the write-protected catalog"; exit 1; }
done
unchanged "qlzcat"

# 2. The same edit, the folder and file made writable while the prompt is up: Enter
# stores it.
start_on_sample
tmux_wait_for 'The catalog "SAMPLE.QLX" is write-protected.'
tmux_keys x
qlz_wait_menu
view_first_chess
edit_title
tmux_wait_for "Please remove the write-protect tab from disk in drive"
chmod 777 "$work/ro"
chmod 666 "$work/ro/SAMPLE.QLX"
tmux_keys Enter
tmux_wait_for "Entry Viewer"
screen_has "$title Deluxe"
back_to_menu
qlz_leave
"$qlzcat" export "$work/ro/SAMPLE.QLX" | grep -qF "$title Deluxe" \
  || { echo "FAIL: the edit was not stored"; exit 1; }
[[ ! -e "$work/ro/SAMPLE.QLX-journal" ]] || { echo "FAIL: a journal was left"; exit 1; }
"$qlzcat" check "$work/ro/SAMPLE.QLX" >/dev/null || { echo "FAIL: check after the edit"; exit 1; }

# 3. A read-only bind mount, where mounting is allowed.
if [[ $EUID == 0 ]] && mount --bind -o ro "$work/copy" "$mnt" 2>/dev/null; then
  if touch "$mnt/probe" 2>/dev/null; then
    echo "the bind mount is writable: its part skipped"
  else
    mounted=$(sha256sum <"$mnt/SAMPLE.QLX")
    tmux_stop
    tmux_start "$mnt" "$program" "$mnt/SAMPLE.QLX"
    tmux_wait_for "About QLZ INDEXER"
    tmux_keys x
    tmux_wait_for 'The catalog "SAMPLE.QLX" is write-protected.'
    tmux_keys x
    qlz_wait_menu
    view_first_chess
    edit_title
    tmux_wait_for "Please remove the write-protect tab from disk in drive$mnt:."
    tmux_keys Escape
    tmux_wait_for "A disk error occurred while writing to the catalog file."
    tmux_keys x
    tmux_wait_gone "A disk error occurred while writing to the catalog file."
    abandon_form
    back_to_menu
    qlz_leave
    [[ "$(sha256sum <"$mnt/SAMPLE.QLX")" == "$mounted" ]] || { echo "FAIL: the mounted catalog changed"; exit 1; }
  fi
  umount "$mnt"
else
  echo "no read-only bind mount here: its part skipped"
fi
echo "write-protect end-to-end: passed"

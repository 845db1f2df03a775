#!/usr/bin/env bash
# Two instances of the real program on one catalog: while the first has CAT.QLX loaded,
# the second can neither load it nor merge it into its own catalog (each says the catalog
# is in use), and CAT.QLX stays byte for byte; once the first has ended, the second loads
# it. A merge through a hard link to the open catalog is refused as a merge with itself.
# Usage: lock_e2e.sh QLZINDEX CATALOG_PROBE
set -euo pipefail
source "$(dirname "$0")/tmux_lib.sh"
qlz_e2e_setup
program=$(realpath "$1")
probe=$(realpath "$2")
mkdir "$work/a" "$work/b"
"$probe" free "$work/a/CAT.QLX" "shared catalog"
"$probe" free "$work/b/OWN.QLX" "second catalog" "Own "
# Joined once, so that loading writes nothing and the checksum tells any write.
"$probe" list "$work/a/CAT.QLX" >/dev/null
"$probe" list "$work/b/OWN.QLX" >/dev/null
before=$(sha256sum <"$work/a/CAT.QLX")

# Item 2 from wherever the menu stands: C goes to item 1, L from there to item 2.
open_load() {
  tmux_keys C
  tmux_wait_cursor 13 5 "item 1"
  tmux_keys L
  tmux_wait_cursor 17 5 "item 2"
  tmux_keys Enter
  tmux_wait_for "LOAD an existing file"
}

# The first instance loads CAT.QLX and stays at the menu.
qlz_start_to_menu "$work/a" "$program"
open_load
tmux_keys Enter
qlz_wait_menu

# The second, in a session of its own on the same server.
TMUX_TARGET=second
tmux_cmd new-session -d -s second -x 80 -y 25 -c "$work/b" "$(printf '%q' "$program")"
tmux_wait_for "About QLZ INDEXER"
tmux_keys x
qlz_wait_menu
# It loads its own catalog.
open_load
tmux_keys Enter
qlz_wait_menu
# OWN.QLX is loaded now; merging CAT.QLX (through a link in b/) is refused as in use.
ln -s "$work/a/CAT.QLX" "$work/b/ZCAT.QLX"
tmux_press M
tmux_keys Enter
tmux_wait_for "MERGE an existing file"
tmux_press Down
tmux_keys Enter
tmux_wait_for "is in use by another program."
screen_has "The catalog \"ZCAT.QLX\" is in use by another program."
tmux_keys Space
qlz_wait_menu
# Loading it is refused the same way.
open_load
tmux_press Down
tmux_keys Enter
tmux_wait_for "is in use by another program."
tmux_keys Space
qlz_wait_menu
[[ $(sha256sum <"$work/a/CAT.QLX") == "$before" ]] || tmux_fail "CAT.QLX was changed"

# The first instance: a merge of a hard link to its own catalog is a merge with itself.
TMUX_TARGET=main
ln "$work/a/CAT.QLX" "$work/a/LINK.QLX"
tmux_press M
tmux_keys Enter
tmux_wait_for "MERGE an existing file"
tmux_press Down
tmux_screen | grep -qE "LINK +\.QLX" || tmux_fail "LINK.QLX is not listed"
tmux_keys Enter
tmux_wait_for "You cannot merge a file with itself."
tmux_keys Space
qlz_wait_menu
tmux_keys Escape
tmux_wait_for "Are you sure you want to leave QLZ INDEXER?"
tmux_keys y
code=$(tmux_wait_exit)
[[ $code == 0 ]] || tmux_fail "the first instance ended with $code"
[[ $(sha256sum <"$work/a/CAT.QLX") == "$before" ]] || tmux_fail "CAT.QLX was changed"

# With the first instance gone, the second loads CAT.QLX.
TMUX_TARGET=second
open_load
tmux_press Down
tmux_keys Enter
qlz_wait_menu
tmux_screen | grep -qF "in use" && tmux_fail "CAT.QLX is still in use"
tmux_press A
tmux_press A
tmux_keys Enter
tmux_wait_for "catalog entries"
screen_has "shared catalog"
screen_has "4 catalog entries"
echo "lock end-to-end: passed"

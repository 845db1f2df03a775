#!/usr/bin/env bash
# A fresh copy of the source tree (the files git knows of, as they are now): bash
# scripts/run builds the program and opens it on a copy of the sample catalog, whose
# entry count shows on the statistics screen and in the browser. A second run keeps the
# edited copy. What the run command built is enough for cmake --install.
# Usage: run_e2e.sh SOURCE_DIR
set -euo pipefail
source "$(dirname "$0")/tmux_lib.sh"
qlz_e2e_setup git
src=$(realpath "$1")
git -C "$src" rev-parse --git-dir >/dev/null 2>&1 || qlz_skip "not a git checkout"
clone="$work/clone"
mkdir "$clone"
(cd "$src" && git ls-files -z --cached --others --exclude-standard \
  | while IFS= read -r -d '' f; do [[ -e "$f" ]] && printf '%s\0' "$f"; done \
  | tar --null -T - -cf -) | tar -xf - -C "$clone"
entries=$(grep -c '^Title:' "$clone/data/sample/sample.txt")

run_to_statistics() {
  # The first run builds the program: allow for it.
  tmux_start "$clone" bash scripts/run
  tmux_wait_for "About QLZ INDEXER" 540
  tmux_keys x
  qlz_wait_menu 20
  qlz_open_statistics
}

run_to_statistics
tmux_screen | grep -qF "$clone/build/sample/SAMPLE.QLX" || tmux_fail "the sample copy is not the open catalog"
tmux_screen | grep -qF "$entries catalog entries" || tmux_fail "not $entries entries"
tmux_keys Escape
qlz_wait_menu
# Browse by title (item 5, the first line of its list): every entry is listed.
tmux_press B
tmux_keys Enter
tmux_wait_for "Browse by Title"
tmux_keys Enter
tmux_wait_for "contains $entries total entries"
tmux_press Escape
tmux_keys Escape
qlz_wait_menu
qlz_leave
tmux_stop

# The user's copy is emptied (the header and a count of 0): the next run opens it as it is.
copy="$clone/build/sample/SAMPLE.QLX"
head -c 118 "$copy" >"$work/empty.qlx"
printf '\0\0' >>"$work/empty.qlx"
cp "$work/empty.qlx" "$copy"
run_to_statistics
tmux_screen | grep -qF "0 catalog entries" || tmux_fail "the edited copy was replaced"
tmux_keys Escape
qlz_wait_menu
tmux_press L
tmux_keys Enter
tmux_wait_exit >/dev/null
cmp -s "$copy" "$work/empty.qlx" || tmux_fail "the copy changed"
cmake --install "$clone/build" --prefix "$work/prefix" >"$work/install.log" 2>&1 \
  || tmux_fail "cmake --install after the run command: $(tail -3 "$work/install.log")"
for f in bin/qlzindex bin/qlzcat share/qlzindex/VUZODUZA.TSL share/qlzindex/SAMPLE.QLX \
         share/man/man1/qlzcat.1.gz share/doc/qlzindex/copyright; do
  [[ -f "$work/prefix/$f" ]] || tmux_fail "$f was not installed after the run command"
done
echo "run end-to-end: passed"

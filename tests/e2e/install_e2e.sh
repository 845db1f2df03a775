#!/usr/bin/env bash
# cmake --install into a temporary prefix: the files land where they belong, and the
# installed program, started from a directory without its screen library, finds the
# library under the prefix (bin/../share/qlzindex) and loads a copy of the installed
# sample; --version and --help answer without a terminal; qlzcat checks the sample, and
# refuses to change the copy while the program has it open; the installed man pages
# render.
# Usage: install_e2e.sh BUILD_DIR SAMPLE_SOURCE
set -euo pipefail
source "$(dirname "$0")/tmux_lib.sh"
qlz_e2e_setup
build=$(realpath "$1")
source_txt=$2
prefix="$work/some prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null

for f in bin/qlzindex bin/qlzcat share/qlzindex/VUZODUZA.TSL share/qlzindex/SAMPLE.QLX \
         share/man/man1/qlzindex.1.gz share/man/man1/qlzcat.1.gz; do
  [[ -f "$prefix/$f" ]] || { echo "FAIL: $f was not installed"; exit 1; }
done
"$prefix/bin/qlzindex" --version | grep -q '^qlzindex ' || { echo "FAIL: --version"; exit 1; }
help=$("$prefix/bin/qlzindex" --help) || { echo "FAIL: --help ended with an error"; exit 1; }
grep -q '^Usage: qlzindex ' <<<"$help" || { echo "FAIL: --help: $help"; exit 1; }
"$prefix/bin/qlzcat" check "$prefix/share/qlzindex/SAMPLE.QLX" >/dev/null \
  || { echo "FAIL: qlzcat check of the installed sample"; exit 1; }
if command -v man >/dev/null; then
  for page in qlzindex qlzcat; do
    errors=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$prefix/share/man/man1/$page.1.gz" 2>&1 >/dev/null)
    [[ -z "$errors" ]] || { echo "FAIL: $page(1): $errors"; exit 1; }
  done
fi

entries=$(grep -c '^Title:' "$source_txt")
mkdir "$work/cwd"
cp "$prefix/share/qlzindex/SAMPLE.QLX" "$work/cwd/MINE.QLX"
qlz_start_to_menu "$work/cwd" "$prefix/bin/qlzindex" MINE.QLX
qlz_open_statistics
tmux_screen | grep -qF "$entries catalog entries" || tmux_fail "the sample's $entries entries are not shown"
# While the program has the catalog open, qlzcat's writing commands leave it alone.
cp "$work/cwd/MINE.QLX" "$work/mine.before"
set +e
(cd "$work/cwd" && "$prefix/bin/qlzcat" keywords --rename arcade action MINE.QLX) 2>"$work/refused"
refused=$?
set -e
[[ $refused == 1 ]] || tmux_fail "qlzcat changed a catalog open in qlzindex (status $refused)"
grep -q 'MINE.QLX: is open in a running qlzindex' "$work/refused" || tmux_fail "refusal: $(cat "$work/refused")"
cmp -s "$work/cwd/MINE.QLX" "$work/mine.before" || tmux_fail "the open catalog was written"
tmux_keys Escape
qlz_wait_menu
qlz_leave
cmp -s "$prefix/share/qlzindex/SAMPLE.QLX" "$build/SAMPLE.QLX" || { echo "FAIL: the installed sample changed"; exit 1; }
# Once the program has left, the same command goes through.
(cd "$work/cwd" && "$prefix/bin/qlzcat" keywords --rename arcade action MINE.QLX) >/dev/null \
  || { echo "FAIL: qlzcat refused a catalog no program has open"; exit 1; }
echo "install end-to-end: passed"

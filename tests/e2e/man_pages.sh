#!/usr/bin/env bash
# The manual pages render with man -l without a single warning.
# Usage: man_pages.sh PAGE...
set -euo pipefail
source "$(dirname "$0")/tmux_lib.sh"
command -v man >/dev/null || qlz_skip "man not installed"
export LC_ALL=C.UTF-8 MANWIDTH=80
for page in "$@"; do
  errors=$(man --warnings -l "$page" 2>&1 >/dev/null)
  [[ -z "$errors" ]] || { echo "FAIL: $page: $errors"; exit 1; }
  text=$(man -l "$page" 2>/dev/null)
  name=$(basename "$page" .1)
  grep -q "^NAME" <<<"$text" || { echo "FAIL: $page has no NAME section"; exit 1; }
  grep -q "^SYNOPSIS" <<<"$text" || { echo "FAIL: $page has no SYNOPSIS"; exit 1; }
  grep -q "^ *$name " <<<"$text" || { echo "FAIL: $page does not name $name"; exit 1; }
done
echo "man pages: passed"

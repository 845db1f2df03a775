#!/usr/bin/env bash
# The manual pages render with man -l without a single warning and hold the sections a
# reader looks for; qlzcat(1) has an example of every subcommand of its synopsis, and
# both pages name the journal and the lock among their files.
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
  case $name in
    qlzindex) sections=(OPTIONS KEYS FILES ENVIRONMENT "EXIT STATUS" EXAMPLES "SEE ALSO") ;;
    *) sections=(FILES ENVIRONMENT "EXIT STATUS" EXAMPLES "SEE ALSO") ;;
  esac
  for section in "${sections[@]}"; do
    grep -qx "$section" <<<"$text" || { echo "FAIL: $page has no $section section"; exit 1; }
  done
  files=$(sed -n '/^FILES/,/^[A-Z]/p' <<<"$text")
  for thing in "QLX-journal" "lock"; do
    grep -q "$thing" <<<"$files" || { echo "FAIL: $page does not name the $thing in FILES"; exit 1; }
  done
  if [[ $name == qlzcat ]]; then
    examples=$(sed -n '/^EXAMPLES/,/^[A-Z]/p' <<<"$text")
    for command in $(sed -n '/^SYNOPSIS/,/^[A-Z]/p' <<<"$text" | awk '$1 == "qlzcat" && $2 ~ /^[a-z]/ {print $2}'); do
      grep -q "^ *qlzcat $command" <<<"$examples" || { echo "FAIL: $page has no example of $command"; exit 1; }
    done
  fi
done
echo "man pages: passed"

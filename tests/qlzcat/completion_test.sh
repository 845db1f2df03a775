#!/usr/bin/env bash
# The bash completion file: sourced in bash (after bash-completion when it is installed),
# it completes commands, options and catalog files.
# Usage: completion_test.sh COMPLETION-FILE
set -euo pipefail
for lib in /usr/share/bash-completion/bash_completion /etc/bash_completion; do
  if [[ -r $lib ]]; then
    # shellcheck disable=SC1090
    source "$lib" || true
    break
  fi
done
# shellcheck disable=SC1090
source "$1"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
touch GAMES.QLX tools.qlx notes.txt rows.csv
mkdir sub

complete_words() {  # the words of a command line, the last one being completed
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _qlzcat
  printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' '
}
expect() {  # expect WANT GOT
  [[ $2 == "$1" ]] || { echo "FAIL: wanted '$1', got '$2'"; exit 1; }
}
expect "check " "$(complete_words qlzcat ch)"
expect "compact " "$(complete_words qlzcat comp)"
expect "--force --format " "$(complete_words qlzcat export --f)"
expect "--help " "$(complete_words qlzcat dups --h)"
expect "json jsonl " "$(complete_words qlzcat export --format js)"
expect "GAMES.QLX sub tools.qlx " "$(complete_words qlzcat check '')"
expect "rows.csv sub " "$(complete_words qlzcat import '')"
expect "--text --title " "$(complete_words qlzcat find --t)"
expect "category " "$(complete_words qlzcat list --by c)"
echo "completion: passed"

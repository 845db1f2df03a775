# bash completion for qlzcat: its commands, each command's options, and catalog files
# (*.QLX in any letter case) or CSV files where a command takes them. Needs nothing but
# bash itself; bash-completion loads it from its completions directory on first use.

_qlzcat() {
  local cur=${COMP_WORDS[COMP_CWORD]}
  local prev=${COMP_WORDS[COMP_CWORD-1]}
  local commands="check salvage export import stats keywords dups compact find list help"
  local command="" i
  for ((i = 1; i < COMP_CWORD; i++)); do
    case ${COMP_WORDS[i]} in
      -*) ;;
      *) command=${COMP_WORDS[i]}; break ;;
    esac
  done

  if [[ -z $command ]]; then
    COMPREPLY=($(compgen -W "$commands --help --version" -- "$cur"))
    return
  fi

  local options=""
  case $command in
    check) options="--json" ;;
    export) options="--format -o --output --force" ;;
    import) options="--skip-invalid" ;;
    stats | dups) options="--json" ;;
    keywords) options="--json --rename --merge" ;;
    find) options="--title --author --keyword --text --json --csv -r --recursive" ;;
    list) options="--by --fields --json --csv" ;;
    help)
      COMPREPLY=($(compgen -W "${commands% help}" -- "$cur"))
      return
      ;;
  esac
  case $prev in
    --format)
      COMPREPLY=($(compgen -W "csv json jsonl" -- "$cur"))
      return
      ;;
    --by)
      COMPREPLY=($(compgen -W "title category issue" -- "$cur"))
      return
      ;;
    --fields | --rename | --merge)
      return
      ;;
    -o | --output)
      COMPREPLY=($(compgen -f -- "$cur"))
      return
      ;;
  esac
  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W "$options --help" -- "$cur"))
    return
  fi
  # Directories to go into, and the files the command reads: catalogs, or for an import
  # the CSV file first.
  local pattern="*.[qQ][lL][xX]"
  [[ $command == import && $prev == import ]] && pattern="*.[cC][sS][vV]"
  local IFS=$'\n'
  COMPREPLY=($(compgen -d -- "$cur"; compgen -f -X "!$pattern" -- "$cur"))
  compopt -o filenames 2>/dev/null
}
complete -F _qlzcat qlzcat

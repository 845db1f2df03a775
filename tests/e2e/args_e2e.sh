#!/usr/bin/env bash
# The real program's command line: a bare name loads NAME.QLX from the current folder (its
# extension in any letter case), words that cannot name a catalog are refused with the
# usage and exit status 2 before the terminal is touched, a terminal that cannot place the
# cursor is refused with status 1, and so is a missing screen library, after its message.
# Usage: args_e2e.sh PATH_TO_QLZINDEX
set -euo pipefail
source "$(dirname "$0")/tmux_lib.sh"
qlz_e2e_setup python3
program=$(realpath "$1")

# SAMPLE.QLX with two entries and lower.qlx with one.
python3 - "$work" <<'PY'
import struct, sys
def catalog(path, titles):
    h = b"QLZ (c)Brindlex, Inc.\r\nQLZ Indexer   Version 0m1.00\r\nargs\r\n\x1a"
    records = b""
    for t in titles:
        fields = [t] + [b""] * 3 + [b"\x01"] * 4 + [b""] * 4
        payload = struct.pack("<H", 0x0101) + b"".join(bytes([len(f)]) + f for f in fields) + b"\0"
        records += struct.pack("<HB", len(payload), 1) + payload
    with open(path, "wb") as f:
        f.write(h + b"\0" * (118 - len(h)) + struct.pack("<H", len(titles)) + records)
catalog(sys.argv[1] + "/SAMPLE.QLX", [b"One", b"Two"])
catalog(sys.argv[1] + "/lower.qlx", [b"Only"])
PY

# A bare name, and one whose file has a lower-case extension: each loads at start.
for case in "SAMPLE:2 catalog entries" "lower:1 catalog entries"; do
  name=${case%%:*}
  qlz_start_to_menu "$work" "$program" "$name"
  qlz_open_statistics
  screen_has "${case#*:}"
  tmux_keys Escape
  qlz_wait_menu
  qlz_leave
  tmux_stop
done

# Words that cannot name a catalog: usage on standard error, exit 2, nothing on standard
# output (no terminal is needed to be refused).
for arg in toolongname games.txt "a b" "wh?t" dir/ .QLX games.qlx.bak --colour; do
  set +e
  "$program" "$arg" >"$work/out" 2>"$work/err" </dev/null
  code=$?
  set -e
  [[ $code == 2 ]] || tmux_fail "'$arg': exit status $code, expected 2"
  grep -qF "Usage: qlzindex" "$work/err" || tmux_fail "'$arg': no usage: $(cat "$work/err")"
  [[ ! -s "$work/out" ]] || tmux_fail "'$arg': wrote to standard output"
done

# A terminal without cursor addressing is refused as an unknown one is: status 1 and the
# reason on standard error (kept in a file: a pane that ends at once may lose its last
# output), nothing written to the terminal.
for term in dumb no-such-terminal; do
  tmux_start "$work" env TERM=$term sh -c '"$1" 2>"$2"' sh "$program" "$work/err"
  code=$(tmux_wait_exit)
  [[ $code == 1 ]] || tmux_fail "TERM=$term: exit status $code, expected 1"
  case $term in
    dumb) expect="qlzindex: This terminal type cannot place the cursor: TERM=dumb." ;;
    *) expect="qlzindex: This terminal type is unknown: TERM=$term." ;;
  esac
  [[ $(cat "$work/err") == "$expect" ]] || tmux_fail "TERM=$term: $(cat "$work/err")"
  tmux_stop
done

# The program alone, with no screen library anywhere it looks: the message and status 1.
mkdir -p "$work/bin" "$work/empty"
cp "$program" "$work/bin/qlzindex"
set +e
(cd "$work/empty" && "$work/bin/qlzindex" >"$work/out" 2>"$work/err" </dev/null)
code=$?
set -e
[[ $code == 1 ]] || tmux_fail "missing library: exit status $code, expected 1"
grep -qF 'An error occurred while trying to load the supplementary file "VUZODUZA.TSL".' \
  "$work/out" || tmux_fail "missing library: no message: $(cat "$work/out")"
echo "args_e2e: passed"

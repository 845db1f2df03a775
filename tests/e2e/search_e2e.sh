#!/usr/bin/env bash
# Browse and search in the real program in tmux, on a catalog of 300 entries written here:
# a title, an author, a keyword and an entry-text search each reach their match count in
# the heading, the viewer shows the matched text in the highlight colour, F1 shows the help
# of the keyword index and of the match list, the submenu browses by category and by issue,
# F9 cycles the three orders, a text typed as UTF-8 is searched in code page 437, and a
# delete from the viewer leaves the file one entry shorter and sound.
# Usage: search_e2e.sh PATH_TO_QLZINDEX
set -euo pipefail
source "$(dirname "$0")/tmux_lib.sh"
qlz_e2e_setup python3
program=$(realpath "$1")

# SEARCH.QLX: 300 entries. Titles "Disk Tool nnn" for every 10th (30), authors "Ann Smith"
# for every 7th (43), the keyword "aardvark" (first in the index) for every 20th (15),
# "needle" in the description of every 25th (12), and one description with a code page
# 437 e-acute.
python3 - "$work/SEARCH.QLX" <<'EOF'
import struct, sys
vocab = [b"basic", b"chess", b"drawing", b"editor", b"finance", b"games", b"graphics",
         b"music", b"printer", b"sound", b"tools", b"utility", b"zip"]
def entry(i):
    title = b"Disk Tool %03d" % i if i % 10 == 0 else b"Program %03d" % i
    issue = b"" if i % 9 == 0 else b"\x01" + bytes([i % 40 + 1])
    words = [vocab[i % 13], vocab[(i + 5) % 13]]
    if i % 20 == 0:
        words.insert(0, b"aardvark")
    author = b"Ann Smith" if i % 7 == 0 else b"Writer %03d" % i
    desc1 = b"Find the needle here." if i % 25 == 0 else b"A useful program."
    desc2 = b"Served at the caf\x82." if i == 151 else b""
    category = 0 if i % 11 == 0 else ((i % 4 + 1) << 8) | (i % 3 + 1)
    fields = [title, issue, b",\xff".join(words), author, b"\x01", b"\x01", b"\x01", b"\x01",
              desc1, desc2, b"", b""]
    payload = struct.pack("<H", category) + b"".join(bytes([len(f)]) + f for f in fields) + b"\x00"
    return struct.pack("<HB", len(payload), 1) + payload
h = b"QLZ (c)Brindlex, Inc.\r\nQLZ Indexer   Version 0m1.00\r\nsearch fixture\r\n\x1a"
records = [entry(i) for i in range(300)]
with open(sys.argv[1], "wb") as f:
    f.write(h + b"\0" * (118 - len(h)) + struct.pack("<H", len(records)) + b"".join(records))
EOF


# The text on row shows in the match colour (yellow on red): the last background colour
# set before it on that row is red.
expect_marked() {
  local row=$1 text=$2 line before last
  line=$(tmux_screen -e | sed -n "${row}p")
  [[ "$line" == *"$text"* ]] || tmux_fail "row $row does not show $text"
  before=${line%%"$text"*}
  last=$(grep -oE $'\e\\[(4[0-7]|10[0-7])m' <<<"$before" | tail -n 1 || true)
  [[ "$last" == $'\e[41m' ]] || tmux_fail "$text is not marked on row $row"
}

# A text search from the submenu: S moves to the next search line (cyclically), as many
# times as $2 says (once by default).
text_search() {
  local i
  for ((i = 0; i < ${2:-1}; ++i)); do
    tmux_press S
  done
  tmux_keys Enter
  tmux_wait_for "Search for:"
  tmux_keys -l "$1"
  tmux_keys Enter
  tmux_wait_for "Catalog Entries"
}

qlz_start_to_menu "$work" "$program"

# Load SEARCH.QLX (item 2).
tmux_press L
tmux_keys Enter
tmux_wait_for "search fixture"
tmux_keys Enter
qlz_wait_menu
tmux_screen | grep -qF "could not be loaded" && tmux_fail "the load failed"

# Item 5, browse and search (B).
tmux_press B
tmux_keys Enter
tmux_wait_for "Browse and Search"

# Title search; the viewer marks the matched text in the title.
text_search disk
screen_has '30 entries contain "disk" in their Title field'
screen_has "Disk Tool 000"
tmux_keys Enter
tmux_wait_for "Entry Viewer"
expect_marked 3 "Disk"
tmux_keys Escape
tmux_wait_for "Catalog Entries"
tmux_keys Escape
tmux_wait_for "Browse and Search"

text_search smith
screen_has '43 entries contain "smith" in their Author field'
tmux_keys Escape
tmux_wait_for "Browse and Search"

# The keyword search: F4 with no terms searches for the highlighted (first) keyword. F1
# in the keyword index and in the match list shows their help, Esc comes back.
tmux_press S
tmux_keys Enter
tmux_wait_for "Keyword Index"
screen_has "aardvark"
tmux_keys F1
tmux_wait_for "KEYWORD SEARCH"
tmux_keys Escape
tmux_wait_gone "KEYWORD SEARCH"
tmux_keys F4
tmux_wait_for "Catalog Entries"
screen_has "15 entries have a matching keyword"
tmux_keys F1
tmux_wait_for "THE LIST OF ENTRIES"
tmux_keys Escape
tmux_wait_gone "THE LIST OF ENTRIES"
screen_has "15 entries have a matching keyword"
tmux_keys Escape
tmux_wait_for "Keyword Index"
tmux_keys Escape
tmux_wait_for "Browse and Search"

text_search needle
screen_has '12 entries contain "needle"'
tmux_keys Escape
tmux_wait_for "Browse and Search"

# Typed as UTF-8, searched as the code page 437 byte; S four times: round to line 17.
text_search "café" 4
screen_has 'Only 1 entry contains "café"'
screen_has "Program 151"
tmux_keys Escape
tmux_wait_for "Browse and Search"

# Browse by category (B twice: lines 1 and 3), then by issue (B: line 5).
tmux_press B
tmux_press B
tmux_keys Enter
tmux_wait_for "│ Applications:  Career Planning ║"
screen_has 'Catalog file "SEARCH.QLX" contains 300 total entries'
screen_has "Disk Tool 060"
tmux_keys Escape
tmux_wait_for "Browse and Search"
tmux_press B
tmux_keys Enter
tmux_wait_for "│ QLZ 40 ║  Program 039"
screen_has 'Catalog file "SEARCH.QLX" contains 300 total entries'
tmux_keys Escape
tmux_wait_for "Browse and Search"

# Browse by title (B wraps round to line 1); F9 through issue, category and title order.
tmux_press B
tmux_keys Enter
tmux_wait_for "Catalog Entries"
screen_has 'Catalog file "SEARCH.QLX" contains 300 total entries'
screen_has "│ D ║"
# The bar stays on "Disk Tool 000": it has no issue number and no category.
tmux_keys F9
tmux_wait_for "│ Other  ║  Disk Tool 000"
tmux_keys F9
tmux_wait_for "Uncategorized"
screen_has "Disk Tool 000"
tmux_keys F9
tmux_wait_for "│ D ║   Disk Tool 000"

# Delete the entry under the bar from the viewer.
tmux_keys Enter
tmux_wait_for "Entry Viewer"
tmux_keys Delete
tmux_wait_for "Are you sure you want to permanently DELETE this entry?"
tmux_keys y
tmux_wait_gone "Are you sure you want to permanently DELETE this entry?"
tmux_wait_for "Entry Viewer"
tmux_keys Escape
tmux_wait_for "Catalog Entries"
screen_has 'Catalog file "SEARCH.QLX" contains 299 total entries'
tmux_keys Escape
tmux_wait_for "Browse and Search"
tmux_keys Escape
qlz_wait_menu
tmux_keys Escape
tmux_wait_for "Are you sure you want to leave"
tmux_keys y
code=$(tmux_wait_exit)
[[ "$code" == 0 ]] || tmux_fail "exit code $code"

# The file: one entry fewer, every record where the count says, nothing after the last.
python3 - "$work/SEARCH.QLX" <<'EOF' || tmux_fail "SEARCH.QLX is not sound after the delete"
import struct, sys
data = open(sys.argv[1], "rb").read()
count = struct.unpack_from("<H", data, 118)[0]
pos, entries, titles = 120, 0, []
for _ in range(count):
    length, kind = struct.unpack_from("<HB", data, pos)
    assert kind in (1, 2), (pos, kind)
    if kind == 1:
        entries += 1
        titles.append(data[pos + 6:pos + 6 + data[pos + 5]])
    pos += length + 3
assert pos == len(data), (pos, len(data))
assert entries == 299, entries
assert b"Disk Tool 000" not in titles, "the deleted entry is still there"
EOF
echo "search_e2e: ok"

#!/usr/bin/env bash
# A report from the real program in tmux: load a catalog, search titles for "chess", F6
# in the match list, a Complete report to a Disk file, F4 and W; the file's bytes must be
# the report written out by hand here. Then the same search printed from the entry viewer
# (F5) to a printer file given with P=, as F5 in the match list did, and F6 from the viewer
# refusing an existing name. The option bars of the match list and of the report dialog
# open and close the dialog.
# Usage: report_e2e.sh PATH_TO_QLZINDEX
set -euo pipefail
source "$(dirname "$0")/tmux_lib.sh"
qlz_e2e_setup python3
program=$(realpath "$1")

# GAMES.QLX: four entries, two with "Chess" in the title; Chess Master has CGA and VGA.
python3 - "$work" <<'EOF2'
import struct, sys
work = sys.argv[1]
def header(comment):
    h = b"QLZ (c)Brindlex, Inc.\r\nQLZ Indexer   Version 0m1.00\r\n" + comment + b"\r\n\x1a"
    return h + b"\0" * (118 - len(h))
def entry(category, title, keywords, author, flags):
    fields = [title, b"Spring 1990", keywords, author, b"\x01", b"\x01", b"\x01", b"\x01",
              b"Plays " + title + b".", b"Second line.", b"", b""]
    payload = struct.pack("<H", category) + b"".join(bytes([len(f)]) + f for f in fields)
    payload += bytes([flags])
    return struct.pack("<HB", len(payload), 1) + payload
records = [entry(0x0307, b"Chess Master", b"CHESS,\xffBOARD", b"A. Player", 0x0A),
           entry(0x0302, b"Blaster", b"ARCADE", b"B. Shooter", 0x01),
           entry(0x0307, b"Blitz Chess", b"CHESS", b"C. Clock", 0x04),
           entry(0x0101, b"Planner", b"", b"D. Worker", 0x00)]
with open(f"{work}/GAMES.QLX", "wb") as f:
    f.write(header(b"games") + struct.pack("<H", len(records)) + b"".join(records))
EOF2
cp "$work/GAMES.QLX" "$work/GAMES.orig"

qlz_start_to_menu "$work" "$program" "P=$work/printout"

# Load GAMES.QLX (L: item 2; the chooser lists the current directory).
tmux_press L
tmux_keys Enter
tmux_wait_for "GAMES"
tmux_keys Enter
qlz_wait_menu

# In the report dialog: a Complete report (C), to a Disk file (D) named $1, then F4.
complete_report_to_file() {
  tmux_press c
  tmux_press Down
  tmux_press d
  tmux_press Down
  tmux_keys -l "$1"
  tmux_keys F4
}

# Browse/Search (B: item 5), the title search line (S), "chess".
tmux_press B
tmux_keys Enter
tmux_wait_for "Search"
tmux_press S
tmux_press Enter
tmux_keys -l chess
tmux_keys Enter
tmux_wait_for "in their Title field"

# F6: the report dialog announces 2 entries, 1 summary page and 1 complete page.
tmux_keys F6
tmux_wait_for "Print a Report"
tmux_screen | grep -qF "Entries in list:  2" || tmux_fail "count not shown"
tmux_screen | grep -qF "Pages:  1 for summary, or 1 for complete." || tmux_fail "pages not shown"
complete_report_to_file CHESS.TXT
tmux_wait_for "Press W to write this disk file or press ESC to cancel:"
tmux_keys w
tmux_wait_for "in their Title field"

python3 - "$work/CHESS.TXT" <<'EOF2' || tmux_fail "CHESS.TXT is not the expected report"
import sys
data = open(sys.argv[1], "rb").read()
def entry(title, author, category, keywords, marks_memory, marks_hardware):
    return [
        "      Title:  " + title, "",
        "     Author:  " + author,
        "      Issue:  Spring 1990",
        "  Publisher:  Brindlex, Inc.", "",
        "   Category:  " + category,
        "   Keywords:  " + keywords, "",
        "        DOS:  DOS 2.1 or higher" + " " * 18 + "Video Adapters Supported:",
        "     Memory:  256K" + " " * 34 + marks_memory,
        "   Hardware:  hard disk recommended" + " " * 17 + marks_hardware, "",
        "Description:  Plays " + title + ".",
        "              Second line.",
        "              ",
        "              ",
    ]
title = '"GAMES.QLX" (Title contains "chess")'
lines = ["", title + " " * (66 - len(title)) + "P.   1 of   1", ""]
# Sorted by title: Blitz Chess, then Chess Master.
lines += entry("Blitz Chess", "C. Clock", "Entertainment:  Logic Games", "CHESS",
               "___ Mono   _X_ EGA", "___ CGA    ___ VGA") + ["", "", ""]
lines += entry("Chess Master", "A. Player", "Entertainment:  Logic Games", "CHESS, BOARD",
               "___ Mono   ___ EGA", "_X_ CGA    _X_ VGA") + ["", "", ""]
expected = "".join(line + "\r\n" for line in lines).encode("cp437")
if data != expected:
    import difflib
    for d in difflib.unified_diff(expected.decode("cp437").split("\r\n"),
                                  data.decode("cp437").split("\r\n"), lineterm=""):
        print(d, file=sys.stderr)
    sys.exit(1)
EOF2

# F5 and P print the entry under the bar, Blitz Chess, to the printer file.
print_blitz_chess() {
  tmux_keys F5
  tmux_wait_for "Press P to print this entry or press ESC to cancel."
  tmux_keys p
  tmux_wait_gone "Press P to print this entry or press ESC to cancel."
  python3 - "$work/printout" <<'EOF2' || tmux_fail "the printout is not the entry"
import sys
data = open(sys.argv[1], "rb").read()
lines = data.split(b"\r\n")
assert data.endswith(b"\r\n") and b"\x0c" not in data, data
assert len(lines) == 21, len(lines)
assert lines[0] == b"      Title:  Blitz Chess", lines[0]
assert lines[10].endswith(b"___ Mono   _X_ EGA"), lines[10]
EOF2
}
print_blitz_chess
mv "$work/printout" "$work/printout.list"

# The list's option bar (Tab, R for Report, Enter) opens the report dialog; its own option
# bar (Up from the first field, C for Cancel, Enter) closes it again.
tmux_keys Tab
tmux_wait_for "to highlight an option; press"
tmux_press r
tmux_keys Enter
tmux_wait_for "Print a Report"
tmux_press Up
tmux_press c
tmux_keys Enter
tmux_wait_gone "Print a Report"
screen_has "in their Title field"

# Tab takes the focus back to the list, where Enter views the first entry (Blitz Chess).
tmux_keys Tab
tmux_wait_for "to move in list."
tmux_keys Enter
tmux_wait_for "Entry Viewer"
# F6 in the viewer: the same name again is refused and the file stays as it is.
cp "$work/CHESS.TXT" "$work/CHESS.first"
tmux_keys F6
tmux_wait_for "Print a Report"
complete_report_to_file CHESS.TXT
tmux_wait_for "You specified a file which already exists."
tmux_press Space
tmux_keys Escape
tmux_wait_for "Blitz Chess"
cmp -s "$work/CHESS.TXT" "$work/CHESS.first" || tmux_fail "the existing report was changed"

# F5 and P print the entry to the printer file, as they did from the list.
print_blitz_chess
mv "$work/printout" "$work/printout.viewer"
cmp -s "$work/printout.viewer" "$work/printout.list" || tmux_fail "the viewer printed otherwise"

# Leave: Esc back to the list, Esc to the submenu, Esc to the menu, then item 9.
for _ in 1 2 3; do
  tmux_press Escape
done
qlz_wait_menu
# L from item 5 (Browse/Search) is item 9.
qlz_leave
cmp -s "$work/GAMES.QLX" "$work/GAMES.orig" || tmux_fail "the report changed the catalog"
tmux_stop

# --utf8: with a title outside ASCII ("Cafés Chess"), the same report written once as code
# page 437 and once with --utf8, and the entry printed with P=; the UTF-8 files are the
# code page 437 ones with each character in UTF-8 and LF line ends.
python3 - "$work" <<'EOF2'
import sys
work = sys.argv[1]
data = open(f"{work}/GAMES.QLX", "rb").read()
open(f"{work}/CAFE.QLX", "wb").write(data.replace(b"Blitz Chess", b"Caf\x82s Chess"))
EOF2
utf8_run() { # $1: report file, $2: printout file, then the program's options
  local report=$1 printout=$2
  shift 2
  qlz_start_to_menu "$work" "$program" "P=$work/$printout" "$@" CAFE
  tmux_press B
  tmux_keys Enter
  tmux_wait_for "Browse and Search"
  tmux_press S
  tmux_keys Enter
  tmux_wait_for "Search for:"
  tmux_keys -l chess
  tmux_keys Enter
  tmux_wait_for "in their Title field"
  tmux_keys F6
  tmux_wait_for "Print a Report"
  complete_report_to_file "$report"
  tmux_wait_for "Press W to write this disk file or press ESC to cancel:"
  tmux_keys w
  tmux_wait_for "in their Title field"
  tmux_keys Enter
  tmux_wait_for "Entry Viewer"
  tmux_keys F5
  tmux_wait_for "Press P to print this entry or press ESC to cancel."
  tmux_keys p
  tmux_wait_gone "Press P to print this entry or press ESC to cancel."
  for _ in 1 2 3; do
    tmux_press Escape
  done
  qlz_wait_menu
  qlz_leave
  tmux_stop
}
utf8_run CAFE437.TXT print437
utf8_run CAFE8.TXT print8 --utf8
python3 - "$work" <<'EOF2' || tmux_fail "the --utf8 output is not the code page 437 output converted"
import sys
work = sys.argv[1]
for cp437, utf8 in (("CAFE437.TXT", "CAFE8.TXT"), ("print437", "print8")):
    a = open(f"{work}/{cp437}", "rb").read()
    b = open(f"{work}/{utf8}", "rb").read()
    assert "Cafés Chess".encode("cp437") in a, cp437
    assert b == a.decode("cp437").replace("\r\n", "\n").encode("utf-8"), (cp437, b)
    assert "Cafés Chess".encode("utf-8") in b and b"\r" not in b, utf8
EOF2
echo "report end-to-end: passed"

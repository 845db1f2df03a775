#!/usr/bin/env bash
# The add command of the real program in tmux: create a catalog, add three entries through
# the entry form (Ctrl-Enter defaults; a category from the menu and two toggles; a
# description that wraps), leave on the blank fourth form, and compare the file with the
# bytes written out here by hand; the statistics screen then counts 3 entries.
# Usage: entry_form_e2e.sh PATH_TO_QLZINDEX
set -euo pipefail
source "$(dirname "$0")/tmux_lib.sh"
qlz_e2e_setup python3
program=$(realpath "$1")

# The blank form: the title field being edited shows only filler dots.
blank_form="Title: [····························································]"
save_entry() {
  tmux_keys F4
  tmux_wait_for "IS THIS ENTRY CORRECT? (Y/N)"
  tmux_keys y
  tmux_wait_for "$blank_form"
}

qlz_start_to_menu "$work" "$program"
qlz_create_catalog "$work/ADDED" "three entries"
[[ -f "$work/ADDED.QLX" ]] || tmux_fail "ADDED.QLX was not created"

# Item 4 (A from item 1).
tmux_press A
tmux_keys Enter
tmux_wait_for "$blank_form"
screen_has "Catalog Entry"
screen_has "Press F1 for help.  Use Tab and Enter to move between fields."

# 1. Title, Author, Issue; Ctrl-Enter (Ctrl-J) in Publisher fills the default and moves
# to the category; Tab to the keywords; Ctrl-Enter in DOS, Memory and Hardware.
tmux_keys -l "Disk Sorter"
tmux_keys Enter
tmux_keys -l "Ann Byte"
tmux_keys Enter
tmux_keys -l "Quarterlyzine #45"
tmux_keys Enter C-j
tmux_wait_for "Press SPACE or F2 for Category Menu."
screen_has "Publisher: [Brindlex, Inc.   "
tmux_keys Tab
tmux_keys -l "disk,  sort"
tmux_keys Enter C-j C-j C-j
tmux_wait_for "Press SPACE to toggle field on or off."
screen_has "DOS: [DOS 2.1 or higher "
screen_has "Memory: [256K "
screen_has "Hardware: [hard disk recommended "
save_entry

# 2. A category from the menu opened with F2 (Entertainment, then C for Card Games) and the
# Mono and VGA toggles.
tmux_keys -l "Card Shark"
tmux_keys Enter Enter Enter
tmux_keys -l "Ace Soft"
tmux_keys Enter F2
tmux_wait_for "Entertainment"
tmux_keys Down Down Enter
tmux_wait_for "Card Games"
tmux_keys c Enter
tmux_wait_for "Category: [Entertainment:  Card Games"
tmux_keys Tab Enter
tmux_keys -l "DOS 3.3"
tmux_keys Enter
tmux_keys -l "512k"
tmux_press Enter Enter Space Tab Tab Tab Space
screen_has "[♦] Mono"
screen_has "[♦] VGA"
save_entry

# 3. Issue by its short form; a title typed in UTF-8 (ö is in the code page, € is not and
# is refused); a description typed past the end of its first line wraps into the second.
tmux_keys -l "Wörd Wizard€"
# Shift-Tab from the title goes to the option bar, Tab back to the title.
tmux_keys BTab
tmux_wait_for "to highlight an option; press Enter to choose."
tmux_keys Tab Tab Tab
tmux_keys -l "QLZ #7"
for _ in $(seq 11); do tmux_keys Tab; done
tmux_press -l "Checks the spelling of letters and reports against a large word list of English."
screen_has "Title: [Wörd Wizard "
screen_has "Description: [Checks the spelling of letters and reports against a large  ]"
screen_has "[word list of English.·"
save_entry

# Esc on the blank fourth form ends the command without a question.
tmux_keys Escape
qlz_wait_menu
if tmux_screen | grep -qF "abandon"; then tmux_fail "Esc on the blank form asked a question"; fi

python3 - "$work/ADDED.QLX" <<'EOF' || tmux_fail "ADDED.QLX does not hold the three entries byte for byte"
import sys
data = open(sys.argv[1], "rb").read()
head = b"QLZ (c)Brindlex, Inc.\r\nQLZ Indexer   Version 0m1.00\r\nthree entries\r\n\x1a"
expected = head + b"\0" * (118 - len(head)) + b"\x03\x00"
# Disk Sorter: no category; Issue as the issue code for 45; keywords in normal form;
# Publisher, DOS, Memory and Hardware as default markers; no flags. 50 payload bytes.
one = (b"\x00\x00" + b"\x0bDisk Sorter" + b"\x02\x01\x2d" + b"\x0adisk,\xffsort" +
       b"\x08Ann Byte" + b"\x01\x01" * 4 + b"\x00" * 4 + b"\x00")
expected += b"\x32\x00\x01" + one
# Card Shark: Entertainment / Card Games (0x0304, low byte first); empty Issue, keywords
# and Author; Memory '512k' is not the default; Mono and VGA (1 + 8). 44 payload bytes.
two = (b"\x04\x03" + b"\x0aCard Shark" + b"\x00" * 3 + b"\x08Ace Soft" + b"\x07DOS 3.3" +
       b"\x04512k" + b"\x00" + b"\x00" * 4 + b"\x09")
expected += b"\x2c\x00\x01" + two
# Word Wizard with o-umlaut 0x94; issue code for 7; line 1 without its trailing blank,
# the carried word starting line 2. 107 payload bytes.
line1 = b"Checks the spelling of letters and reports against a large"
line2 = b"word list of English."
three = (b"\x00\x00" + b"\x0bW\x94rd Wizard" + b"\x02\x01\x07" + b"\x00" * 6 +
         b"\x3a" + line1 + b"\x15" + line2 + b"\x00\x00" + b"\x00")
expected += b"\x6b\x00\x01" + three
assert (len(one), len(two), len(three)) == (50, 44, 107), (len(one), len(two), len(three))
if data != expected:
    for i in range(min(len(data), len(expected))):
        if data[i] != expected[i]:
            print(f"first difference at offset {i}", file=sys.stderr)
            break
    print(f"file {len(data)} bytes, expected {len(expected)}", file=sys.stderr)
    print(data[120:].hex(" "), file=sys.stderr)
    sys.exit(1)
EOF

# Statistics (A from item 4 is item 6): three entries.
tmux_press A
tmux_keys Enter
tmux_wait_for "catalog entries"
screen_has "3 catalog entries"
tmux_keys Escape
qlz_wait_menu

qlz_leave
echo "entry form end-to-end: passed"

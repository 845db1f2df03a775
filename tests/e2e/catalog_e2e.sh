#!/usr/bin/env bash
# The catalog commands of the real program in tmux: create a catalog (its 120 bytes),
# load one written here with entries and free records, read the statistics figures, merge
# a second file and read the count, and check the files afterwards.
# Usage: catalog_e2e.sh PATH_TO_QLZINDEX
set -euo pipefail
source "$(dirname "$0")/tmux_lib.sh"
qlz_e2e_setup python3
program=$(realpath "$1")

# Catalog files in the documented layout: LOADME.QLX with 3 entries and 2 free records
# that are not adjacent (so loading joins nothing), MRG.QLX with 2 entries and 1 free.
python3 - "$work" <<'EOF'
import struct, sys
work = sys.argv[1]
def header(comment):
    h = b"QLZ (c)Brindlex, Inc.\r\nQLZ Indexer   Version 0m1.00\r\n" + comment + b"\r\n\x1a"
    return h + b"\0" * (118 - len(h))
def entry(title, keywords):
    fields = [title, b"\x01\x07", keywords, b"Someone", b"\x01", b"\x01", b"\x01", b"\x01",
              b"A line of description.", b"", b"", b""]
    payload = b"\x01\x01" + b"".join(bytes([len(f)]) + f for f in fields) + b"\x02"
    return struct.pack("<HB", len(payload), 1) + payload
def free(length):
    return struct.pack("<HB", length - 3, 2) + b"\0" * (length - 3)
records = [entry(b"Alpha Writer", b"EDITOR"), free(300), entry(b"Beta Base", b"DATABASE"),
           free(700), entry(b"Gamma Games", b"GAMES")]
with open(f"{work}/LOADME.QLX", "wb") as f:
    f.write(header(b"fixture catalog") + struct.pack("<H", len(records)) + b"".join(records))
merge = [entry(b"Delta Draw", b"GRAPHICS"), free(50), entry(b"Echo Sound", b"MUSIC")]
with open(f"{work}/MRG.QLX", "wb") as f:
    f.write(header(b"to merge") + struct.pack("<H", len(merge)) + b"".join(merge))
EOF
cp "$work/MRG.QLX" "$work/MRG.orig"

# The figures the statistics screen must show for LOADME.QLX.
read -r size used freeb < <(python3 - "$work/LOADME.QLX" <<'EOF'
import struct, sys
data = open(sys.argv[1], "rb").read()
pos, used, free = 120, 120, 0
for _ in range(struct.unpack_from("<H", data, 118)[0]):
    length, kind = struct.unpack_from("<HB", data, pos)
    if kind == 1: used += length + 3
    else: free += length + 3
    pos += length + 3
print(len(data), used, free)
EOF
)
pct() { python3 -c "print(int($1 * 100 / $2 + 0.5))"; }
fmt() { python3 -c "print(f'{$1:,}')"; }


qlz_start_to_menu "$work" "$program"

# 1. Create NEW.QLX with a comment: the path field starts empty here.
qlz_create_catalog "$work/NEW.TXT" "made in tmux"
[[ -f "$work/NEW.QLX" ]] || tmux_fail "NEW.QLX was not created"
[[ ! -e "$work/NEW.TXT" ]] || tmux_fail "the typed extension was used"
python3 - "$work/NEW.QLX" <<'EOF' || tmux_fail "NEW.QLX is not the 120-byte empty catalog"
import sys
data = open(sys.argv[1], "rb").read()
h = b"QLZ (c)Brindlex, Inc.\r\nQLZ Indexer   Version 0m1.00\r\nmade in tmux\r\n\x1a"
assert data == h + b"\0" * (118 - len(h)) + b"\0\0", data
EOF

# 2. Load LOADME.QLX: L moves to item 2; the chooser lists the directory of the new
# catalog, LOADME first.
tmux_press L
tmux_keys Enter
tmux_wait_for "fixture catalog"
screen_has "LOAD an existing file"
screen_has "made in tmux"
tmux_keys Enter
qlz_wait_menu
tmux_screen | grep -qF "could not be loaded" && tmux_fail "the load failed"

# 3. Statistics (A twice: items 4 and 6).
qlz_open_statistics
screen_has "$work/LOADME.QLX"
screen_has "fixture catalog"
screen_has "3 catalog entries"
screen_has "$(fmt "$size") bytes occupied"
screen_has "$(fmt "$used") bytes  ($(pct "$used" "$size")%)"
screen_has "$(fmt "$freeb") bytes  ($(pct "$freeb" "$size")%)"
screen_has "total bytes on Drive"
tmux_keys Escape
qlz_wait_menu

# 4. Merge MRG.QLX (M, the second file of the list).
tmux_press M
tmux_keys Enter
tmux_wait_for "MERGE an existing file"
tmux_wait_for "to merge"
tmux_press Down
tmux_keys Enter
tmux_wait_for "entries were merged from"
screen_has "2 entries were merged from \"MRG.QLX.\""
tmux_keys Space
qlz_wait_menu

# 5. Statistics again: five entries now.
qlz_open_statistics
screen_has "5 catalog entries"
tmux_keys Escape
qlz_wait_menu

# 6. Leave with item 9.
qlz_leave

cmp -s "$work/MRG.QLX" "$work/MRG.orig" || tmux_fail "the merged file was changed"
python3 - "$work/LOADME.QLX" <<'EOF' || tmux_fail "LOADME.QLX does not hold the five entries"
import struct, sys
data = open(sys.argv[1], "rb").read()
pos, titles = 120, []
for _ in range(struct.unpack_from("<H", data, 118)[0]):
    length, kind = struct.unpack_from("<HB", data, pos)
    if kind == 1:
        titles.append(data[pos + 6:pos + 6 + data[pos + 5]])
    pos += length + 3
assert pos == len(data), (pos, len(data))
assert sorted(titles) == [b"Alpha Writer", b"Beta Base", b"Delta Draw", b"Echo Sound",
                          b"Gamma Games"], titles
EOF
echo "catalog end-to-end: passed"

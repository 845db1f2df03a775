#!/usr/bin/env bash
# Makes the screen pictures of the README: runs the built program on a copy of the sample
# catalog in a tmux window of 80 x 25 cells, walks to each screen, captures the pane with
# its colours (tmux capture-pane -e) and draws the cells into docs/NAME.png in DejaVu Sans
# Mono, with the colours of the VGA text palette that the Linux console also uses.
# Usage: scripts/pictures.sh [BUILD_DIR]   (default build; builds qlzindex there first)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${1:-build}
bash scripts/deps.sh docs
QLZ_DEPS=run QLZ_BUILD_TARGETS="qlzindex qlz_sample_catalog" bash scripts/build.sh "$build" \
  $([[ -e $build/CMakeCache.txt ]] || echo -DQLZ_BUILD_TESTS=OFF) >/dev/null
program=$(realpath "$build/qlzindex")
source tests/e2e/tmux_lib.sh
[[ "${LC_ALL:-}" == C.UTF-8 ]] || { echo "pictures.sh needs the C.UTF-8 locale" >&2; exit 1; }

# The catalog lies in a folder of a fixed name, since the statistics screen shows its path.
cats=/tmp/qlzindex-pictures/cats
rm -rf /tmp/qlzindex-pictures
mkdir -p "$cats" "$root/docs"
trap 'tmux_stop; rm -rf /tmp/qlzindex-pictures' EXIT
cp "$build/SAMPLE.QLX" "$cats/SAMPLE.QLX"

render=/tmp/qlzindex-pictures/render.py  # run by the Debian python3, which has python3-pil
cat >"$render" <<'EOF'
# Draws a tmux capture with colours (80 x 25 cells, SGR sequences) into a PNG.
import re, sys
from PIL import Image, ImageDraw, ImageFont

FONTS = "/usr/share/fonts/truetype/dejavu/"
SIZE = 16
regular = ImageFont.truetype(FONTS + "DejaVuSansMono.ttf", SIZE)
bold = ImageFont.truetype(FONTS + "DejaVuSansMono-Bold.ttf", SIZE)
ascent, descent = regular.getmetrics()
CW, CH = round(regular.getlength("M")), ascent + descent
# The VGA text colours, in the order of the terminal's colour numbers 0 to 15.
PALETTE = ["000000", "AA0000", "00AA00", "AA5500", "0000AA", "AA00AA", "00AAAA", "AAAAAA",
           "555555", "FF5555", "55FF55", "FFFF55", "5555FF", "FF55FF", "55FFFF", "FFFFFF"]

def rgb(n):
    if n < 16:
        return tuple(int(PALETTE[n][i:i + 2], 16) for i in (0, 2, 4))
    if n < 232:  # the 6 x 6 x 6 cube
        n -= 16
        return tuple(0 if c == 0 else 55 + 40 * c for c in (n // 36, n // 6 % 6, n % 6))
    return (8 + 10 * (n - 232),) * 3

def cells(line):
    fg, bg, bright, reverse = 7, 0, False, False
    out = []
    for part in re.split(r"(\x1b\[[0-9;:]*m)", line):
        if part.startswith("\x1b["):
            codes = [int(c) if c else 0 for c in re.split("[;:]", part[2:-1])] or [0]
            i = 0
            while i < len(codes):
                c = codes[i]
                if c == 0: fg, bg, bright, reverse = 7, 0, False, False
                elif c == 1: bright = True
                elif c == 22: bright = False
                elif c == 7: reverse = True
                elif c == 27: reverse = False
                elif 30 <= c <= 37: fg = c - 30
                elif 90 <= c <= 97: fg = c - 90 + 8
                elif c == 39: fg = 7
                elif 40 <= c <= 47: bg = c - 40
                elif 100 <= c <= 107: bg = c - 100 + 8
                elif c == 49: bg = 0
                elif c in (38, 48) and i + 1 < len(codes):
                    if codes[i + 1] == 5 and i + 2 < len(codes):
                        value = rgb(codes[i + 2]); i += 2
                    elif codes[i + 1] == 2 and i + 4 < len(codes):
                        value = tuple(codes[i + 2:i + 5]); i += 4
                    else:
                        value = None
                    if value is not None:
                        if c == 38: fg = value
                        else: bg = value
                i += 1
        else:
            for ch in part:
                out.append((ch, fg, bg, bright, reverse))
    return out

def colour(c, bright=False):
    if isinstance(c, tuple):
        return c
    return rgb(c + 8 if bright and c < 8 else c)

def draw(capture, png):
    rows = capture.split("\n")[:25]
    image = Image.new("RGB", (80 * CW, 25 * CH), (0, 0, 0))
    pen = ImageDraw.Draw(image)
    for r, line in enumerate(rows):
        for col, (ch, fg, bg, bright, reverse) in enumerate(cells(line)[:80]):
            f, b = colour(fg, bright), colour(bg)
            if reverse:
                f, b = b, f
            x, y = col * CW, r * CH
            pen.rectangle([x, y, x + CW - 1, y + CH - 1], fill=b)
            code = ord(ch)
            # Block elements fill their cell exactly, so that pictures made of them join.
            if code == 0x2588:
                pen.rectangle([x, y, x + CW - 1, y + CH - 1], fill=f)
            elif code == 0x2580:
                pen.rectangle([x, y, x + CW - 1, y + CH // 2 - 1], fill=f)
            elif code == 0x2584:
                pen.rectangle([x, y + CH // 2, x + CW - 1, y + CH - 1], fill=f)
            elif code == 0x258C:
                pen.rectangle([x, y, x + CW // 2 - 1, y + CH - 1], fill=f)
            elif code == 0x2590:
                pen.rectangle([x + CW // 2, y, x + CW - 1, y + CH - 1], fill=f)
            elif ch != " ":
                pen.text((x, y), ch, font=bold if bright else regular, fill=f)
    image.save(png, optimize=True)

draw(open(sys.argv[1], encoding="utf-8").read(), sys.argv[2])
EOF

shot() {
  tmux_settle
  tmux_screen -e -N >/tmp/qlzindex-pictures/capture.txt
  /usr/bin/python3 "$render" /tmp/qlzindex-pictures/capture.txt "$root/docs/$1.png"
  echo "docs/$1.png"
}

start() {
  tmux_stop
  qlz_start_to_menu "$cats" "$program" SAMPLE.QLX
}

browse_menu() {
  tmux_keys B
  tmux_settle
  tmux_keys Enter
  tmux_wait_for "Browse and Search"
}

start
shot main_menu

browse_menu
tmux_keys Enter
tmux_wait_for "Catalog Entries"
tmux_keys Down Down Down
shot match_list

# A search by title; the viewer marks the text found, and F4 opens the entry in the form.
start
browse_menu
tmux_keys S
tmux_settle
tmux_keys Enter
tmux_wait_for "Search for:"
tmux_keys -l "chess"
tmux_keys Enter
tmux_wait_for "Catalog Entries"
tmux_keys Enter
tmux_wait_for "Entry Viewer"
shot viewer
tmux_keys F4
tmux_settle
shot entry_form

# The keyword search (the third search line) with two keywords chosen.
start
browse_menu
tmux_keys S
tmux_settle
tmux_keys S
tmux_settle
tmux_keys S
tmux_settle
tmux_keys Enter
tmux_wait_for "Keyword Index"
tmux_keys g
tmux_settle
tmux_keys Enter
tmux_settle
tmux_keys s
tmux_settle
tmux_keys Enter
tmux_settle
tmux_keys Down
shot keyword_index

start
qlz_open_statistics
shot statistics

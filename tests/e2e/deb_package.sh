#!/usr/bin/env bash
# cpack -G DEB builds a package whose contents are the installed tree under /usr and
# whose dependencies name the terminal library; the program unpacked from it finds its
# screen library from its own folder.
# Usage: deb_package.sh BUILD_DIR
set -euo pipefail
source "$(dirname "$0")/tmux_lib.sh"
command -v dpkg-deb >/dev/null || qlz_skip "dpkg-deb not installed"
build=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >/dev/null)
deb=$(ls "$work"/out/*.deb)
contents=$(dpkg-deb -c "$deb" | awk '{print $NF}')
for f in ./usr/bin/qlzindex ./usr/bin/qlzcat ./usr/share/qlzindex/VUZODUZA.TSL \
         ./usr/share/qlzindex/SAMPLE.QLX ./usr/share/man/man1/qlzindex.1 \
         ./usr/share/man/man1/qlzcat.1; do
  grep -qxF "$f" <<<"$contents" || { echo "FAIL: $f is not in the package"; echo "$contents"; exit 1; }
done
depends=$(dpkg-deb -f "$deb" Depends)
grep -q 'libncursesw6' <<<"$depends" || { echo "FAIL: Depends is '$depends'"; exit 1; }
[[ "$(dpkg-deb -f "$deb" Package)" == qlzindex ]] || { echo "FAIL: package name"; exit 1; }
dpkg-deb -x "$deb" "$work/root"

# Every shared library the programs load comes from a package the package depends on.
if command -v ldd >/dev/null && command -v dpkg >/dev/null; then
  names=$(tr ',|' '\n\n' <<<"$depends" | awk '{print $1}')
  for program in "$work"/root/usr/bin/*; do
    while read -r lib; do
      owner=""
      for path in "$lib" "$(realpath "$lib")" "${lib#/usr}" "/usr$lib"; do
        owner=$(dpkg -S "$path" 2>/dev/null | head -1 | cut -d: -f1) && [[ -n "$owner" ]] && break
      done
      [[ -n "$owner" ]] || continue  # not from a package (the sanitizers' runtime)
      [[ "$owner" == libc6 ]] && continue  # libc6 is depended on by everything
      grep -qxF "$owner" <<<"$names" \
        || { echo "FAIL: $(basename "$program") needs $lib from $owner, Depends is '$depends'"; exit 1; }
    done < <(ldd "$program" | awk '$3 ~ /^\// {print $3}')
  done
fi

# Without a terminal the program stops after opening its library: the message about a
# missing library would show that it looked in the wrong places.
mkdir "$work/empty"
out=$(cd "$work/empty" && "$work/root/usr/bin/qlzindex" </dev/null 2>"$work/err" || true)
[[ -z "$out" ]] || { echo "FAIL: the unpacked program did not find its library: $out"; exit 1; }
grep -q 'qlzindex:' "$work/err" || { echo "FAIL: expected the terminal refusal, got: $(cat "$work/err")"; exit 1; }
echo "Debian package: passed"

#!/usr/bin/env bash
# cpack -G DEB builds a package whose contents are the installed tree under /usr and
# whose dependencies name the terminal library; the program unpacked from it finds its
# screen library from its own folder. The programs in it are stripped, hardened, and
# their debug symbols lie beside the package; lintian finds no error, warning or note
# that the package does not explain in its overrides. Without lintian that last check is
# skipped, except in CI (CI=true), where it is a failure.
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
         ./usr/share/qlzindex/SAMPLE.QLX ./usr/share/man/man1/qlzindex.1.gz \
         ./usr/share/man/man1/qlzcat.1.gz ./usr/share/doc/qlzindex/copyright \
         ./usr/share/doc/qlzindex/changelog.gz ./usr/share/lintian/overrides/qlzindex; do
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
# Stripped, with the debug symbols (of a build that has them) split into the file the
# build id names.
cache="$build/CMakeCache.txt"
with_symbols=true
grep -qxE 'CMAKE_BUILD_TYPE:STRING=(Release|MinSizeRel)' "$cache" && with_symbols=false
for program in "$work"/root/usr/bin/*; do
  name=$(basename "$program")
  sections=$(LC_ALL=C readelf -S --wide "$program")
  for section in .symtab .debug_info .comment; do
    ! grep -qF " $section " <<<"$sections" || { echo "FAIL: $name keeps $section"; exit 1; }
  done
  [[ $with_symbols == true ]] || continue
  grep -qF " .gnu_debuglink " <<<"$sections" || { echo "FAIL: $name has no debug link"; exit 1; }
  id=$(LC_ALL=C readelf -n "$program" | awk '/Build ID:/ {print $3}')
  debug="$work/out/debug/usr/lib/debug/.build-id/${id:0:2}/${id:2}.debug"
  [[ -n "$id" && -f "$debug" ]] || { echo "FAIL: no debug file for $name (build id '$id')"; exit 1; }
  LC_ALL=C readelf -S --wide "$debug" 2>/dev/null | grep -qF " .debug_info " \
    || { echo "FAIL: $debug holds no debug information"; exit 1; }
done

# Hardening and lintian concern the package of an optimised build without sanitizers: the
# one that is shipped.
if grep -qx 'QLZ_SANITIZE:BOOL=ON' "$cache" || grep -qx 'CMAKE_BUILD_TYPE:STRING=Debug' "$cache"; then
  echo "Debian package: passed (a debug or sanitizer build: hardening and lintian not checked)"
  exit 0
fi
for program in "$work"/root/usr/bin/*; do
  name=$(basename "$program")
  dynamic=$(LC_ALL=C readelf -d "$program")
  grep -q 'FLAGS_1.*PIE' <<<"$dynamic" || { echo "FAIL: $name is not position-independent"; exit 1; }
  grep -q 'BIND_NOW' <<<"$dynamic" || { echo "FAIL: $name is not linked with -z now"; exit 1; }
  LC_ALL=C readelf -l "$program" | grep -q GNU_RELRO || { echo "FAIL: $name has no RELRO"; exit 1; }
  symbols=$(LC_ALL=C readelf --dyn-syms --wide "$program")
  grep -q '__stack_chk_fail' <<<"$symbols" || { echo "FAIL: $name has no stack protector"; exit 1; }
  grep -qE '__[a-z_]+_chk(@|$| )' <<<"$symbols" || { echo "FAIL: $name uses no checked functions"; exit 1; }
done

if ! command -v lintian >/dev/null; then
  if [[ "${CI:-}" == true ]]; then
    echo "FAIL: lintian is not installed (bash scripts/deps.sh ci installs it)"
    exit 1
  fi
  echo "Debian package: passed (lintian not installed: its check skipped)"
  exit 0
fi
# Errors, warnings and the notes of the info level fail; each tag the package keeps is
# explained in its overrides file.
status=0
lint=$(lintian --display-info --fail-on error,warning,info "$deb" 2>&1) || status=$?
lint=$(grep -v 'running with root privileges' <<<"$lint" || true)
[[ $status == 0 && -z "$lint" ]] || { echo "FAIL: lintian (status $status): $lint"; exit 1; }
echo "Debian package: passed"

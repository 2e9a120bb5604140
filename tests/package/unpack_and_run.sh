#!/usr/bin/env bash
# Builds the Debian package, unpacks it with dpkg-deb into a temporary directory and runs the
# unpacked vexa there on a copy of the demo BBS: the package holds a program that works and its
# manual page. Usage: unpack_and_run.sh BUILD_DIR
set -euo pipefail
build="$1"
root="$(cd "$(dirname "$0")/../.." && pwd)"
work="$(mktemp -d /tmp/vexa-package.XXXXXX)"
trap 'rm -rf "$work"' EXIT

(cd "$build" && cpack -B "$work/out" >/dev/null)
deb="$(ls "$work/out"/vexa_*.deb 2>/dev/null | head -n 1)"
[ -n "$deb" ] || { echo "cpack made no package in $work/out" >&2; exit 1; }
dpkg-deb -x "$deb" "$work/root"
[ -x "$work/root/usr/bin/vexa" ] || { echo "the package holds no usr/bin/vexa" >&2; exit 1; }
[ -f "$work/root/usr/share/man/man1/vexa.1" ] ||
  { echo "the package holds no manual page" >&2; exit 1; }

cp -r "$root/examples/demo-bbs" "$work/bbs"
out="$(cd "$work/bbs" && GTPATH="$work/bbs" VEXA_CONSOLE= "$work/root/usr/bin/vexa" noANSI time </dev/null)"
case "$out" in
  *" it is now "*) ;;
  *) echo "the unpacked vexa wrote no time line: $out" >&2; exit 1 ;;
esac
"$work/root/usr/bin/vexa" --version | grep -q '^vexa [0-9]' ||
  { echo "the unpacked vexa gives no version" >&2; exit 1; }
echo "package ok"

#!/usr/bin/env bash
# Builds vexa and runs it on a copy of examples/demo-bbs, so the tree stays as it was.
# Usage: scripts/demo.sh [words...]   (default: time created help gtlog extra names duration logtots)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
# VEXA=/path/to/vexa runs that binary (an installed one, say) instead of building one.
vexa="${VEXA:-}"
if [ -z "$vexa" ]; then
  "$root/scripts/setup.sh" demo
  # Ninja when it is there; CMake's default generator otherwise (a build directory keeps the one it
  # was made with).
  generator=()
  if [ ! -f "$root/build-demo/CMakeCache.txt" ] && command -v ninja >/dev/null 2>&1; then generator=(-G Ninja); fi
  cmake -S "$root" -B "$root/build-demo" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release -DVEXA_TESTS=OFF >/dev/null
  cmake --build "$root/build-demo" --target vexa >/dev/null
  vexa="$root/build-demo/vexa"
fi

bbs="$(mktemp -d /tmp/vexa-demo.XXXXXX)"
cp -r "$root/examples/demo-bbs/." "$bbs/"
# The demo's VEXA.CNF puts the outbound mail on drive M: (MailDrive), so M:\MAILOUT\ is its MAILOUT.
export VEXA_DRIVE_M="$bbs"
[ $# -gt 0 ] || set -- time created help gtlog extra names duration logtots
echo "== vexa $* (GTPATH=$bbs)"
status=0
# At a terminal the keys are the caller's (for "pause"); otherwise the caller has nothing to say.
if [ -t 0 ]; then
  (cd "$bbs" && GTPATH="$bbs" "$vexa" "$@") || status=$?
else
  (cd "$bbs" && GTPATH="$bbs" "$vexa" "$@" </dev/null) || status=$?
fi
echo
echo "== exit code $status; VEXA.CNF afterwards:"
tr -d '\r' <"$bbs/VEXA.CNF"
rm -rf "$bbs"

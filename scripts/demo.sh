#!/usr/bin/env bash
# Builds vexa and runs it on a copy of examples/demo-bbs, so the tree stays as it was.
# Usage: scripts/demo.sh [words...]   (default: time created help)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVEXA_TESTS=OFF >/dev/null
cmake --build "$root/build" --target vexa >/dev/null

bbs="$(mktemp -d /tmp/vexa-demo.XXXXXX)"
cp -r "$root/examples/demo-bbs/." "$bbs/"
[ $# -gt 0 ] || set -- time created help
echo "== vexa $* (GTPATH=$bbs)"
status=0
# At a terminal the keys are the caller's (for "pause"); otherwise the caller has nothing to say.
if [ -t 0 ]; then
  (cd "$bbs" && GTPATH="$bbs" "$root/build/vexa" "$@") || status=$?
else
  (cd "$bbs" && GTPATH="$bbs" "$root/build/vexa" "$@" </dev/null) || status=$?
fi
echo
echo "== exit code $status; VEXA.CNF afterwards:"
tr -d '\r' <"$bbs/VEXA.CNF"
rm -rf "$bbs"

#!/usr/bin/env bash
# Builds vexa and runs it on a copy of examples/demo-bbs, so the tree stays as it was.
# Usage: scripts/demo.sh [words...]   (default: time created help gtlog extra names duration logtots)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
# VEXA=/path/to/vexa runs that binary (an installed one, say) instead of building one.
source "$root/scripts/demo-vexa.sh"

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

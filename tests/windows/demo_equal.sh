#!/usr/bin/env bash
# The demo's reports from vexa.exe under wine are those of the host's own vexa byte for byte,
# and so is the VEXA.CNF each leaves: each runs on a copy of the demo BBS at the same path.
# Usage: demo_equal.sh HOST_VEXA WINDOWS_VEXA WINE
set -euo pipefail
host="$(realpath "$1")" windows="$(realpath "$2")" wine="$3"
root="$(cd "$(dirname "$0")/../.." && pwd)"
work="$(mktemp -d /tmp/vexa-windows.XXXXXX)"
trap 'rm -rf "$work"' EXIT
words=(time created help gtlog extra names duration logtots netlog nettots outbound mailout
  unread totals members messages)

# Runs one build on a fresh copy of the demo at $work/bbs; its output, standard error, exit code
# and VEXA.CNF are kept under $work/$1.
run() {
  local name="$1"
  shift
  rm -rf "$work/bbs"
  cp -r "$root/examples/demo-bbs" "$work/bbs"
  mkdir -p "$work/$name"
  local status=0
  (cd "$work/bbs" && env -i PATH=/usr/bin:/bin HOME="${HOME:-/root}" WINEPREFIX="${WINEPREFIX:-}" WINEDEBUG=-all \
    TZ=UTC GTPATH="$work/bbs" VEXA_DRIVE_M="$work/bbs" VEXA_CONSOLE= VEXA_CHARSET=cp437 \
    "$@" "${words[@]}" </dev/null >"$work/$name/out" 2>"$work/$name/err") || status=$?
  echo "$status" >"$work/$name/status"
  cp "$work/bbs/VEXA.CNF" "$work/$name/VEXA.CNF"
}
run host "$host"
run windows "$wine" "$windows"

failed=0
for file in out err status VEXA.CNF; do
  if ! cmp -s "$work/host/$file" "$work/windows/$file"; then
    echo "$file differs between the host build and vexa.exe:" >&2
    diff <(od -c "$work/host/$file") <(od -c "$work/windows/$file") | head -20 >&2
    failed=1
  fi
done
# A comparison of two empty outputs would prove nothing: the reports must be there.
for heading in "Recent visitors" "Summary of current GTNET.LOG" "Outbound mailbag report"; do
  grep -q "$heading" "$work/host/out" || { echo "no \"$heading\" in the reports" >&2; failed=1; }
done
[ $failed = 0 ] && echo "vexa.exe wrote the host build's $(wc -c <"$work/host/out") bytes"
exit $failed

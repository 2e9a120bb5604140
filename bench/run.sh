#!/usr/bin/env bash
# Prints, side by side and in one run, what a whole run of vexa costs against a baseline program on
# the same machine, and the ratio. Usage: bench/run.sh [path to vexa]   (default: build/bench/vexa)
set -euo pipefail
source "$(dirname "$0")/find_vexa.sh"

work="$(mktemp -d /tmp/vexa-bench.XXXXXX)"
trap 'rm -rf "$work"' EXIT
"$root/bench/make_bbs.sh" "$work/bbs"

runs=200
t_vexa=$(cd "$work/bbs" && GTPATH="$work/bbs" wall $runs "$vexa" time)
t_true=$(wall $runs /bin/true)
printf '%-34s %10s %10s %8s\n' "report" "vexa s" "base s" "ratio"
printf '%-34s %10.3f %10.3f %8.2f   (goal <= 4, %d runs, base /bin/true)\n' \
  "vexa time, full VEXA.CNF" "$t_vexa" "$t_true" "$(awk -v a="$t_vexa" -v b="$t_true" 'BEGIN { print a / b }')" $runs

if [ -x "$root/bench/messages.sh" ]; then
  "$root/bench/messages.sh" "$vexa"
fi
if [ -x "$root/bench/netmail.sh" ]; then
  "$root/bench/netmail.sh" "$vexa"
fi
if [ -x "$root/bench/calllog.sh" ]; then
  "$root/bench/calllog.sh" "$vexa"
fi
if [ -x "$root/bench/pause_cpu.sh" ]; then
  "$root/bench/pause_cpu.sh" "$vexa"
fi

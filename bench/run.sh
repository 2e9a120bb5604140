#!/usr/bin/env bash
# Prints, side by side and in one run, what a whole run of vexa costs against a baseline program on
# the same machine, and the ratio. Usage: bench/run.sh [path to vexa]   (default: build/bench/vexa)
set -euo pipefail
source "$(dirname "$0")/find_vexa.sh"

work="$(mktemp -d /tmp/vexa-bench.XXXXXX)"
trap 'rm -rf "$work"' EXIT
"$root/bench/make_bbs.sh" "$work/bbs"

# "time" on the bench's VEXA.CNF, whose lists every run writes back in the other order (so it is
# written, synced and renamed each time), and on the demo's, which comes out as it was read and
# is left alone.
mkdir -p "$work/same"
cp -r "$root/examples/demo-bbs/." "$work/same/"
time_in() { (cd "$1" && GTPATH="$1" "$vexa" noANSI time); }
for dir in "$work/bbs" "$work/same"; do
  time_in "$dir" >"$work/time.out"
  check "time" "$work/time.out" " it is now " "$(date +%Y)"
done
cp "$work/same/VEXA.CNF" "$work/same.cnf"
time_in "$work/same" >/dev/null
cmp -s "$work/same/VEXA.CNF" "$work/same.cnf" || { echo "bench: the demo's VEXA.CNF changed" >&2; exit 1; }
runs=200
t_vexa=$(cd "$work/bbs" && GTPATH="$work/bbs" wall $runs "$vexa" time)
t_same=$(cd "$work/same" && GTPATH="$work/same" wall $runs "$vexa" time)
t_true=$(wall $runs /bin/true)
printf '%-34s %10s %10s %8s\n' "report" "vexa s" "base s" "ratio"
row "vexa time, full VEXA.CNF rewritten" "$t_vexa" "$t_true" "goal <= 3, $runs runs, base /bin/true"
row "vexa time, VEXA.CNF left alone" "$t_same" "$t_true" "goal <= 3, $runs runs, base /bin/true"

# The peak memory of a run that loads a nodelist of 1,000,000 systems, over that of the same run
# with the demo's own nodelist, a line.
if command -v python3 >/dev/null; then
  mkdir -p "$work/nodes"
  cp -r "$root/examples/demo-bbs/." "$work/nodes/"
  kb_small=$(peak_kb "$work/nodes" "$work/nodes.out" sysoploc gtlog)
  python3 "$root/bench/make_netmail.py" --nodelist "$work/nodes" 1000000
  lines=$(wc -l <"$work/nodes/NODELIST.BBS")
  kb_big=$(peak_kb "$work/nodes" "$work/nodes.out" sysoploc gtlog)
  check "sysoploc gtlog" "$work/nodes.out" "Recent visitors" " from "
  awk -v big="$kb_big" -v small="$kb_small" -v n="$lines" 'BEGIN {
    printf "%-34s %9dK %9dK %8.1f   (goal <= 100 bytes a line, peak memory, %d lines)\n",
           "vexa sysoploc gtlog, 1M nodelist", big, small, (big - small) * 1024 / n, n }'
fi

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

#!/usr/bin/env bash
# "gtlog" on large call logs (bench/gen_calllog.cpp: a GT.LOG of 16 MB and one of 256 MB, about
# 2.5 million calls by 10,000 callers, with their USER.CTL and a NODELIST.BBS of 30,000 systems)
# against `wc -l` and awk on the same GT.LOG, and against the limit probe (every core reading and
# line-counting it), in one run; the peak memory of "lastn" on a 64 MB and the 256 MB log; and
# "lastbit" on the 256 MB log against a run on a 64 KB log; the 64 MB log with its lines ended by
# LF alone (as a Unix tool leaves it) against `wc -l` of that log, so a line reader that searches
# ahead for a CR at every line shows. Each report is checked for its heading and lines before it
# is timed.
# Usage: bench/calllog.sh [path to vexa]   (default: build/bench/vexa)
set -euo pipefail
source "$(dirname "$0")/find_vexa.sh"
compiler="${CXX:-c++}"
if ! command -v "$compiler" >/dev/null; then
  echo "bench: no C++ compiler to build the log generator; the call-log rows are left out" >&2
  exit 0
fi

work="$(mktemp -d /tmp/vexa-logbench.XXXXXX)"
trap 'rm -rf "$work"' EXIT
"$compiler" -O2 -std=c++17 -o "$work/gen_calllog" "$root/bench/gen_calllog.cpp"
make_log_bbs() {  # make_log_bbs <directory> <GT.LOG bytes>
  "$root/bench/make_bbs.sh" "$1"
  "$work/gen_calllog" "$1" "$2"
}
big="$work/big"
mid="$work/mid"
small="$work/small"
real="$work/real"
make_log_bbs "$big" 268435456
make_log_bbs "$real" 16777216
make_log_bbs "$mid" 67108864
make_log_bbs "$small" 65536
log="$big/GT.LOG"

in_bbs() {  # in_bbs <directory> <words>...
  local dir=$1
  shift
  (cd "$dir" && GTPATH="$dir" "$vexa" noANSI nowork "$@")
}
answers() { awk '$3=="ANSWER"{n++} END{print n}' "${1:-$log}"; }
count_lines() { wc -l "${1:-$log}"; }
build_limit_probe "$work"

words=(lastn logtots sysoploc gtlog)
for dir in "$big" "$real"; do
  in_bbs "$dir" "${words[@]}" >"$work/out"
  calls=$(answers "$dir/GT.LOG")
  check "${words[*]}" "$work/out" "Last 10 visitors" "Totals" "sysop of System" \
    "$(printf 'Total BBS calls:              %5d' "$calls")"
  [ "$(grep -ac ' from Town \| sysop of System ' "$work/out")" = 10 ] ||
    { echo "bench: \"vexa ${words[*]}\" did not list 10 visitors" >&2; exit 1; }
done
in_bbs "$big" lastbit gtlog >"$work/lastbit.out"
check "lastbit gtlog" "$work/lastbit.out" "Recent visitors" " from Town "
in_bbs "$small" gtlog >"$work/small.out"
check "gtlog (64 KB log)" "$work/small.out" "Recent visitors" " from Town "

runs=5
cat "$log" "$real/GT.LOG" >/dev/null  # the logs in the page cache for everyone
# The 16 MB log: a busy board's real size, where a fixed cost would show.
r=20
t_wc=$(wall $r count_lines "$real/GT.LOG")
t_awk=$(wall 4 answers "$real/GT.LOG")
t_awk=$(awk -v a="$t_awk" -v r="$r" 'BEGIN { print a / 4 * r }')
t_vexa=$(wall $r in_bbs "$real" "${words[@]}")
t_probe=""
[ -z "$probe" ] || t_probe=$(wall $r "$probe" "$real/GT.LOG")
row "vexa ${words[*]} 16MB" "$t_vexa" "$t_wc" "goal <= 4, $r runs, base wc -l of the 16 MB GT.LOG" "$t_probe"
printf '%-34s %10.3f %10.3f %8.2f   (goal >= 5 times faster: awk time / vexa time, %d runs)\n' \
  "  against awk \$3==\"ANSWER\"" "$t_vexa" "$t_awk" "$(ratio "$t_awk" "$t_vexa")" $r

t_wc=$(wall $runs count_lines)
t_vexa=$(wall $runs in_bbs "$big" "${words[@]}")
t_probe=""
[ -z "$probe" ] || t_probe=$(wall $runs "$probe" "$log")
t_lastbit=$(wall 20 in_bbs "$big" lastbit gtlog)
t_small=$(wall 20 in_bbs "$small" gtlog)
row "vexa ${words[*]} 256MB" "$t_vexa" "$t_wc" "goal <= 3, $runs runs, base wc -l of the 256 MB GT.LOG" "$t_probe"
printf '%-34s %10.3f %10.3f %8.2f   (goal <= 1, 20 runs, base gtlog on a 64 KB GT.LOG)\n' \
  "vexa lastbit gtlog, 256 MB log" "$t_lastbit" "$t_small" "$(ratio "$t_lastbit" "$t_small")"

lf="$work/lf"
cp -r "$mid" "$lf"
tr -d '\r' <"$mid/GT.LOG" >"$lf/GT.LOG"
lf_words=(lastn logtots gtlog)
in_bbs "$lf" "${lf_words[@]}" >"$work/lf.out"
lf_calls=$(awk '$3=="ANSWER"{n++} END{print n}' "$lf/GT.LOG")
check "${lf_words[*]} (LF line ends)" "$work/lf.out" "Last 10 visitors" "Totals" \
  "$(printf 'Total BBS calls:              %5d' "$lf_calls")"
count_lf_lines() { wc -l "$lf/GT.LOG"; }
t_lf_wc=$(wall $runs count_lf_lines)
t_lf=$(wall $runs in_bbs "$lf" "${lf_words[@]}")
printf '%-34s %10.3f %10.3f %8.2f   (goal <= 4, %d runs, base wc -l of the same 64 MB LF-only log)\n' \
  "vexa ${lf_words[*]}, LF ends" "$t_lf" "$t_lf_wc" "$(ratio "$t_lf" "$t_lf_wc")" $runs

if command -v python3 >/dev/null; then
  kb_mid=$(peak_kb "$mid" "$work/mid.out" lastn gtlog)
  kb_big=$(peak_kb "$big" "$work/big2.out" lastn gtlog)
  check "lastn gtlog" "$work/big2.out" "Last 10 visitors"
  printf '%-34s %9dK %9dK %8.2f   (goal <= 1.3, peak memory, 256 MB log against 64 MB log)\n' \
    "vexa lastn gtlog, memory" "$kb_big" "$kb_mid" "$(ratio "$kb_big" "$kb_mid")"
  kb_full=$(peak_kb "$big" "$work/full.out" gtlog)
  listed=$(grep -ac ' from Town \| sysop of System \|Postman Pat' "$work/full.out" || true)
  awk -v full="$kb_full" -v base="$kb_big" -v n="$listed" 'BEGIN {
    printf "%-34s %9dK %9dK %8.1f   (goal about 64 bytes a listed call, %d calls listed)\n",
           "vexa gtlog, whole list, memory", full, base, (full - base) * 1024 / n, n }'
fi

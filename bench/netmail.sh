#!/usr/bin/env bash
# The mail reports on large data (bench/make_netmail.py: a 256 MB GTNET.LOG with a 30,000-line
# nodelist, and a MAILOUT of 100,000 files on drive C:), each against its baseline in one run:
# "nodetail nowork nettots netlog" against `wc -l` of the log, "mailout" and "outbound" against
# `ls -f` of MAILOUT piped to `wc -l`. Each report is checked for its heading and lines first.
# Usage: bench/netmail.sh [path to vexa]   (default: build/bench/vexa)
set -euo pipefail
source "$(dirname "$0")/find_vexa.sh"
if ! command -v python3 >/dev/null; then
  echo "bench: python3 makes the mail data; not found, the netmail rows are left out" >&2
  exit 0
fi

work="$(mktemp -d /tmp/vexa-netbench.XXXXXX)"
trap 'rm -rf "$work"' EXIT
bbs="$work/bbs"
drive="$work/drive"
"$root/bench/make_bbs.sh" "$bbs"
rm -rf "$bbs/MAILOUT"
mkdir -p "$drive"
python3 "$root/bench/make_netmail.py" "$bbs" "$drive"
# A 16 MB GTNET.LOG with the same nodelist: a busy board's real size, where a fixed cost shows.
real="$work/real"
"$root/bench/make_bbs.sh" "$real"
python3 "$root/bench/make_netmail.py" "$real" - 16777216
build_limit_probe "$work"
read -r _ in0 out0 < <(grep '^system0 ' "$bbs/expected.txt")
listed=$(awk '$1 == "listed" { print $2 }' "$bbs/expected.txt")
bags=$(awk '$1 == "bags" { print $2 }' "$bbs/expected.txt")
echoes=$(awk '$1 == "echoes" { print $2 }' "$bbs/expected.txt")

# make_bbs.sh's VEXA.CNF says MailDrive = 'C'.
run_vexa() { (cd "$bbs" && GTPATH="$bbs" VEXA_DRIVE_C="$drive" "$vexa" noANSI noIBM nowork "$@"); }
run_real() { (cd "$real" && GTPATH="$real" "$vexa" noANSI noIBM nowork "$@"); }
count_lines() { wc -l "${1:-$bbs/GTNET.LOG}" >/dev/null; }
list_mailout() { ls -f "$drive/MAILOUT" | wc -l >/dev/null; }
fail() {
  echo "bench: $*" >&2
  exit 1
}

# The summary's row for the first nodelist system carries the calls the generator made.
run_vexa nodetail nettots netlog >"$work/netlog.out"
grep -aq "Summary of current GTNET.LOG" "$work/netlog.out" || fail "netlog wrote no summary"
row=$(grep -a '^100/001 ' "$work/netlog.out" | tr -d '\r') || fail "netlog has no row for 100/001"
[ "$(echo "$row" | awk -F'|' '{ print $5 + 0, $8 + 0 }')" = "$in0 $out0" ] ||
  fail "netlog row for 100/001 is not $in0 in, $out0 out: $row"
[ "$(grep -ac '^[0-9][0-9][0-9]/[0-9][0-9][0-9] |' "$work/netlog.out")" -gt 25000 ] ||
  fail "netlog summary has too few rows"

run_real nodetail nettots netlog >"$work/real.out"
read -r _ in0 out0 < <(grep '^system0 ' "$real/expected.txt")
row=$(grep -a '^100/001 ' "$work/real.out" | tr -d '\r') || fail "netlog (16 MB) has no row for 100/001"
[ "$(echo "$row" | awk -F'|' '{ print $5 + 0, $8 + 0 }')" = "$in0 $out0" ] ||
  fail "netlog (16 MB) row for 100/001 is not $in0 in, $out0 out: $row"

run_vexa outbound >"$work/outbound.out"
grep -aq "Outbound mailbag report" "$work/outbound.out" || fail "outbound wrote no heading"
[ "$(grep -ac ' for [0-9]' "$work/outbound.out")" = "$listed" ] ||
  fail "outbound did not list the $listed waiting files"
grep -aq '  .FR NODELIST.ZIP for ' "$work/outbound.out" || fail "outbound shows no request"

run_vexa mailout >"$work/mailout.out"
grep -aq "Mailout summary" "$work/mailout.out" || fail "mailout wrote no heading"
grep -aq "^$echoes echos, $bags bags" "$work/mailout.out" || fail "mailout did not count $echoes echos, $bags bags"
[ "$(grep -ac '^Echo E[0-9][0-9]/' "$work/mailout.out")" = "$echoes" ] || fail "mailout did not list $echoes echoes"

runs=5
count_lines
list_mailout  # both in the page cache for everyone
r=20
count_lines "$real/GTNET.LOG"
t_rwc=$(wall $r count_lines "$real/GTNET.LOG")
t_real=$(wall $r run_real nodetail nettots netlog)
t_rprobe=""
[ -z "$probe" ] || t_rprobe=$(wall $r "$probe" "$real/GTNET.LOG")
kb_real=$(peak_kb "$real" /dev/null noIBM nodetail nettots netlog)
t_wc=$(wall $runs count_lines)
t_netlog=$(wall $runs run_vexa nodetail nettots netlog)
t_probe=""
[ -z "$probe" ] || t_probe=$(wall $runs "$probe" "$bbs/GTNET.LOG")
t_ls=$(wall $runs list_mailout)
t_mailout=$(wall $runs run_vexa mailout)
t_outbound=$(wall $runs run_vexa outbound)
row "vexa nodetail nettots netlog 16MB" "$t_real" "$t_rwc" "goal <= 4, $r runs, base wc -l of GTNET.LOG" "$t_rprobe"
printf '%-34s %9dK %10s %8.1f   (goal <= 32 MiB, peak memory)\n' \
  "  memory" "$kb_real" "" "$(ratio "$kb_real" 1024)"
row "vexa nodetail nettots netlog 256MB" "$t_netlog" "$t_wc" "goal <= 3, $runs runs, base wc -l of GTNET.LOG" "$t_probe"
printf '%-34s %10.3f %10.3f %8.2f   (goal <= 3, %d runs, base ls -f MAILOUT | wc -l)\n' \
  "vexa mailout, 100,000 files" "$t_mailout" "$t_ls" "$(ratio "$t_mailout" "$t_ls")" $runs
printf '%-34s %10.3f %10.3f %8.2f   (goal <= 3, %d runs, base ls -f MAILOUT | wc -l)\n' \
  "vexa outbound, 100,000 files" "$t_outbound" "$t_ls" "$(ratio "$t_outbound" "$t_ls")" $runs

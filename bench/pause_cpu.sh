#!/usr/bin/env bash
# What a timed pause prompt costs while nobody answers: runs `vexa pause` with PauseWait 10 in a
# copy of the demo BBS, standard input held open without a key, and prints the wall time, the CPU
# time (user + system) and that CPU time as a share of one core. The wait sleeps between clock
# seconds, so the share should stay well under 1%.
# Usage: bench/pause_cpu.sh [path to vexa]   (default: build/bench/vexa)
set -euo pipefail
source "$(dirname "$0")/find_vexa.sh"
wait_seconds=10

work="$(mktemp -d /tmp/vexa-pause.XXXXXX)"
holder=""
cleanup() {
  if [ -n "$holder" ]; then kill "$holder" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

bbs="$work/bbs"
mkdir -p "$bbs"
if [ -f "$root/examples/demo-bbs/GT.CNF" ]; then
  cp -r "$root/examples/demo-bbs/." "$bbs/"
else
  printf 'LO .\r\nSM .\\MSGS\r\nCM 1\r\n' >"$bbs/GT.CNF"
fi
# The demo's own settings, with the pause asking for Enter and running out after the wait.
settings="$bbs/VEXA.CNF"
touch "$settings"
grep -av -e '^PauseWait' -e '^PauseTimer' -e '^Pause ' -e '^RandomPause' "$settings" \
  >"$work/settings" || true
{
  cat "$work/settings"
  printf 'PauseTimer = True\r\nPauseWait = %d\r\nPause = '"'"'Enter'"'"'\r\n' "$wait_seconds"
} >"$settings"

# Standard input: a pipe whose writer stays silent for longer than the wait.
mkfifo "$work/keys"
sleep $((wait_seconds + 5)) >"$work/keys" &
holder=$!
cd "$bbs"

# The shell's own timer gives the child's CPU time to the millisecond.
TIMEFORMAT='%3R %3U %3S'
status=0
{
  time GTPATH="$bbs" VEXA_CONSOLE= "$vexa" pause <"$work/keys" >"$work/out" 2>"$work/err" ||
    status=$?
} 2>"$work/times"
if [ "$status" -ne 0 ]; then
  echo "pause_cpu: vexa failed (exit $status):" >&2
  cat "$work/err" >&2
  exit 1
fi
read -r wall user sys < <(tail -n 1 "$work/times")
awk -v wall="$wall" -v user="$user" -v sys="$sys" -v goal="$wait_seconds" 'BEGIN {
  cpu = user + sys
  share = wall > 0 ? 100 * cpu / wall : 0
  printf "%-34s %8.2f s wall %8.3f s CPU %7.3f%% of a core   (goal < 1%%, PauseWait %d)\n",
         "vexa pause, nobody answering", wall, cpu, share, goal
}'

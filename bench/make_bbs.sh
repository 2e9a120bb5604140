#!/usr/bin/env bash
# Makes a BBS directory for the benchmarks: the demo BBS with a VEXA.CNF that holds every key and
# many repeatable entries. Usage: bench/make_bbs.sh <directory>
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="$1"
mkdir -p "$dir"
cp -r "$root/examples/demo-bbs/." "$dir/"
{
  printf "BoardName = 'Bench Board'\r\nCountry = 'Benchland'\r\nLogTotalsTitle = 'Totals'\r\n"
  printf "WorkingStates = '|/-\\\\'\r\nWorkingColour = 'WRGB'\r\nPostman = 'Postman Pat'\r\n"
  printf "USdate = False\r\nPauseTimer = True\r\nEchoString = 'echo'\r\nMailDrive = 'C'\r\n"
  printf "LogBodge = '***'\r\nPhoneText = 'Full number please'\r\nMinPhoneLen = 9\r\n"
  printf "MinPasswordLen = 5\r\nPauseWait = 0\r\nLastN = 10\r\nVerifyOdds = 10\r\nVerifyTries = 3\r\n"
  printf "DataBaseFormat = 1\r\nTimeStamp = 53000000\r\nLastScan = 53000100\r\nDegradeLevel = 'A'\r\n"
  printf "Pause = 'Enter'\r\n"
  for i in $(seq 1 50); do printf "NonSysop = 'Caller number %d'\r\n" "$i"; done
  for level in A B C D E F G H; do
    printf "Trougher = 'Level %s FileRatio 5 ByteRatio 3 ToLevel Z Message Troughed'\r\n" "$level"
    printf "Uploader = 'Level %s FileRatio 1 ToLevel U'\r\n" "$level"
  done
  for i in $(seq 1 50); do printf "Define word%d = 'time created'\r\n" "$i"; done
  for i in $(seq 1 50); do printf "Stamp s%d = 'Stamp number %d'\r\n" "$i" "$i"; done
} >"$dir/VEXA.CNF"

#!/usr/bin/env bash
# The "messages" command on a large message base (bench/make_areas.py: fifty areas, one of them
# with 1,000,000 messages and 100,000 members, and a USER.CTL of 100,000 callers; a NODELIST.BBS
# of 30,000 systems) against `cat` of
# every MESSAGE.CTL and USER_MSG.CTL to /dev/null, in one run; the members list names each member
# through the user file's index. Each report is checked for its heading and lines before it is timed.
# Usage: bench/messages.sh [path to vexa]   (default: build/bench/vexa)
set -euo pipefail
source "$(dirname "$0")/find_vexa.sh"
if ! command -v python3 >/dev/null; then
  echo "bench: python3 makes the message base; not found, the messages rows are left out" >&2
  exit 0
fi

work="$(mktemp -d /tmp/vexa-msgbench.XXXXXX)"
trap 'rm -rf "$work"' EXIT
bbs="$work/bbs"
"$root/bench/make_bbs.sh" "$bbs"
python3 "$root/bench/make_areas.py" "$bbs"
# A nodelist of 30,000 systems, as a networked board has: the scan asks it whether the caller runs
# one.
python3 "$root/bench/make_netmail.py" --nodelist "$bbs" 30000
files=("$bbs"/AREAS/*/MESSAGE.CTL "$bbs"/AREAS/*/USER_MSG.CTL)

run_vexa() { (cd "$bbs" && GTPATH="$bbs" "$vexa" noANSI nowork "$@"); }
cat_files() { cat "${files[@]}" >/dev/null; }
cat_files_users() { cat "${files[@]}" "$bbs/USER.CTL" >/dev/null; }

run_vexa unread messages >"$work/unread.out"
check "unread messages" "$work/unread.out" "Scanning for unread personal mail" "Area: Big area" \
  "topic For you, number 1000000"
[ "$(grep -ac '  Msg .* to Jane Caller topic For you' "$work/unread.out")" = 5 ] ||
  { echo "bench: \"vexa unread messages\" did not list the 5 unread messages" >&2; exit 1; }
run_vexa totals activity messages >"$work/totals.out"
check "totals activity messages" "$work/totals.out" "Message areas report" \
  "1000000 messages in Big area" "100000 members, highest read 29999 average read" \
  "1098000 messages in 50 areas to which you have access"

run_vexa sysop members messages >"$work/members.out"
check "sysop members messages" "$work/members.out" "Message areas report" "Area: Big area" \
  "        Member 100000                  9999"
[ "$(grep -ac '^        Member ' "$work/members.out")" = $((100000 + 49 * 200)) ] ||
  { echo "bench: \"vexa sysop members messages\" did not name every member" >&2; exit 1; }

runs=20
cat_files  # the files in the page cache for everyone
t_cat=$(wall $runs cat_files)
t_unread=$(wall $runs run_vexa unread messages)
t_totals=$(wall $runs run_vexa totals activity messages)
t_members=$(wall $runs run_vexa sysop members messages)
t_catu=$(wall $runs cat_files_users)
printf '%-34s %10.3f %10.3f %8.2f   (goal <= 2, %d runs, base cat of the areas'"'"' files)\n' \
  "vexa unread messages, 128 MB area" "$t_unread" "$t_cat" "$(ratio "$t_unread" "$t_cat")" $runs
printf '%-34s %10.3f %10.3f %8.2f   (goal <= 2, %d runs, base cat of the areas'"'"' files)\n' \
  "vexa totals activity messages" "$t_totals" "$t_cat" "$(ratio "$t_totals" "$t_cat")" $runs
# No goal: the user list of 100,000 callers is built before the first member is named.
printf '%-34s %10.3f %10.3f %8.2f   (no goal, %d runs, base cat of the areas'"'"' files and USER.CTL)\n' \
  "vexa sysop members messages" "$t_members" "$t_catu" "$(awk -v a="$t_members" -v b="$t_catu" 'BEGIN { print a / b }')" $runs

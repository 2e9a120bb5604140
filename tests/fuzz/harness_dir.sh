#!/usr/bin/env bash
# Every fuzz target run by hand on the empty input: with VEXA_FUZZ_DIR naming a directory not made
# yet it makes it and passes; naming one that cannot be made it stops with a message. Neither
# leaves an artefact in the current directory.
# Usage: harness_dir.sh TARGET...
set -uo pipefail
work="$(mktemp -d /tmp/vexa-fuzzdir.XXXXXX)"
trap 'rm -rf "$work"' EXIT
: >"$work/empty"
: >"$work/plain-file"
failed=0
for target in "$@"; do
  name="$(basename "$target")"
  run="$work/run-$name"
  mkdir -p "$run"
  if ! (cd "$run" && VEXA_FUZZ_DIR="$work/missing-$name/bbs" "$target" "$work/empty") \
      >"$work/log" 2>&1; then
    echo "$name failed on the empty input with a directory to make:" >&2
    tail -n 20 "$work/log" >&2
    failed=1
  fi
  [ -d "$work/missing-$name/bbs" ] || { echo "$name did not make its directory" >&2; failed=1; }
  if (cd "$run" && VEXA_FUZZ_DIR="$work/plain-file/bbs" "$target" "$work/empty") \
      >"$work/log" 2>&1; then
    echo "$name passed with a directory it cannot make" >&2
    failed=1
  elif ! grep -q "fuzz harness: VEXA_FUZZ_DIR=$work/plain-file/bbs" "$work/log"; then
    echo "$name stopped without naming its directory:" >&2
    tail -n 20 "$work/log" >&2
    failed=1
  fi
  if [ -n "$(ls -A "$run")" ]; then
    echo "$name left in its current directory: $(ls -A "$run")" >&2
    failed=1
  fi
done
exit $failed

#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for a while, from its seed corpus in
# fuzz/corpus/<target>/ (kept in the tree, never written to). New inputs and the BBS files the
# targets write live in one temporary directory, removed afterwards; an input that finds a fault
# is kept in the build folder, under fuzz-artifacts/.
# Usage: fuzz/run.sh [seconds per target]   (default 60)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"
build="${VEXA_FUZZ_BUILD:-$root/build/fuzz}"
CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DVEXA_FUZZ=ON -DVEXA_TESTS=OFF >/dev/null
cmake --build "$build" >/dev/null
work="$(mktemp -d /tmp/vexa-fuzzrun.XXXXXX)"
trap 'rm -rf "$work"' EXIT
artifacts="$build/fuzz-artifacts"
mkdir -p "$artifacts"
status=0
for source in "$root"/fuzz/*.cpp; do
  name="$(basename "$source" .cpp)"
  mkdir -p "$work/found-$name" "$work/bbs-$name" "$root/fuzz/corpus/$name"
  echo "== $name ($seconds s)"
  # An input that takes more than a second is a fault, as is any crash or leak.
  if ! VEXA_FUZZ_DIR="$work/bbs-$name" "$build/$name" -max_total_time="$seconds" -timeout=1 \
      -rss_limit_mb=2048 -max_len=4096 -artifact_prefix="$artifacts/$name-" \
      -print_final_stats=0 "$work/found-$name" "$root/fuzz/corpus/$name" >"$work/log-$name" 2>&1; then
    tail -n 40 "$work/log-$name" >&2
    echo "== $name found a fault: see $artifacts/$name-*" >&2
    status=1
  fi
done
exit $status

#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for a while.
# Usage: fuzz/run.sh [seconds per target]   (default 60)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"
CXX=clang++ cmake -S "$root" -B "$root/build-fuzz" -G Ninja -DVEXA_FUZZ=ON -DVEXA_TESTS=OFF >/dev/null
cmake --build "$root/build-fuzz"
for source in "$root"/fuzz/*.cpp; do
  name="$(basename "$source" .cpp)"
  corpus="$root/build-fuzz/corpus-$name"
  mkdir -p "$corpus"
  echo "== $name ($seconds s)"
  "$root/build-fuzz/$name" -max_total_time="$seconds" -max_len=4096 "$corpus"
done

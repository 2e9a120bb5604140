#!/usr/bin/env bash
# Builds everything from nothing with warnings as errors, with g++ and with clang (and the fuzz
# targets), and runs every test (the g++ build's).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"

# Every source file must already be in the house format.
if ! (cd "$root" && git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror); then
  echo "some files are not formatted: run clang-format -i on them" >&2
  exit 1
fi

for compiler in g++ clang++; do
  dir="$root/build-ci-$compiler"
  rm -rf "$dir"
  # The clang build compiles the fuzz targets too, so they keep up with the code (fuzz/run.sh runs them).
  fuzz=OFF
  [ "$compiler" = clang++ ] && fuzz=ON
  CXX=$compiler cmake -S "$root" -B "$dir" -G Ninja -DVEXA_WERROR=ON -DVEXA_FUZZ=$fuzz >/dev/null
  cmake --build "$dir"
done
ctest --test-dir "$root/build-ci-g++" --output-on-failure -j2

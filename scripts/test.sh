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

# g++; clang with the fuzz targets, so they keep up with the code; g++ with AddressSanitizer and
# UndefinedBehaviorSanitizer, whose tests run too (end-to-end ones included).
for build in g++:OFF:OFF clang++:ON:OFF g++:OFF:ON; do
  IFS=: read -r compiler fuzz sanitize <<<"$build"
  dir="$root/build-ci-$compiler"
  [ "$sanitize" = ON ] && dir="$root/build-ci-sanitize"
  rm -rf "$dir"
  CXX=$compiler cmake -S "$root" -B "$dir" -G Ninja -DVEXA_WERROR=ON -DVEXA_FUZZ=$fuzz \
    -DVEXA_SANITIZE=$sanitize >/dev/null
  cmake --build "$dir"
done
ctest --test-dir "$root/build-ci-g++" --output-on-failure -j2
ctest --test-dir "$root/build-ci-sanitize" --output-on-failure -j2

# The fuzz harness on its own (only the clang build has it), then every fuzz target for a few
# seconds from its seed corpus (fuzz/run.sh runs them longer).
ctest --test-dir "$root/build-ci-clang++" --output-on-failure -R '^FuzzHarness'
VEXA_FUZZ_BUILD="$root/build-ci-clang++" "$root/fuzz/run.sh" "${VEXA_FUZZ_SECONDS:-5}"

# The Debian package installs and the installed vexa runs the demo (as root only: dpkg -i).
if [ "$(id -u)" = 0 ]; then
  pkgdir="$root/build-ci-g++/package"
  rm -rf "$pkgdir"
  (cd "$root/build-ci-g++" && cpack -B "$pkgdir" >/dev/null)
  dpkg -i "$pkgdir"/vexa_*.deb >/dev/null
  VEXA=/usr/bin/vexa "$root/scripts/demo.sh" >/dev/null
  man -w vexa >/dev/null 2>&1 || [ -f /usr/share/man/man1/vexa.1 ]
  echo "installed package: $(/usr/bin/vexa --version)"
else
  echo "not root: the package is not installed with dpkg -i (the unpacked package is tested)"
fi

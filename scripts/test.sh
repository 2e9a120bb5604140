#!/usr/bin/env bash
# The whole check, what .ci/run runs: the format check; g++ and clang builds (clang with the fuzz
# targets) and an AddressSanitizer and UndefinedBehaviorSanitizer build, warnings as errors; every
# test in the g++ and the sanitizer builds; every fuzz target for a few seconds; the Debian
# package, checked by lintian and installed into a scratch root, never onto this machine; the
# Windows build under wine (scripts/windows.sh) when the cross compiler and wine are here.
# The build trees live under build/ (build/ci-g++, build/ci-clang, build/ci-sanitize,
# build/package, build/windows) and are kept, so the next run builds only what changed.
# Usage: scripts/test.sh [--fresh] [step...]
#   --fresh  remove the build trees of the steps first: everything is built from nothing
#   step     run only these steps, in the order given; default: all, in this order:
steps=(format g++ clang sanitize fuzz package windows)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
builds="$root/build"

fresh=0
chosen=()
for arg in "$@"; do
  case "$arg" in
    --fresh) fresh=1 ;;
    -*) echo "usage: scripts/test.sh [--fresh] [${steps[*]}]" >&2; exit 2 ;;
    *) chosen+=("$arg") ;;
  esac
done
[ ${#chosen[@]} -gt 0 ] || chosen=("${steps[@]}")

# With --fresh, removes a build tree the first time a step asks for it.
declare -A removed=()
fresh_tree() {
  if [ $fresh = 1 ] && [ -z "${removed[$1]:-}" ]; then
    rm -rf "${builds:?}/$1"
    removed[$1]=1
  fi
}

# A build tree under build/, configured and built. Usage: build_tree NAME COMPILER [cmake options]
build_tree() {
  local dir="$builds/$1" compiler="$2"
  fresh_tree "$1"
  shift 2
  CXX="$compiler" cmake -S "$root" -B "$dir" -G Ninja -DVEXA_WERROR=ON "$@" >/dev/null
  cmake --build "$dir"
}

# Every source file must already be in the house format.
step_format() {
  if ! (cd "$root" && git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror); then
    echo "some files are not formatted: run clang-format -i on them" >&2
    return 1
  fi
}

step_g++() {
  build_tree ci-g++ g++
  ctest --test-dir "$builds/ci-g++" --output-on-failure -j2
}

# clang with the fuzz targets, so they keep up with the code, and the fuzz harness's own test
# (only this build has the targets).
step_clang() {
  build_tree ci-clang clang++ -DVEXA_FUZZ=ON -DVEXA_TESTS=ON
  ctest --test-dir "$builds/ci-clang" --output-on-failure -R '^FuzzHarness'
}

# Any memory fault or undefined behaviour fails the test that meets it (end-to-end ones too).
step_sanitize() {
  build_tree ci-sanitize g++ -DVEXA_SANITIZE=ON
  ctest --test-dir "$builds/ci-sanitize" --output-on-failure -j2
}

# Every fuzz target for a few seconds from its seed corpus (fuzz/run.sh runs them longer).
step_fuzz() {
  fresh_tree ci-clang
  VEXA_FUZZ_BUILD="$builds/ci-clang" "$root/fuzz/run.sh" "${VEXA_FUZZ_SECONDS:-5}"
}

# The package as scripts/package.sh makes it, in build/package.
step_package() {
  fresh_tree package
  "$root/tests/package/check.sh" "$("$root/scripts/package.sh")"
}

# vexa.exe and its tests, cross-built and run under wine, in build/windows; only where the
# cross compiler and wine are installed (scripts/setup.sh windows installs them, 1.3 GB).
step_windows() {
  if ! command -v x86_64-w64-mingw32-g++-posix >/dev/null ||
    ! { [ -x /usr/lib/wine/wine64 ] || command -v wine64 >/dev/null; } ||
    [ ! -f /usr/src/googletest/CMakeLists.txt ]; then
    echo "skipped: no mingw-w64, wine64 or GoogleTest sources (scripts/setup.sh windows)"
    return 0
  fi
  local args=()
  [ $fresh = 0 ] || args+=(--fresh)
  "$root/scripts/windows.sh" "${args[@]}"
}

"$root/scripts/setup.sh"
for step in "${chosen[@]}"; do
  if ! declare -F "step_$step" >/dev/null; then
    echo "scripts/test.sh: no step $step (the steps: ${steps[*]})" >&2
    exit 2
  fi
  echo "== $step"
  "step_$step"
done

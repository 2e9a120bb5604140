#!/usr/bin/env bash
# The Windows build: vexa.exe and its tests cross-built with mingw-w64 (posix threads, linked
# statically) and run under wine, with the test that the demo's reports and VEXA.CNF from
# vexa.exe equal the host build's byte for byte. As root it installs mingw-w64 and wine64 when
# they are missing (about 1.3 GB). The build trees are build/windows (vexa.exe and the tests) and
# build/windows-host (the host's vexa for the comparison), kept so the next run builds only what
# changed; wine's settings live in build/windows/wine, and its server is stopped at the end.
# Usage: scripts/windows.sh [--fresh] [build]   build: vexa.exe alone, no tests
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
builds="$root/build"
fresh=0
only_build=0
for arg in "$@"; do
  case "$arg" in
    --fresh) fresh=1 ;;
    build) only_build=1 ;;
    *) echo "usage: scripts/windows.sh [--fresh] [build]" >&2; exit 2 ;;
  esac
done

"$root/scripts/setup.sh" windows
[ $fresh = 0 ] || rm -rf "$builds/windows" "$builds/windows-host"

if [ $only_build = 1 ]; then
  cmake -S "$root" -B "$builds/windows" -G Ninja -DVEXA_WERROR=ON -DVEXA_TESTS=OFF \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" >/dev/null
  cmake --build "$builds/windows" --target vexa
  echo "built $builds/windows/vexa.exe"
  exit 0
fi

cmake -S "$root" -B "$builds/windows-host" -G Ninja -DVEXA_WERROR=ON -DVEXA_TESTS=OFF >/dev/null
cmake --build "$builds/windows-host" --target vexa
cmake -S "$root" -B "$builds/windows" -G Ninja -DVEXA_WERROR=ON \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
  -DVEXA_HOST_BINARY="$builds/windows-host/vexa" >/dev/null
cmake --build "$builds/windows"

# Debian's wine64 is outside PATH; the toolchain file takes VEXA_WINE as the emulator too.
wine="${VEXA_WINE:-}"
[ -n "$wine" ] || { [ -x /usr/lib/wine/wine64 ] && wine=/usr/lib/wine/wine64; } ||
  wine="$(command -v wine64 || command -v wine)"
export VEXA_WINE="$wine" WINEPREFIX="$builds/windows/wine" WINEDEBUG=-all
wineserver="$(dirname "$wine")/wineserver"
[ -x "$wineserver" ] || wineserver="$(command -v wineserver)"
trap '"$wineserver" -k 2>/dev/null || true' EXIT
# The first start makes the settings folder: done once here, not in the first test's time.
"$wine" "$builds/windows/vexa.exe" --version >/dev/null
ctest --test-dir "$builds/windows" --output-on-failure -j4

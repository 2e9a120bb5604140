#!/usr/bin/env bash
# Builds the Debian package in a build tree of its own, build/package (so no other tree's
# install_manifest.txt is touched), with Debian's hardening flags when dpkg-buildflags is there.
# Prints the package's path. Usage: scripts/package.sh
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="$root/build/package"
"$root/scripts/setup.sh" demo
cd "$root"

flags=(-DCMAKE_BUILD_TYPE=Release)
if command -v dpkg-buildflags >/dev/null 2>&1; then
  export DEB_BUILD_MAINT_OPTIONS=hardening=+all
  flags=(-DCMAKE_BUILD_TYPE=None
         "-DCMAKE_CXX_FLAGS=$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
         "-DCMAKE_EXE_LINKER_FLAGS=$(dpkg-buildflags --get LDFLAGS)")
fi
generator=()
if [ ! -f "$dir/CMakeCache.txt" ] && command -v ninja >/dev/null 2>&1; then
  generator=(-G Ninja)
fi
cmake -S "$root" -B "$dir" "${generator[@]}" "${flags[@]}" -DVEXA_TESTS=OFF >/dev/null
cmake --build "$dir" >/dev/null
rm -rf "$dir/out"
if ! log="$(cpack --config "$dir/CPackConfig.cmake" -B "$dir/out" 2>&1)"; then
  echo "$log" >&2
  exit 1
fi
rm -rf "$dir/out/_CPack_Packages"
ls "$dir/out"/vexa_*.deb

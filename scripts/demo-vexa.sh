# Sourced by the demo scripts: sets vexa to $VEXA when given (an installed binary, say), else
# builds build/demo/vexa with only a C++ compiler and CMake (Ninja when it is there; a build
# directory keeps the generator it was made with).
vexa="${VEXA:-}"
if [ -z "$vexa" ]; then
  "$root/scripts/setup.sh" demo
  generator=()
  if [ ! -f "$root/build/demo/CMakeCache.txt" ] && command -v ninja >/dev/null 2>&1; then
    generator=(-G Ninja)
  fi
  cmake -S "$root" -B "$root/build/demo" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release \
    -DVEXA_TESTS=OFF >/dev/null
  cmake --build "$root/build/demo" --target vexa >/dev/null
  vexa="$root/build/demo/vexa"
fi

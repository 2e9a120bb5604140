# Sourced by the bench scripts: sets vexa to the binary named as $1, or builds build/bench/vexa;
# brings the timing helpers.
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
vexa="${1:-$root/build/bench/vexa}"
if [ ! -x "$vexa" ]; then
  cmake -S "$root" -B "$root/build/bench" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVEXA_TESTS=OFF \
    >/dev/null
  cmake --build "$root/build/bench" --target vexa >/dev/null
  vexa="$root/build/bench/vexa"
fi
vexa="$(cd "$(dirname "$vexa")" && pwd)/$(basename "$vexa")"
source "$root/bench/timing.sh"

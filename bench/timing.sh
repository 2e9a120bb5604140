# Sourced through find_vexa.sh by the bench scripts: the clock they all read the same way, and
# the check that a report was really written before its time counts.

# Wall time in seconds of `runs` runs of a command, measured with the shell's clock.
wall() {
  local runs=$1
  shift
  local start end
  start=$(date +%s.%N)
  for ((i = 0; i < runs; i++)); do "$@" >/dev/null 2>&1 </dev/null || true; done
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f", b - a }'
}

# The ratio of two times (or sizes): the first over the second.
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { print a / b }'; }

# Ends the bench when a report's output lacks a text it must hold, so a run that wrote nothing
# cannot pass for a fast one.
check() {  # check <what> <output file> <text that must be there>...
  local what=$1 out=$2
  shift 2
  for text in "$@"; do
    if ! grep -aqF -- "$text" "$out"; then
      echo "bench: \"vexa $what\" did not write: $text" >&2
      exit 1
    fi
  done
}

# Builds the limit probe (bench/limit_probe.cpp: every core reading and line-counting a file) into
# a directory and sets probe to it; empty when there is no compiler.
build_limit_probe() {  # build_limit_probe <directory>
  local compiler="${CXX:-c++}"
  probe=""
  if command -v "$compiler" >/dev/null &&
    "$compiler" -O2 -std=c++17 -pthread -o "$1/limit_probe" "$root/bench/limit_probe.cpp"; then
    probe="$1/limit_probe"
  fi
}

# One row: the run, its time, the baseline's, their ratio and the goal; then, when the limit
# probe's time on the same input is given, the ratio to that.
row() {  # row <what> <vexa s> <base s> <goal and baseline> [probe s]
  printf '%-34s %10.3f %10.3f %8.2f   (%s)' "$1" "$2" "$3" "$(ratio "$2" "$3")" "$4"
  if [ -n "${5:-}" ]; then printf '   %.2fx the limit probe' "$(ratio "$2" "$5")"; fi
  printf '\n'
}

# Peak resident memory in KB of one run in a BBS directory, from the kernel's own count.
peak_kb() {  # peak_kb <directory> <output file> <words>...
  local dir=$1 out=$2
  shift 2
  GTPATH="$dir" python3 - "$dir" "$out" "$vexa" noANSI nowork "$@" <<'PY'
import resource, subprocess, sys
with open(sys.argv[2], "wb") as out:
    subprocess.run(sys.argv[3:], cwd=sys.argv[1], stdout=out, stdin=subprocess.DEVNULL, check=False)
print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)
PY
}

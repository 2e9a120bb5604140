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

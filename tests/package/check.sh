#!/usr/bin/env bash
# Checks a Debian package of vexa without changing this machine: lintian finds no error and no
# warning (when it is installed); dpkg installs it into a scratch root that holds a copy of this
# machine's package database, so its dependencies are checked against this machine's packages;
# the installed vexa runs the demo and reads the example VEXA.CNF without a bad line; its manual
# page renders without a warning; the documentation folder holds the README, the copyright file,
# the changelog and the examples.
# Usage: check.sh PACKAGE.deb | BUILD_DIR   (a build tree: its package is made first, with cpack)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
work="$(mktemp -d /tmp/vexa-package.XXXXXX)"
trap 'rm -rf "$work"' EXIT
fail() {
  echo "package check: $*" >&2
  exit 1
}
if [ -d "$1" ]; then
  cpack --config "$1/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
    fail "cpack failed: $(cat "$work/cpack.log")"
  deb="$(ls "$work/out"/vexa_*.deb)"
else
  deb="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
fi

if command -v lintian >/dev/null 2>&1; then
  # lintian's note that it runs as root is no finding.
  findings="$(lintian --fail-on error,warning "$deb" 2>&1 |
    grep -v '^running with root privileges is not recommended!$' || true)"
  [ -z "$findings" ] || fail "lintian: $findings"
else
  echo "lintian is not installed: the package is not checked by it (scripts/setup.sh installs it)"
fi

# The scratch root: this machine's package database without any vexa of its own.
scratch="$work/root"
mkdir -p "$scratch/var/lib/dpkg/info" "$scratch/var/lib/dpkg/updates"
awk -v RS= -v ORS='\n\n' '!/(^|\n)Package: vexa\n/' /var/lib/dpkg/status >"$scratch/var/lib/dpkg/status"
asRoot=()
[ "$(id -u)" = 0 ] || asRoot=(--force-not-root)
dpkg "${asRoot[@]}" --root="$scratch" --log=/dev/null -i "$deb" >"$work/dpkg.log" 2>&1 ||
  fail "dpkg could not install it into a scratch root: $(grep -v 'files list file' "$work/dpkg.log")"
dpkg-query --root="$scratch" -W -f='${Status}' vexa | grep -qx 'install ok installed' ||
  fail "dpkg does not show it installed in the scratch root"

usr="$scratch/usr"
doc="$usr/share/doc/vexa"
for file in bin/vexa share/man/man1/vexa.1.gz share/doc/vexa/README.md share/doc/vexa/copyright \
  share/doc/vexa/changelog.Debian.gz share/doc/vexa/examples/VEXA.CNF; do
  [ -f "$usr/$file" ] || fail "it holds no /usr/$file"
done
cmp -s "$doc/examples/VEXA.CNF" "$root/examples/VEXA.CNF" ||
  fail "its example VEXA.CNF is not examples/VEXA.CNF"
ls "$doc"/examples/*.sh >/dev/null 2>&1 || fail "it holds no example scripts"
for script in "$doc"/examples/*.sh; do
  sh -n "$script" || fail "$(basename "$script") is no valid shell script"
done

out="$(VEXA="$usr/bin/vexa" VEXA_CONSOLE= "$root/scripts/demo.sh" noANSI time)" ||
  fail "the demo failed with the installed vexa: $out"
case "$out" in
  *" it is now "*) ;;
  *) fail "the installed vexa wrote no time line: $out" ;;
esac
"$usr/bin/vexa" --version | grep -q '^vexa [0-9]' || fail "the installed vexa gives no version"

# The example VEXA.CNF, copied into a BBS of its own, has no bad line.
mkdir "$work/bbs"
printf 'LO .\r\n' >"$work/bbs/GT.CNF"
cp "$doc/examples/VEXA.CNF" "$work/bbs/"
GTPATH="$work/bbs" "$usr/bin/vexa" --check >"$work/check.log" 2>&1 ||
  fail "vexa --check finds fault with the example VEXA.CNF: $(cat "$work/check.log")"

if command -v man >/dev/null 2>&1; then
  page="$(MANWIDTH=80 man --warnings -l "$usr/share/man/man1/vexa.1.gz" 2>"$work/man.log")"
  [ ! -s "$work/man.log" ] || fail "man warns: $(cat "$work/man.log")"
  case "$page" in
    *"SEE ALSO"*) ;;
    *) fail "the manual page renders without its SEE ALSO" ;;
  esac
fi
echo "package ok: $(basename "$deb")"

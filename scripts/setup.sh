#!/usr/bin/env bash
# Installs the Debian packages a task needs, when they are missing and we are root.
# Usage: scripts/setup.sh [demo|test|windows]   demo: a C++ compiler and CMake; test (default):
# all the tests need as well (ninja, clang, GoogleTest, tmux, faketime, clang-format, python3,
# chromium, and for the package and its manual page dpkg-dev, lintian, mandoc and man); windows:
# CMake, ninja, the mingw-w64 cross compiler, wine64 and GoogleTest's sources for
# scripts/windows.sh (about 1.3 GB). What it installs stays.
set -euo pipefail
task="${1:-test}"

needed=()
have() { command -v "$1" >/dev/null 2>&1; }
have cmake || needed+=(cmake)
have c++ || have g++ || have clang++ || needed+=(g++)
if [ "$task" = test ]; then
  have ninja || needed+=(ninja-build)
  have g++ || needed+=(g++)
  have clang++ || needed+=(clang)
  have tmux || needed+=(tmux)
  have faketime || needed+=(faketime)
  have clang-format || needed+=(clang-format)
  have dpkg-deb || needed+=(dpkg)
  have python3 || needed+=(python3)
  have chromium || needed+=(chromium)
  have dpkg-shlibdeps || needed+=(dpkg-dev)
  have lintian || needed+=(lintian)
  have mandoc || needed+=(mandoc)
  have man || needed+=(man-db)
  [ -f /usr/include/gtest/gtest.h ] || needed+=(libgtest-dev)
fi
if [ "$task" = windows ]; then
  have ninja || needed+=(ninja-build)
  have x86_64-w64-mingw32-g++-posix || needed+=(g++-mingw-w64-x86-64-posix mingw-w64)
  [ -x /usr/lib/wine/wine64 ] || have wine64 || needed+=(wine64)
  [ -f /usr/src/googletest/CMakeLists.txt ] || needed+=(googletest)
fi

if [ ${#needed[@]} -gt 0 ]; then
  if [ "$(id -u)" = 0 ]; then
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${needed[@]}" >/dev/null
  else
    echo "missing packages (install them as root): ${needed[*]}" >&2
    exit 1
  fi
fi

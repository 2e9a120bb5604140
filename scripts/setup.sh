#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when they are missing and we are root.
set -euo pipefail

needed=()
have() { command -v "$1" >/dev/null 2>&1; }
have cmake || needed+=(cmake)
have ninja || needed+=(ninja-build)
have g++ || needed+=(g++)
have clang++ || needed+=(clang)
have tmux || needed+=(tmux)
have faketime || needed+=(faketime)
have clang-format || needed+=(clang-format)
[ -f /usr/include/gtest/gtest.h ] || needed+=(libgtest-dev)

if [ ${#needed[@]} -gt 0 ]; then
  if [ "$(id -u)" = 0 ]; then
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${needed[@]}" >/dev/null
  else
    echo "missing packages (install them as root): ${needed[*]}" >&2
    exit 1
  fi
fi

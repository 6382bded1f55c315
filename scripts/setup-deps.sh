#!/usr/bin/env bash
# Installs the Debian packages the build and tests use, when they are missing.
# As root it installs them; otherwise it prints the apt-get line and goes on, and
# whatever needs a missing optional package is left out (its tests say so).
#   usage: scripts/setup-deps.sh build|test
set -uo pipefail
what=${1:-test}

# Needed to build at all.
required=(cmake g++ libncurses-dev zlib1g-dev)
# Needed by the test suite and benchmarks.
testing=(libgtest-dev libbenchmark-dev tmux pkgconf python3 python3-pytest)
# Optional: each adds a feature or a test, and the build goes on without it.
# libasound2-dev: live sound through ALSA; libsdl2-dev: the window front-end and sound
# through SDL; xterm, rxvt-unicode, xvfb, xdotool: the tests in real terminals and in the
# window; console-setup-linux: the VGA 8x16 console fonts the window and the card file's
# --png draw with.
optional=(libasound2-dev libsdl2-dev xterm rxvt-unicode xvfb xdotool console-setup-linux)
# Optional for the tests: the fuzzers (clang with its libFuzzer, llvm-cov for their
# coverage) and memcheck over the example programs.
testing_optional=(clang llvm valgrind)

missing() {
  local p out=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || out+=("$p")
  done
  printf '%s\n' "${out[@]}"
}

want=("${required[@]}" "${optional[@]}")
[ "$what" = test ] && want+=("${testing[@]}" "${testing_optional[@]}")
mapfile -t need < <(missing "${want[@]}")
[ ${#need[@]} -eq 0 ] || [ -z "${need[0]}" ] && exit 0

if [ "$(id -u)" = 0 ]; then
  echo "== installing ${need[*]}"
  export DEBIAN_FRONTEND=noninteractive
  install() { apt-get install -y -q "$@" >/dev/null 2>&1; }
  if ! install "${need[@]}"; then
    # Fresh package lists, then one package at a time, so that an optional one that
    # cannot be had holds back no other.
    apt-get update -q >/dev/null 2>&1
    for p in "${need[@]}"; do
      install "$p" || echo "setup-deps: could not install $p; going on without it" >&2
    done
  fi
else
  echo "setup-deps: not root, so not installing. To install, run:" >&2
  echo "  sudo apt-get install ${need[*]}" >&2
  echo "setup-deps: going on; parts that need them are left out." >&2
fi
exit 0

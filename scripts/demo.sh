#!/usr/bin/env bash
# Builds the card file program and runs it; arguments go to the program.
#   scripts/demo.sh                      the program on this terminal, C: = this folder
#   scripts/demo.sh --folder DIR         C: = DIR
#   scripts/demo.sh --headless --keys "..."   see --help
# PCBAS_JOBS sets how many compile jobs the first build runs (default: every core).
set -euo pipefail
here="$(pwd)"
cd "$(dirname "$0")/.."
root="$(pwd)"
build=build/demo
bin=$build/apps/pcbas-cards
jobs=${PCBAS_JOBS:-$(nproc)}

# Once built and up to date, start at once: only rebuild when a source is newer.
stale() {
  [ -x "$bin" ] || return 0
  [ -n "$(find src apps include cmake CMakeLists.txt -newer "$bin" -print -quit 2>/dev/null)" ]
}

if stale; then
  scripts/setup-deps.sh build
  if [ ! -f $build/CMakeCache.txt ]; then
    echo "== configuring ($build)" >&2
    cmake -S . -B $build -DCMAKE_BUILD_TYPE=Release -DPCBAS_BENCHMARKS=OFF >/dev/null
  fi
  echo "== building pcbas-cards (first time takes a minute)" >&2
  # The build's own progress lines, one line updated in place on a terminal.
  status=0
  if [ -t 2 ]; then
    if cmake --build $build -j "$jobs" --target pcbas-cards 2>&1 |
      while IFS= read -r line; do printf '\r\033[K%s' "${line:0:78}" >&2; done; then :; else status=$?; fi
    printf '\r\033[K' >&2
  else
    cmake --build $build -j "$jobs" --target pcbas-cards >&2 || status=$?
  fi
  if [ "$status" != 0 ]; then
    echo "== build failed: cmake --build $build --target pcbas-cards shows why" >&2
    exit "$status"
  fi
fi
cd "$here"
exec "$root/$bin" "$@"

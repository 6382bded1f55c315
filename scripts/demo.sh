#!/usr/bin/env bash
# Builds the card file program and runs it; arguments go to the program.
#   scripts/demo.sh                      the program on this terminal, C: = the data folder
#                                        (~/.local/share/pcbas-cards; --help says more)
#   scripts/demo.sh --folder DIR         C: = DIR
#   scripts/demo.sh --headless --keys "..."   see --help
# PCBAS_JOBS sets how many compile jobs the first build runs (default: every core).
# Once built, a start runs no other program: the check below uses shell built-ins only.
set -euo pipefail
here=$PWD
case $0 in
  */*) cd "${0%/*}/.." ;;
  *) cd .. ;;
esac
root=$PWD
build=build/demo
bin=$build/apps/pcbas-cards
# Every source file and folder the program is built from, NUL-separated, as listed when
# its last good build began; the file's own time is that moment.
stamp=$build/sources.stamp

# Up to date when the program is there and nothing listed has been written since the
# stamp, nor any folder gained, lost or renamed an entry (which its time shows). A time
# equal to the stamp's counts as newer.
fresh() {
  [[ -x $bin && -f $stamp ]] || return 1
  local sources path
  mapfile -d '' -t sources <"$stamp"
  ((${#sources[@]} > 0)) || return 1
  for path in "${sources[@]}"; do
    [[ $path -ot $stamp ]] || return 1
  done
}

if ! fresh; then
  jobs=${PCBAS_JOBS:-$(nproc)}
  scripts/setup-deps.sh build
  if [ ! -f $build/CMakeCache.txt ]; then
    echo "== configuring ($build)" >&2
    cmake -S . -B $build -DCMAKE_BUILD_TYPE=Release -DPCBAS_BENCHMARKS=OFF >/dev/null
  fi
  # Listed before the build starts, so a source written while it runs is newer.
  listed=$(mktemp "$build/sources.XXXXXX")
  trap 'rm -f "$listed"' EXIT
  find src apps include cmake CMakeLists.txt -print0 >"$listed"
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
  mv -f "$listed" "$stamp"
  trap - EXIT
fi
cd "$here"
exec "$root/$bin" "$@"

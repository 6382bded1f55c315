#!/usr/bin/env bash
# Builds and runs the tests. With no options, the full run (.ci/run calls this): every
# test plain, then under AddressSanitizer and UndefinedBehaviorSanitizer, then the
# threads' test under ThreadSanitizer, then each fuzzer for a bounded number of inputs.
# Warnings are errors in every build. Whatever runs, the run fails if it left a file in
# the checkout that was not there before, or changed one (build*/ is the builds' own).
#
#   usage: scripts/test.sh [--quick | --sanitize | --thread | --fuzz] [-R REGEX]
#     --quick       the plain build and its tests only
#     --sanitize    the sanitizer build and its tests only
#     --thread      the threads' test under ThreadSanitizer only
#     --fuzz        the bounded fuzz stage only (scripts/fuzz.sh)
#     -R REGEX      only the tests whose names match (ctest -R), plain and sanitized
#                   unless a stage is named; e.g. -R 'DosTest\.' or -R '^Scratch'
#     -h, --help    this text
#
# PCBAS_JOBS bounds the parallel jobs (default: every core); PCBAS_FUZZ_SECONDS=0 leaves
# the fuzzers out of the full run.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() { sed -n '/^#   usage/,/^#     -h/s/^#   //p' "$0"; }
stages=()
filter=
while [ $# -gt 0 ]; do
  case $1 in
    --quick) stages+=(plain) ;;
    --sanitize) stages+=(sanitize) ;;
    --thread) stages+=(thread) ;;
    --fuzz) stages+=(fuzz) ;;
    -R | --filter)
      [ $# -ge 2 ] || { echo "test.sh: $1 needs a regular expression" >&2; exit 2; }
      filter=$2
      shift
      ;;
    -h | --help) usage; exit 0 ;;
    *) echo "test.sh: unknown option $1" >&2; usage >&2; exit 2 ;;
  esac
  shift
done
if [ ${#stages[@]} -eq 0 ]; then
  stages=(plain sanitize)
  [ -z "$filter" ] && stages+=(thread fuzz)
fi
jobs=${PCBAS_JOBS:-$(nproc)}

# The checkout's state: every entry git would show, ignored ones too, but the builds,
# each with a hash of its bytes, so a file changed again is seen as well as a new one.
tree_state() {
  git status --porcelain=v1 --untracked-files=all --ignored=matching 2>/dev/null |
    { grep -Ev '^!! build[^/]*/' || true; } |
    while IFS= read -r line; do
      path=${line:3}
      if [ -f "$path" ] && [ ! -L "$path" ]; then
        printf '%s %s\n' "$line" "$(git hash-object -- "$path")"
      else
        printf '%s\n' "$line"
      fi
    done
}
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  before=$(tree_state)
  check_tree() {
    local status=$? after
    after=$(tree_state)
    if [ "$after" != "$before" ]; then
      echo "== the run left these in the checkout (or they were changed meanwhile):" >&2
      diff <(printf '%s\n' "$before") <(printf '%s\n' "$after") | grep '^>' >&2 || true
      [ $status -ne 0 ] || status=1
    fi
    exit $status
  }
  trap check_tree EXIT
fi

scripts/setup-deps.sh test
for variant in "${stages[@]}"; do
  [ "$variant" = fuzz ] || [ "$variant" = thread ] && continue
  dir=build/test-$variant
  flags=(-DPCBAS_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo)
  if [ "$variant" = sanitize ]; then
    flags+=(-DPCBAS_SANITIZE=ON -DPCBAS_BENCHMARKS=OFF)
  fi
  echo "== $variant build"
  cmake -S . -B "$dir" "${flags[@]}" >/dev/null
  cmake --build "$dir" -j "$jobs"
  echo "== $variant tests"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 600 ${filter:+-R "$filter"}
done

# The calls from many threads under ThreadSanitizer: the threads' test alone, built with
# the library it runs on.
if [[ " ${stages[*]} " == *" thread "* ]]; then
  echo "== thread build"
  dir=build/test-thread
  cmake -S . -B "$dir" -DPCBAS_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPCBAS_TSAN=ON \
    -DPCBAS_BENCHMARKS=OFF -DPCBAS_APPS=OFF >/dev/null
  cmake --build "$dir" -j "$jobs" --target threads_tests
  echo "== thread tests"
  TSAN_OPTIONS="halt_on_error=1 ${TSAN_OPTIONS:-}" "$dir/tests/threads_tests"
fi

# The fuzzers for a bounded number of inputs each, when clang is there to build them
# (PCBAS_FUZZ_SECONDS caps each target's time; 0 leaves them out of the full run).
if [[ " ${stages[*]} " == *" fuzz "* ]] && command -v clang++ >/dev/null; then
  if [ "${PCBAS_FUZZ_SECONDS:-45}" != 0 ] || [ ${#stages[@]} -eq 1 ]; then
    echo "== fuzz"
    PCBAS_JOBS=$jobs scripts/fuzz.sh run
  fi
fi

#!/usr/bin/env bash
# Builds and runs every test twice: plain, and under AddressSanitizer and
# UndefinedBehaviorSanitizer; then the threads' test under ThreadSanitizer. Warnings are
# errors in all.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-deps.sh test
jobs=${PCBAS_JOBS:-$(nproc)}
for variant in plain sanitize; do
  dir=build/test-$variant
  flags=(-DPCBAS_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo)
  if [ "$variant" = sanitize ]; then
    flags+=(-DPCBAS_SANITIZE=ON -DPCBAS_BENCHMARKS=OFF)
  fi
  echo "== $variant build"
  cmake -S . -B "$dir" "${flags[@]}" >/dev/null
  cmake --build "$dir" -j "$jobs"
  echo "== $variant tests"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 600
done

# The calls from many threads under ThreadSanitizer: the sessions' test alone, built with
# the library it runs on.
echo "== thread build"
dir=build/test-thread
cmake -S . -B "$dir" -DPCBAS_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPCBAS_TSAN=ON \
  -DPCBAS_BENCHMARKS=OFF -DPCBAS_APPS=OFF >/dev/null
cmake --build "$dir" -j "$jobs" --target threads_tests
echo "== thread tests"
TSAN_OPTIONS="halt_on_error=1 ${TSAN_OPTIONS:-}" "$dir/tests/threads_tests"

# The fuzzers for a bounded number of inputs each, when clang is there to build them
# (PCBAS_FUZZ_SECONDS caps each target's time; 0 leaves them out).
if [ "${PCBAS_FUZZ_SECONDS:-45}" != 0 ] && command -v clang++ >/dev/null; then
  echo "== fuzz"
  PCBAS_JOBS=$jobs scripts/fuzz.sh run
fi

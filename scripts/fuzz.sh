#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang under ASan and UBSan and runs each
# from its seed corpus (fuzz/corpus/<target>/) for a bounded number of inputs. A crash,
# a leak, a hang or a failed check fails the run; the input is kept under
# build/fuzz-artifacts/ and printed in hex.
#
#   usage: scripts/fuzz.sh [run] [TARGET...]
#     each target (every one in fuzz/ by default, or those named: dos_paths, ...) for a
#     bounded number of inputs, about five to twenty seconds' worth on a desktop core
#     (the table below), and for at most PCBAS_FUZZ_SECONDS seconds (default 45);
#     PCBAS_FUZZ_RUNS=N sets the number of inputs for every target, and 0 bounds the
#     time alone
#
# New inputs go to a scratch corpus in the temporary folder, so the committed seeds stay
# as they are. Skips (exit 0) when clang is missing. PCBAS_JOBS bounds the build's jobs.
# scripts/coverage.sh measures what the seeds reach.
set -euo pipefail
cd "$(dirname "$0")/.."
[ "${1:-}" = run ] && shift
jobs=${PCBAS_JOBS:-4}
seconds=${PCBAS_FUZZ_SECONDS:-45}
# Inputs per target for a bounded run: each target runs at its own speed.
declare -A runs=([dos_paths]=2000 [key_decoder]=20000 [procedures]=5000 [speaker]=4000
                 [step_script]=40000 [cardfile]=1500 [capi]=1500 [front_end]=1500
                 [window_keys]=20000)

if ! command -v clang >/dev/null || ! command -v clang++ >/dev/null; then
  echo "fuzz: clang is not installed; the fuzzers are skipped"
  exit 0
fi

targets=()
if [ $# -gt 0 ]; then
  for name in "$@"; do
    [ -f "fuzz/${name}_fuzz.cpp" ] || { echo "fuzz: no target $name" >&2; exit 2; }
    targets+=("${name}_fuzz")
  done
else
  for src in fuzz/*_fuzz.cpp; do
    targets+=("$(basename "$src" .cpp)")
  done
fi

dir=build/fuzz
CC=clang CXX=clang++ cmake -S . -B "$dir" -DPCBAS_FUZZ=ON -DPCBAS_SANITIZE=ON -DPCBAS_WERROR=ON \
  -DPCBAS_BENCHMARKS=OFF -DBUILD_TESTING=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$dir" -j "$jobs" --target "${targets[@]}" pcbas-scratch
scratch_tool=$dir/tests/support/pcbas-scratch
work=$("$scratch_tool" make fuzz-run)
trap '"$scratch_tool" remove "$work"' EXIT

failed=0
for t in "${targets[@]}"; do
  name=${t%_fuzz}
  seeds=fuzz/corpus/$name
  artifacts=build/fuzz-artifacts/$name
  mkdir -p "$work/$name" "$artifacts"
  bound=${PCBAS_FUZZ_RUNS:-${runs[$name]:-10000}}
  limit=(-max_total_time="$seconds")
  [ "$bound" != 0 ] && limit+=(-runs="$bound")
  echo "== fuzz $name: $([ "$bound" != 0 ] && echo "$bound inputs, ")at most ${seconds}s"
  corpora=("$work/$name")
  [ -d "$seeds" ] && corpora+=("$seeds")
  touch "$work/$name.start"  # inputs saved after this are this run's
  if ! "$dir/fuzz/$t" "${limit[@]}" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$artifacts/" "${corpora[@]}" >"$work/$name.log" 2>&1; then
    failed=1
    tail -n 60 "$work/$name.log"
    find "$artifacts" -type f -newer "$work/$name.start" | while read -r input; do
      echo "fuzz: $name failed on $input:"
      xxd "$input" 2>/dev/null | head -n 64 || od -An -tx1 "$input" | head -n 64
    done
  else
    grep -E '^stat::(number_of_executed_units|average_exec_per_sec)' "$work/$name.log" || true
  fi
done
exit $failed

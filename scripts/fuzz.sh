#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang under ASan and UBSan and runs each
# from its seed corpus (fuzz/corpus/<target>/) for a bounded time. A crash, a leak, a
# hang or a failed check fails the run; the input is kept under build/fuzz-artifacts/
# and printed in hex.
#
#   usage: scripts/fuzz.sh [run|coverage]
#     run       (default) each target for a bounded number of inputs, about twenty
#               seconds' worth on a desktop core (the table below), and for at most
#               PCBAS_FUZZ_SECONDS seconds (default 45); PCBAS_FUZZ_RUNS=N sets the
#               number of inputs for every target, and 0 bounds the time alone
#     coverage  runs the corpora once through a coverage build and prints the lines of
#               src/ they execute, as llvm-cov gives it
#
# Skips (exit 0) when clang is missing. PCBAS_JOBS bounds the build's parallel jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:-run}
jobs=${PCBAS_JOBS:-4}
seconds=${PCBAS_FUZZ_SECONDS:-45}
# Inputs per target for a bounded run: each target runs at its own speed.
declare -A runs=([dos_paths]=2000 [key_decoder]=20000 [procedures]=5000 [speaker]=4000
                 [step_script]=40000)

if ! command -v clang >/dev/null || ! command -v clang++ >/dev/null; then
  echo "fuzz: clang is not installed; the fuzzers are skipped"
  exit 0
fi

targets=()
for src in fuzz/*_fuzz.cpp; do
  targets+=("$(basename "$src" .cpp)")
done

if [ "$mode" = coverage ]; then
  llvm_cov=$(command -v llvm-cov-14 || command -v llvm-cov || true)
  llvm_profdata=$(command -v llvm-profdata-14 || command -v llvm-profdata || true)
  if [ -z "$llvm_cov" ] || [ -z "$llvm_profdata" ]; then
    echo "fuzz: llvm-cov and llvm-profdata are needed for coverage" >&2
    exit 1
  fi
  dir=build/fuzz-coverage
  cov=(-fprofile-instr-generate -fcoverage-mapping)
  CC=clang CXX=clang++ cmake -S . -B "$dir" -DPCBAS_FUZZ=ON -DPCBAS_BENCHMARKS=OFF \
    -DBUILD_TESTING=OFF -DCMAKE_BUILD_TYPE=Debug \
    "-DCMAKE_C_FLAGS=${cov[*]}" "-DCMAKE_CXX_FLAGS=${cov[*]}" \
    "-DCMAKE_EXE_LINKER_FLAGS=${cov[*]}" "-DCMAKE_SHARED_LINKER_FLAGS=${cov[*]}" >/dev/null
  cmake --build "$dir" -j "$jobs" --target "${targets[@]}"
  rm -rf "$dir/profiles"
  mkdir -p "$dir/profiles"
  bins=()
  for t in "${targets[@]}"; do
    name=${t%_fuzz}
    corpus=${PCBAS_FUZZ_CORPUS:-fuzz/corpus}/$name
    [ -d "$corpus" ] || continue
    LLVM_PROFILE_FILE="$dir/profiles/$name.profraw" \
      "$dir/fuzz/$t" -runs=0 -timeout=30 "$corpus" >/dev/null 2>&1
    bins+=("$dir/fuzz/$t")
  done
  "$llvm_profdata" merge -sparse "$dir"/profiles/*.profraw -o "$dir/profiles/all.profdata"
  objects=("${bins[0]}")
  for b in "${bins[@]:1}"; do objects+=(-object "$b"); done
  "$llvm_cov" report "${objects[@]}" -instr-profile="$dir/profiles/all.profdata" "$PWD/src"
  # Where the lines not reached are, for a closer look:
  #   llvm-cov show <objects> -instr-profile=$dir/profiles/all.profdata src/... 
  exit 0
fi

dir=build/fuzz
CC=clang CXX=clang++ cmake -S . -B "$dir" -DPCBAS_FUZZ=ON -DPCBAS_SANITIZE=ON \
  -DPCBAS_BENCHMARKS=OFF -DBUILD_TESTING=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$dir" -j "$jobs" --target "${targets[@]}"

failed=0
for t in "${targets[@]}"; do
  name=${t%_fuzz}
  seeds=fuzz/corpus/$name
  work=$dir/fuzz-work/$name
  artifacts=build/fuzz-artifacts/$name
  rm -rf "$work"
  mkdir -p "$work" "$artifacts"
  bound=${PCBAS_FUZZ_RUNS:-${runs[$name]:-10000}}
  limit=(-max_total_time="$seconds")
  [ "$bound" != 0 ] && limit+=(-runs="$bound")
  echo "== fuzz $name: $([ "$bound" != 0 ] && echo "$bound inputs, ")at most ${seconds}s"
  # New inputs go to a scratch corpus, so the committed seeds stay as they are.
  corpora=("$work")
  [ -d "$seeds" ] && corpora+=("$seeds")
  touch "$work.start"  # inputs saved after this are this run's
  if ! "$dir/fuzz/$t" "${limit[@]}" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$artifacts/" "${corpora[@]}" >"$work.log" 2>&1; then
    failed=1
    tail -n 60 "$work.log"
    find "$artifacts" -type f -newer "$work.start" | while read -r input; do
      echo "fuzz: $name failed on $input:"
      xxd "$input" 2>/dev/null | head -n 64 || od -An -tx1 "$input" | head -n 64
    done
  else
    grep -E '^stat::(number_of_executed_units|average_exec_per_sec)' "$work.log" || true
  fi
done
exit $failed

#!/usr/bin/env bash
# How much of the code the fuzzers' seeds reach, and with --tests the test suite too:
# builds with clang's source-based coverage, runs each fuzzer once over its seed corpus
# (and ctest), and prints the share of lines run in each folder of src/ and apps/, with
# the total, as llvm-cov counts them. The table is also written to
# build/coverage/summary.txt; for the lines of one file not reached:
#   llvm-cov show $(cat build/coverage/objects) -instr-profile=build/coverage/all.profdata FILE
#
#   usage: scripts/coverage.sh [--tests]
#
# Needs clang, llvm-cov and llvm-profdata. PCBAS_JOBS bounds the build's jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
tests=0
case ${1:-} in
  --tests) tests=1 ;;
  "") ;;
  *) echo "usage: scripts/coverage.sh [--tests]" >&2; exit 2 ;;
esac
jobs=${PCBAS_JOBS:-4}
llvm_cov=$(command -v llvm-cov-14 || command -v llvm-cov || true)
llvm_profdata=$(command -v llvm-profdata-14 || command -v llvm-profdata || true)
if ! command -v clang++ >/dev/null || [ -z "$llvm_cov" ] || [ -z "$llvm_profdata" ]; then
  echo "coverage: clang, llvm-cov and llvm-profdata are needed" >&2
  exit 1
fi

out=build/coverage
# One build for the fuzzers and the tests, so that every program counts the same code.
dir=$out/build
cov=(-fprofile-instr-generate -fcoverage-mapping)
CC=clang CXX=clang++ cmake -S . -B "$dir" -DPCBAS_FUZZ=ON -DPCBAS_FUZZ_FEEDBACK=OFF -DPCBAS_BENCHMARKS=OFF \
  -DBUILD_TESTING=$([ $tests = 1 ] && echo ON || echo OFF) -DCMAKE_BUILD_TYPE=Debug \
  "-DCMAKE_C_FLAGS=${cov[*]}" "-DCMAKE_CXX_FLAGS=${cov[*]}" \
  "-DCMAKE_EXE_LINKER_FLAGS=${cov[*]}" "-DCMAKE_SHARED_LINKER_FLAGS=${cov[*]}" >/dev/null
targets=()
for src in fuzz/*_fuzz.cpp; do targets+=("$(basename "$src" .cpp)"); done
if [ $tests = 1 ]; then
  cmake --build "$dir" -j "$jobs"
else
  cmake --build "$dir" -j "$jobs" --target "${targets[@]}" pcbas-scratch
fi

# Profiles go to a scratch folder; runs of one program are merged as they are written.
# (The tool is built with coverage too: its own profile goes nowhere.)
scratch() { LLVM_PROFILE_FILE=/dev/null "$dir/tests/support/pcbas-scratch" "$@"; }
profiles=$(scratch make coverage)
trap 'scratch remove "$profiles"' EXIT
objects=()
for t in "${targets[@]}"; do
  name=${t%_fuzz}
  [ -d "fuzz/corpus/$name" ] || continue
  LLVM_PROFILE_FILE="$profiles/fuzz-%2m.profraw" \
    "$dir/fuzz/$t" -runs=0 -timeout=30 "fuzz/corpus/$name" >/dev/null 2>&1 ||
    echo "coverage: $t failed on its seeds" >&2
  objects+=("$dir/fuzz/$t")
done

if [ $tests = 1 ]; then
  # Memcheck is left out: valgrind and the profile runtime do not agree.
  LLVM_PROFILE_FILE="$profiles/test-%2m.profraw" \
    ctest --test-dir "$dir" -j "$jobs" --timeout 600 -E '^memcheck_' >"$out/tests.log" 2>&1 ||
    echo "coverage: some tests failed (see $out/tests.log)" >&2
  while IFS= read -r -d '' exe; do objects+=("$exe"); done < <(
    find "$dir/tests" "$dir/apps" "$dir/examples" -maxdepth 2 -type f -perm -u+x \
      ! -name '*.sh' -print0)
  objects+=("$dir/libpcbas.so")
fi

"$llvm_profdata" merge -sparse "$profiles"/*.profraw -o "$out/all.profdata"
args=("${objects[0]}")
for o in "${objects[@]:1}"; do args+=(-object "$o"); done
printf '%s\n' "${args[@]}" >"$out/objects"
"$llvm_cov" export -summary-only -instr-profile="$out/all.profdata" "${args[@]}" \
  "$PWD/src" "$PWD/apps" >"$out/summary.json"
python3 - "$PWD" "$out/summary.json" <<'EOF' | tee "$out/summary.txt"
import json, os, sys
root, path = sys.argv[1], sys.argv[2]

def folder_of(folder):  # src/<family>, src/host/<part>, apps/<program>
    parts = folder.split("/")
    return "/".join(parts[:3] if parts[:2] == ["src", "host"] else parts[:2])

folders = {}
for f in json.load(open(path))["data"][0]["files"]:
    lines = f["summary"]["lines"]
    c = folders.setdefault(folder_of(os.path.dirname(os.path.relpath(f["filename"], root))), [0, 0])
    c[0] += lines["covered"]
    c[1] += lines["count"]
# Folders of sources that no program measured links at all.
unlinked = set()
for top in ("src", "apps"):
    for d, _, files in os.walk(os.path.join(root, top)):
        if any(n.endswith(".cpp") for n in files):
            folder = folder_of(os.path.relpath(d, root))
            if folder not in folders:
                unlinked.add(folder)
print(f"{'folder':<20} {'lines':>7} {'run':>7} {'share':>7}")
total = [0, 0]
for folder in sorted(folders.keys() | unlinked):
    if folder in unlinked:
        print(f"{folder:<20} {'-':>7} {'-':>7}   not linked")
        continue
    run, count = folders[folder]
    total[0] += run
    total[1] += count
    print(f"{folder:<20} {count:>7} {run:>7} {100 * run / max(count, 1):>6.1f}%")
print(f"{'all linked':<20} {total[1]:>7} {total[0]:>7} {100 * total[0] / max(total[1], 1):>6.1f}%")
EOF

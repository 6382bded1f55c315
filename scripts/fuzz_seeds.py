#!/usr/bin/env python3
"""Chooses a few dozen seeds for a fuzz target out of many inputs: runs each input alone
through the target's coverage build (scripts/coverage.sh makes it, in
build/coverage/build/fuzz/) and keeps, one at a time, the input that reaches the most
library code not yet reached (region counters), then the one that reaches the most code
as often as none before (counts in libFuzzer's buckets of 1, 2, 3, 4-7, 8-15, 16-31,
32-127, 128 and more), until nothing new is reached or the count is met. Ties go to the
shorter input.

  usage: fuzz_seeds.py BINARY OUT_DIR MAX_FILES INPUT_DIR...
"""
import hashlib
import os
import pickle
import re
import shutil
import subprocess
import sys
import tempfile

PROFDATA = shutil.which("llvm-profdata-14") or shutil.which("llvm-profdata")


def library_function(name):
    # The library's own code: not the harness's, not the standard library's.
    if "_fuzz.cpp:" in name or name == "LLVMFuzzerTestOneInput":
        return False
    bare = name.split(":", 1)[-1]
    if re.match(r"_ZN?K?St|_ZSt|_ZNK?St|_ZNSt", bare):
        return False
    return "5pcbas" in bare or "5cards" in bare or bare.startswith("pcbas_")


def bucket(count):
    for k, top in enumerate((1, 2, 3, 7, 15, 31, 127)):
        if count <= top:
            return k
    return 7


def features(binary, path, scratch):
    raw = os.path.join(scratch, "one.profraw")
    env = dict(os.environ, LLVM_PROFILE_FILE=raw)
    subprocess.run([binary, "-runs=1", "-timeout=30", path], env=env,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
    if not os.path.exists(raw):
        return set()
    out = subprocess.run([PROFDATA, "show", "-all-functions", "-counts", raw],
                         capture_output=True, text=True, check=False).stdout
    os.remove(raw)
    seen, name = set(), None
    for line in out.splitlines():
        s = line.strip()
        if line.startswith("  ") and not line.startswith("    ") and s.endswith(":"):
            name = s[:-1]
        elif s.startswith("Function count:") and name and library_function(name):
            if int(s.split(":")[1]) > 0:
                seen.add((name, -1, 0))
        elif s.startswith("Block counts:") and name and library_function(name):
            counts = [c for c in s.split("[", 1)[1].rstrip("]").split(",") if c.strip()]
            seen.update((name, k, bucket(int(c))) for k, c in enumerate(counts) if int(c) > 0)
    return seen


def main():
    binary, out_dir, limit, inputs = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4:]
    files = sorted({os.path.join(d, f) for d in inputs for f in os.listdir(d)
                    if os.path.isfile(os.path.join(d, f))})
    # FUZZ_SEEDS_CACHE names a file that keeps what each input reached, for another choice
    # from the same inputs and build.
    cache_path = os.environ.get("FUZZ_SEEDS_CACHE")
    cache = {}
    if cache_path and os.path.exists(cache_path):
        with open(cache_path, "rb") as c:
            cache = pickle.load(c)
    # A folder of its own for the one profile written at a time, left empty and removed.
    scratch = tempfile.mkdtemp(prefix="fuzz-seeds-")
    try:
        reach = {f: cache[f] if f in cache else features(binary, f, scratch) for f in files}
    finally:
        os.rmdir(scratch)
    if cache_path:
        with open(cache_path, "wb") as c:
            pickle.dump(reach, c)
    chosen, covered, counters = [], set(), set()
    while len(chosen) < limit:
        best = max(files, key=lambda f: (len({x[:2] for x in reach[f]} - counters),
                                         len(reach[f] - covered), -os.path.getsize(f)))
        if not reach[best] - covered:
            break
        chosen.append(best)
        covered |= reach[best]
        counters |= {x[:2] for x in reach[best]}
    total = set().union(*reach.values()) if reach else set()
    os.makedirs(out_dir, exist_ok=True)
    for f in chosen:
        data = open(f, "rb").read()
        with open(os.path.join(out_dir, hashlib.sha1(data).hexdigest()), "wb") as o:
            o.write(data)
    reachable = len({x[:2] for x in total})
    print(f"{len(chosen)} of {len(files)} inputs reach {len(counters)} of the {reachable} "
          f"counters all of them reach, {len(covered)} of {len(total)} counter buckets")


if __name__ == "__main__":
    main()

#!/usr/bin/env bash
# Builds the demo and runs it; arguments go to the demo.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-deps.sh build
cmake -S . -B build/demo -DCMAKE_BUILD_TYPE=Release -DPCBAS_BENCHMARKS=OFF >/dev/null
cmake --build build/demo -j "$(nproc)" --target pcbas-demo >/dev/null
exec build/demo/apps/pcbas-demo "$@"

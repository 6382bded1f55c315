#!/usr/bin/env bash
# Installs pcbas into a temporary prefix and builds a program against it the two ways a
# user would: with pkg-config and with find_package(pcbas). Each program must run, and
# the shared library must export the C ABI alone.
#   usage: consumer_test.sh SCRATCH_TOOL BUILD_DIR SOURCE_DIR C_COMPILER [FLAGS [LINK_FLAGS]]
# SCRATCH_TOOL is pcbas-scratch, which makes the temporary folder and removes it.
set -euo pipefail
scratch=$1 build=$2 source=$3 cc=$4
flags=(${5:-})
link_flags=(${6:-})
tmp=$("$scratch" make install)
trap '"$scratch" remove "$tmp"' EXIT
prefix=$tmp/prefix
example=$source/examples/minimal.c

cmake --install "$build" --prefix "$prefix" >/dev/null
pc=$(find "$prefix" -name pcbas.pc)
libdir=$(dirname "$(dirname "$pc")")
for f in include/pcbas/pcbas.h include/pcbas/descriptor.h include/pcbas/entries.h; do
  [ -f "$prefix/$f" ] || { echo "not installed: $f"; exit 1; }
done
[ -f "$libdir/libpcbas.a" ] && [ -L "$libdir/libpcbas.so" ] || { echo "libraries not installed"; exit 1; }

check_run() {
  local out
  out=$("$@")
  grep -q 'Hello, pcbas!' <<<"$out" || { echo "$1 did not draw its box"; exit 1; }
}

# Only the C ABI leaves the shared library.
exports=$(nm -D --defined-only "$libdir/libpcbas.so" | awk '{print $3}' | sed 's/@.*//')
stray=$(grep -Ev '^(pcbas_[A-Za-z_]+|[A-Z][A-Z0-9]*|PCBAS_0)$' <<<"$exports" || true)
[ -z "$stray" ] || { echo "exported beyond the C ABI:"; echo "$stray"; exit 1; }
grep -qx BOX <<<"$exports" && grep -qx pcbas_terminal_open <<<"$exports" ||
  { echo "the C ABI is not exported"; exit 1; }
readelf -d "$libdir/libpcbas.so" | grep -q 'SONAME.*libpcbas\.so\.0' || { echo "no SONAME"; exit 1; }

# pkg-config: shared, then static.
export PKG_CONFIG_PATH=$(dirname "$pc")
"$cc" -std=c99 -Wall -Werror "${flags[@]}" "$example" $(pkg-config --cflags --libs pcbas) \
  "${link_flags[@]}" -o "$tmp/pkg_shared"
readelf -d "$tmp/pkg_shared" | grep -q 'NEEDED.*libpcbas\.so\.0' || { echo "not linked to libpcbas.so.0"; exit 1; }
LD_LIBRARY_PATH=$libdir check_run "$tmp/pkg_shared"
static_libs=$(pkg-config --static --libs-only-l pcbas | sed 's/-lpcbas//')
"$cc" -std=c99 -Wall -Werror "${flags[@]}" "$example" $(pkg-config --cflags pcbas) \
  "$libdir/libpcbas.a" $static_libs "${link_flags[@]}" -o "$tmp/pkg_static"
check_run "$tmp/pkg_static"

# find_package(pcbas) from a C-only project: pcbas::pcbas and pcbas::pcbas_static.
cmake -S "$source/tests/install/find_package" -B "$tmp/consumer" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_C_COMPILER="$cc" -DEXAMPLE="$example" -DCMAKE_C_FLAGS="${flags[*]}" \
  -DCMAKE_EXE_LINKER_FLAGS="${flags[*]} ${link_flags[*]}" >/dev/null
cmake --build "$tmp/consumer" >/dev/null
LD_LIBRARY_PATH=$libdir check_run "$tmp/consumer/minimal_shared"
check_run "$tmp/consumer/minimal_static"
echo "installed, and built with pkg-config and find_package"

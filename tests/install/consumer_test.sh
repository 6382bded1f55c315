#!/usr/bin/env bash
# Installs pcbas into a temporary prefix and builds programs against it the ways a user
# would: C with pkg-config (shared, and static with pcbas-static), C++ through the C++
# face, both with find_package(pcbas), and the card file program from its sources with
# nothing but the prefix. Each program must run; the shared library must export the C
# ABI alone, and the installed libraries carry no debug information. With the card file
# built, its install component must give a program that runs.
#   usage: consumer_test.sh SCRATCH_TOOL BUILD_DIR SOURCE_DIR C_COMPILER CXX_COMPILER APPS
#                           [FLAGS [LINK_FLAGS]]
# SCRATCH_TOOL is pcbas-scratch, which makes the temporary folder and removes it.
set -euo pipefail
scratch=$1 build=$2 source=$3 cc=$4 cxx=$5 apps=$6
flags=(${7:-})
link_flags=(${8:-})
tmp=$("$scratch" make install)
trap '"$scratch" remove "$tmp"' EXIT
prefix=$tmp/prefix
example=$source/examples/minimal.c
form_cpp=$source/examples/form.cpp
script='"Ann Lee" Enter "12" Enter'

cmake --install "$build" --prefix "$prefix" >/dev/null
pc=$(find "$prefix" -name pcbas.pc)
libdir=$(dirname "$(dirname "$pc")")
for f in pcbas.h descriptor.h entries.h pcbas.hpp basic_string.hpp session.hpp procedures.hpp \
         terminal.hpp window.hpp dos.hpp; do
  [ -f "$prefix/include/pcbas/$f" ] || { echo "not installed: include/pcbas/$f"; exit 1; }
done
[ -f "$libdir/libpcbas.a" ] && [ -L "$libdir/libpcbas.so" ] || { echo "libraries not installed"; exit 1; }
[ ! -e "$prefix/bin/pcbas-cards" ] || { echo "the card file came with a plain install"; exit 1; }
for lib in "$libdir/libpcbas.a" "$(readlink -f "$libdir/libpcbas.so")"; do
  if readelf -S "$lib" | grep -q '\.debug_info'; then
    echo "installed with debug information: $lib"
    exit 1
  fi
done

check_run() {
  local out
  out=$("$@")
  grep -q 'Hello, pcbas!' <<<"$out" || { echo "$1 did not draw its box"; exit 1; }
}
check_form() {
  local out
  out=$("$@" --script "$script")
  tr '\n' ' ' <<<"$out" | grep -Eq 'ANN LEE ordered twelve\.[^a]*apple[^f]*fig[^p]*pear[^q]*quince' ||
    { echo "$1 did not fill its form"; echo "$out"; exit 1; }
}

# Only the C ABI leaves the shared library.
exports=$(nm -D --defined-only "$libdir/libpcbas.so" | awk '{print $3}' | sed 's/@.*//')
stray=$(grep -Ev '^(pcbas_[A-Za-z_]+|[A-Z][A-Z0-9]*|PCBAS_0)$' <<<"$exports" || true)
[ -z "$stray" ] || { echo "exported beyond the C ABI:"; echo "$stray"; exit 1; }
grep -qx BOX <<<"$exports" && grep -qx pcbas_session_new <<<"$exports" ||
  { echo "the C ABI is not exported"; exit 1; }
readelf -d "$libdir/libpcbas.so" | grep -q 'SONAME.*libpcbas\.so\.0' || { echo "no SONAME"; exit 1; }

# pkg-config: shared, then static, as the README writes them.
export PKG_CONFIG_PATH=$(dirname "$pc")
"$cc" -std=c99 -Wall -Werror "${flags[@]}" "$example" $(pkg-config --cflags --libs pcbas) \
  "${link_flags[@]}" -o "$tmp/pkg_shared"
readelf -d "$tmp/pkg_shared" | grep -q 'NEEDED.*libpcbas\.so\.0' || { echo "not linked to libpcbas.so.0"; exit 1; }
LD_LIBRARY_PATH=$libdir check_run "$tmp/pkg_shared"
"$cc" -std=c99 -Wall -Werror "${flags[@]}" "$example" $(pkg-config --cflags --libs pcbas-static) \
  "${link_flags[@]}" -o "$tmp/pkg_static"
! readelf -d "$tmp/pkg_static" | grep -q 'NEEDED.*libpcbas' || { echo "static, yet needs libpcbas.so"; exit 1; }
check_run "$tmp/pkg_static"
# C++ through the face, with either library.
"$cxx" -std=c++20 -Wall -Werror "${flags[@]}" "$form_cpp" $(pkg-config --cflags --libs pcbas) \
  -o "$tmp/form_shared"
LD_LIBRARY_PATH=$libdir check_form "$tmp/form_shared"
"$cxx" -std=c++20 -Wall -Werror "${flags[@]}" "$form_cpp" $(pkg-config --cflags --libs pcbas-static) \
  -o "$tmp/form_static"
check_form "$tmp/form_static"

# find_package(pcbas): pcbas::pcbas and pcbas::pcbas_static, from C and from C++.
cmake -S "$source/tests/install/find_package" -B "$tmp/consumer" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" -DEXAMPLE="$example" -DEXAMPLE_CPP="$form_cpp" \
  -DCMAKE_C_FLAGS="${flags[*]}" -DCMAKE_CXX_FLAGS="${flags[*]}" \
  -DCMAKE_EXE_LINKER_FLAGS="${flags[*]} ${link_flags[*]}" >/dev/null
cmake --build "$tmp/consumer" >/dev/null
LD_LIBRARY_PATH=$libdir check_run "$tmp/consumer/minimal_shared"
check_run "$tmp/consumer/minimal_static"
LD_LIBRARY_PATH=$libdir check_form "$tmp/consumer/form_shared"
check_form "$tmp/consumer/form_static"

# Python: the installed module finds the library of its own prefix, with no path given.
python=$(command -v python3)
for p in "$python" /usr/bin/python3; do "$p" -c 'import ctypes' 2>/dev/null && { python=$p; break; }; done
# A sanitizer build's library needs its runtimes in the uninstrumented interpreter.
preload=
if [[ "${flags[*]}" == *-fsanitize=address* ]]; then
  preload="$("$cxx" -print-file-name=libasan.so):$("$cxx" -print-file-name=libubsan.so)"
fi
out=$(env -u PKG_CONFIG_PATH -u LD_LIBRARY_PATH -u PCBAS_LIBRARY PYTHONDONTWRITEBYTECODE=1 \
        ${preload:+LD_PRELOAD=$preload ASAN_OPTIONS=detect_leaks=0} \
        PYTHONPATH="$libdir/python3/site-packages" "$python" "$source/examples/form.py" --script "$script")
tr '\n' ' ' <<<"$out" | grep -Eq 'ANN LEE ordered twelve\.[^a]*apple[^f]*fig[^p]*pear[^q]*quince' ||
  { echo "the installed Python module did not fill the form"; echo "$out"; exit 1; }

if [ "$apps" = ON ]; then
  # The card file from its sources and the installed prefix alone.
  cmake -S "$source/tests/install/cardfile" -B "$tmp/cards" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_CXX_COMPILER="$cxx" -DCARDFILE_DIR="$source/apps/cardfile" \
    -DCMAKE_CXX_FLAGS="${flags[*]}" -DCMAKE_EXE_LINKER_FLAGS="${flags[*]}" >/dev/null
  cmake --build "$tmp/cards" -j 2 >/dev/null
  mkdir "$tmp/drive"
  out=$(LD_LIBRARY_PATH=$libdir "$tmp/cards/pcbas-cards" --folder "$tmp/drive" --headless \
          --clock "2026-12-22 09:30:00" --keys '"ada lovelace" Tab "Engines" F2')
  grep -q 'Ada Lovelace' <<<"$out" && grep -q '1 card saved to C:\\CARDS.DAT' <<<"$out" ||
    { echo "the card file built from the prefix did not save its card"; echo "$out"; exit 1; }
  grep -q 'Ada Lovelace' "$tmp/drive/CARDS.DAT" || { echo "no card in CARDS.DAT"; exit 1; }
  # Its install component.
  cmake --install "$build" --prefix "$tmp/with_cards" --component cardfile >/dev/null
  "$tmp/with_cards/bin/pcbas-cards" --help | grep -q 'usage: pcbas-cards' ||
    { echo "the card file component did not install a program that runs"; exit 1; }
fi
echo "installed, and built with pkg-config and find_package, the card file too"

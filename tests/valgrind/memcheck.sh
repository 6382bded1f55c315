#!/usr/bin/env bash
# Runs a program under valgrind's memcheck: any invalid read or write, use of an
# uninitialised value, or a definite or indirect leak fails the test. Skips (77) when
# valgrind is missing.   usage: memcheck.sh PROGRAM [ARGUMENT...]
command -v valgrind >/dev/null || { echo "memcheck: valgrind is not installed; skipped"; exit 77; }
exec valgrind --quiet --error-exitcode=99 --leak-check=full --errors-for-leak-kinds=definite,indirect \
  --show-leak-kinds=definite,indirect --track-origins=yes "$@"

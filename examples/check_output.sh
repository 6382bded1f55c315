#!/usr/bin/env bash
# Runs an example and passes when it exits 0 and its output, taken as one line, matches
# the pattern.   usage: check_output.sh PATTERN COMMAND [ARGUMENT...]
pattern=$1
shift
out=$("$@")
rc=$?
printf '%s\n' "$out"
[ $rc -eq 0 ] || { echo "check_output: exit status $rc" >&2; exit 1; }
printf '%s' "$out" | tr '\n' ' ' | grep -Eq -- "$pattern" ||
  { echo "check_output: output does not match: $pattern" >&2; exit 1; }

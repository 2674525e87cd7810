#!/bin/sh
# Lists the tests of a CTest run that were skipped, each with the reason it
# gave: of the last run in each build directory given, or of a CTest log.
# Each test's name starts with its build's ("windows/TxClean...").
#
#   scripts/skip-reasons.sh build/release build/windows
#   scripts/skip-reasons.sh build/all/first-run.log
set -eu
for from in "$@"; do
  log=$from
  [ -f "$log" ] || log="$from/Testing/Temporary/LastTest.log"
  [ -f "$log" ] || continue
  awk '
    /^[0-9]+\/[0-9]+ Test: / { sub(/^[0-9]+\/[0-9]+ Test: /, ""); test = $0; next }
    / Skipped$/ { want = 1; next }
    want { printf "skipped %s: %s\n", test, $0; want = 0 }
  ' "$log"
done | sort

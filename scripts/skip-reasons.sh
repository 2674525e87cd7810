#!/bin/sh
# Lists the tests of a CTest run that were skipped, each with the reason it
# gave: of the last run in each build directory given, or of a CTest log.
#
#   scripts/skip-reasons.sh build/release build/windows
#   scripts/skip-reasons.sh build/all/first-run.log
set -eu
# A build directory's tests are named after it; a log of one run over
# several builds names each test with its build ("windows/TxClean...").
for from in "$@"; do
  log=$from label="$from: "
  [ -f "$log" ] && label="" || log="$from/Testing/Temporary/LastTest.log"
  [ -f "$log" ] || continue
  awk -v label="$label" '
    /^[0-9]+\/[0-9]+ Test: / { sub(/^[0-9]+\/[0-9]+ Test: /, ""); test = $0; next }
    / Skipped$/ { want = 1; next }
    want { printf "%sskipped %s: %s\n", label, test, $0; want = 0 }
  ' "$log"
done | sort

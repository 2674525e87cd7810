#!/bin/sh
# Lists the tests of the last CTest run in each build directory given that
# were skipped, each with the reason it gave.
#
#   scripts/skip-reasons.sh build/release build/windows
set -eu
for build in "$@"; do
  log="$build/Testing/Temporary/LastTest.log"
  [ -f "$log" ] || continue
  awk -v build="$build" '
    /^[0-9]+\/[0-9]+ Test: / { sub(/^[0-9]+\/[0-9]+ Test: /, ""); test = $0; next }
    / Skipped$/ { want = 1; next }
    want { printf "%s: skipped %s: %s\n", build, test, $0; want = 0 }
  ' "$log"
done

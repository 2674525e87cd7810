#!/bin/sh
# The README's picture of the coloured report (docs/report.png) is the
# report TX_VIEW makes now: rendered again, it must come out byte for byte
# the same.
#
#   scripts/check-readme-picture.sh TX_VIEW
#
# TX_TEST_LAUNCHER, when set, runs a TX_VIEW built for another processor.
set -u
cd "$(dirname "$0")/.." || exit 1
out=$(mktemp) || exit 1
scripts/render-report.sh "$1" "$out" >/dev/null && cmp docs/report.png "$out"
status=$?
rm -f "$out"
exit $status

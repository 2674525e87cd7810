#!/bin/sh
# Renders the coloured report of the example logs, as a BBS caller sees it,
# to docs/report.png with ansilove (Debian's package), for the README.
#
#   scripts/render-report.sh [TX_VIEW] [OUT.png]
#
# With no arguments it builds TX_VIEW (release) and writes docs/report.png.
# TX_TEST_LAUNCHER, when set, runs a TX_VIEW built for another processor.
set -eu
cd "$(dirname "$0")/.."
program=${1:-}
out=${2:-docs/report.png}
if [ -z "$program" ]; then
  scripts/install-deps.sh ansilove
  cmake --preset release >/dev/null
  cmake --build --preset release --target TX_VIEW >/dev/null
  program=build/release/viewer/TX_VIEW
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/txrender-XXXXXX")
trap 'rm -rf "$work"' EXIT
${TX_TEST_LAUNCHER:-} "$program" "$work" examples/UPLOADS.LOG examples/DOWNLOAD.LOG Al Vorquist 2>/dev/null
# The page as a DOS text screen of 80 columns, with its 8x16 font.
ansilove -q -t ans -f 80x25 -c 80 -o "$out" "$work/TX_VIEW.ANS" >/dev/null
echo "rendered $out"

#!/bin/sh
# Builds TX_VIEW and runs it on the example logs in examples/ for the user
# Al Vorquist; then shows the coloured report, converted from code page 437.
set -eu
cd "$(dirname "$0")"
scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target TX_VIEW TX_CLEAN >/dev/null
out=build/example-txt
mkdir -p "$out"
build/release/viewer/TX_VIEW "$out" examples/UPLOADS.LOG examples/DOWNLOAD.LOG Al Vorquist
iconv -f CP437 -t UTF-8 "$out/TX_VIEW.ANS"
printf '\033[0m\nReports written: %s/TX_VIEW.ASC and %s/TX_VIEW.ANS\n' "$out" "$out"

#!/bin/sh
# Builds everything with warnings as errors and runs the whole test suite:
# the Linux programs, then the Windows programs (cross-built with mingw-w64)
# under Wine. Ends with the list of skipped tests and their reasons.
set -eu
cd "$(dirname "$0")"
scripts/install-deps.sh g++-mingw-w64-x86-64 wine ansilove
cmake --workflow --preset release
cmake --workflow --preset windows
scripts/skip-reasons.sh build/release build/windows

#!/bin/sh
# Builds everything with warnings as errors and runs the whole test suite:
# the Linux programs; on an x86-64 machine also the 64-bit and 32-bit
# Windows programs (cross-built with mingw-w64) under Wine, and the ARM and
# 32-bit PC builds; and the clang build. The builds are made at once and
# their suites share one CTest run, as many tests at a time as the machine
# has processors (scripts/test-builds.sh). Then every build's programs must
# make the same reports and cleaned logs as the release build's. Ends with
# the list of skipped tests and their reasons.
set -eu
cd "$(dirname "$0")"
scripts/install-deps.sh suite
if [ "$(uname -m)" = x86_64 ]; then
  exec scripts/test-builds.sh release windows windows-i686 linux-aarch64 linux-armhf linux-i386 clang
fi
# Wine runs the x86-64 Windows programs, and the cross toolchains and the
# i386 loader run, on x86-64 machines only.
echo "not run: the Windows, ARM and i386 builds (they are built and run on x86-64 machines; this is $(uname -m))" >&2
exec scripts/test-builds.sh release clang

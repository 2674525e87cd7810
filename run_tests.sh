#!/bin/sh
# Builds everything with warnings as errors and runs the whole test suite:
# the Linux programs, then on an x86-64 machine the 64-bit and 32-bit Windows
# programs (cross-built with mingw-w64) under Wine. Ends with the list of skipped
# tests and their reasons; then the ARM and 32-bit PC builds and clang
# (scripts/test-platforms.sh).
set -eu
cd "$(dirname "$0")"
builds=build/release
if [ "$(uname -m)" = x86_64 ]; then
  scripts/install-deps.sh g++-mingw-w64-x86-64 g++-mingw-w64-i686 wine wine32:i386 ansilove
  cmake --workflow --preset release
  cmake --workflow --preset windows
  cmake --workflow --preset windows-i686
  builds="$builds build/windows build/windows-i686"
else
  # Wine runs the x86-64 Windows programs only on an x86-64 machine.
  scripts/install-deps.sh ansilove
  cmake --workflow --preset release
  echo "not run: the Windows build (Wine runs x86-64 Windows programs on x86-64 machines only; this is $(uname -m))" >&2
fi
# shellcheck disable=SC2086 # one build directory a word
scripts/skip-reasons.sh $builds
# The ARM, 32-bit PC and clang builds, and the comparison of every build's
# reports and cleaned logs.
scripts/test-platforms.sh

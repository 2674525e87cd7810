#!/bin/sh
# The builds for the other machines a board runs on, each with warnings as
# errors and its whole test suite: 64-bit and 32-bit ARM Linux (Raspberry Pi)
# under qemu-user, 32-bit PC Linux run directly through its own dynamic loader,
# and clang with libc++; beside the release build, whose programs' output the
# others must give byte for byte. Ends with the list of skipped tests and
# their reasons. run_tests.sh runs these with the Windows builds.
#
#   scripts/test-platforms.sh            # every build this machine can test
#
# On a machine that is not x86-64 only the clang build runs here (the cross
# toolchains and the i386 loader are for x86-64 hosts).
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh platforms
if [ "$(uname -m)" = x86_64 ]; then
  exec scripts/test-builds.sh release linux-aarch64 linux-armhf linux-i386 clang
fi
exec scripts/test-builds.sh release clang

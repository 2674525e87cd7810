#!/bin/sh
# The builds for the other machines a board runs on, each with warnings as
# errors and its whole test suite: 64-bit and 32-bit ARM Linux (Raspberry Pi)
# under qemu-user, 32-bit PC Linux run directly through its own dynamic loader,
# and clang with libc++. Then the programs of every build, Windows' too when
# it is there, must make the same reports and cleaned logs as the release
# build's. Ends with the list of skipped tests and their reasons.
#
#   scripts/test-platforms.sh            # every build this machine can test
#
# On a machine that is not x86-64 only the clang build runs here (the cross
# toolchains and the i386 loader are for x86-64 hosts).
set -eu
cd "$(dirname "$0")/.."
presets=clang
deps="clang libc++-14-dev libc++abi-14-dev googletest"
if [ "$(uname -m)" = x86_64 ]; then
  presets="linux-aarch64 linux-armhf linux-i386 clang"
  deps="$deps g++-aarch64-linux-gnu g++-arm-linux-gnueabihf g++-i686-linux-gnu qemu-user"
  for arch in arm64 armhf i386; do deps="$deps libacl1-dev:$arch libattr1-dev:$arch"; done
fi
# shellcheck disable=SC2086 # one package a word
scripts/install-deps.sh $deps
[ -x build/release/bench/gen_log ] || {
  cmake --preset release >/dev/null
  cmake --build --preset release >/dev/null
}
builds=""
for preset in $presets; do
  start=$(date +%s)
  cmake --workflow --preset "$preset"
  echo "$preset: built and tested in $(($(date +%s) - start)) s"
  builds="$builds build/$preset"
done
for windows in build/windows build/windows-i686; do
  if [ -f $windows/viewer/TX_VIEW.EXE ]; then builds="$builds $windows"; fi
done
# shellcheck disable=SC2086 # one build directory a word
scripts/compare-builds.sh build/release $builds
# shellcheck disable=SC2086
scripts/skip-reasons.sh $builds

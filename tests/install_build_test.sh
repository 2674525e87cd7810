#!/bin/sh
# The build a sysop makes to install, as the README gives it: the install
# preset, configured on a machine without GoogleTest and Google Benchmark
# (both hidden from CMake here), built with a compiler warning in every
# unit (a header forced into each that holds a #warning), which must not
# stop it, then installed into a scratch root and run.
#
#   install_build_test.sh SOURCE-DIR
set -eu
src=$1
scratch=$(mktemp -d "${TMPDIR:-/tmp}/txinstall-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
fail() {
  printf 'FAIL: %s\n' "$*" >&2
  exit 1
}
build=$scratch/build
printf '#warning "a warning that does not stop the build"\n' >"$scratch/warn.h"
cmake -S "$src" -B "$build" --preset install -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
  -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON -DCMAKE_CXX_FLAGS="-include $scratch/warn.h" \
  >"$scratch/configure.log" 2>&1 || fail "configuring failed: $(tail -n 20 "$scratch/configure.log")"
cmake --build "$build" --parallel 4 >"$scratch/build.log" 2>&1 ||
  fail "the build failed: $(grep -m 10 -E 'error|FAILED' "$scratch/build.log")"
grep -q 'a warning that does not stop the build' "$scratch/build.log" ||
  fail "the build showed no warning: the forced header was not used"
! grep -q -- '-Werror' "$build/compile_commands.json" || fail "the install build makes warnings errors"
DESTDIR=$scratch/root cmake --install "$build" --prefix /usr/local >"$scratch/install.log" 2>&1 ||
  fail "installing failed: $(tail -n 20 "$scratch/install.log")"
usr=$scratch/root/usr/local
for f in bin/TX_VIEW bin/TX_CLEAN bin/tx_view bin/tx_clean share/man/man1/TX_VIEW.1.gz \
  share/man/man1/tx_clean.1.gz share/doc/torvexal-tools/copyright share/doc/torvexal-tools/README.md \
  share/doc/torvexal-tools/examples/tx_door.sh; do
  [ -e "$usr/$f" ] || fail "not installed: $f"
done
mkdir "$scratch/run"
cp "$src/examples/UPLOADS.LOG" "$src/examples/DOWNLOAD.LOG" "$scratch/run/"
(cd "$scratch/run" && "$usr/bin/tx_view" . UPLOADS.LOG DOWNLOAD.LOG Al Vorquist 2>/dev/null &&
  "$usr/bin/tx_clean" UPLOADS.LOG DOWNLOAD.LOG 2>/dev/null) || fail "the installed programs failed"
[ -s "$scratch/run/TX_VIEW.ANS" ] || fail "the installed TX_VIEW wrote no page"
echo "the install build builds, installs and runs"

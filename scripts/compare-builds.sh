#!/bin/sh
# Runs the programs of several builds on the same logs and compares what they
# make byte for byte with what the first build's programs make: TX_VIEW's two
# reports and the logs TX_CLEAN rewrites, for the example logs and for logs
# from bench/gen_log (made by the first build, which must be a native one).
#
#   scripts/compare-builds.sh build/release build/linux-aarch64 build/windows ...
#
# Each build's programs run through the launcher CMake wrote for it
# (tx-launcher.txt: qemu-user, a dynamic loader, Wine, or nothing).
set -eu
cd "$(dirname "$0")/.."
[ $# -ge 2 ] || { echo "usage: $0 REFERENCE-BUILD BUILD..." >&2; exit 2; }
work=$(mktemp -d "${TMPDIR:-/tmp}/txcompare-XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

mkdir "$work/logs"
cp examples/UPLOADS.LOG examples/DOWNLOAD.LOG "$work/logs/"
"$1/bench/gen_log" --size 6M --seed 21 --share 0.02 "$work/logs/GEN_UP.LOG"
"$1/bench/gen_log" --size 6M --seed 22 --share 0.02 "$work/logs/GEN_DOWN.LOG"

# run BUILD NAME: the build's results in $work/NAME.
run() {
  build=$(cd "$1" && pwd) out=$work/$2
  launcher=$(cat "$build/tx-launcher.txt" 2>/dev/null || true)
  suffix=""
  [ -f "$build/viewer/TX_VIEW.EXE" ] && suffix=.EXE
  if [ -d "$build/wine" ]; then
    export WINEPREFIX="$build/wine" WINEDEBUG=-all
  fi
  for set in ex gen; do
    mkdir -p "$out/$set/txt"
  done
  cp "$work/logs/UPLOADS.LOG" "$work/logs/DOWNLOAD.LOG" "$out/ex/"
  cp "$work/logs/GEN_UP.LOG" "$work/logs/GEN_DOWN.LOG" "$out/gen/"
  for set in "ex UPLOADS.LOG DOWNLOAD.LOG" "gen GEN_UP.LOG GEN_DOWN.LOG"; do
    # shellcheck disable=SC2086 # the set's words and the launcher's are split on purpose
    set -- $set
    (cd "$out/$1" &&
      $launcher "$build/viewer/TX_VIEW$suffix" txt "$2" "$3" Al Vorquist 2>/dev/null &&
      $launcher "$build/stripper/TX_CLEAN$suffix" "$2" "$3" 2>/dev/null) ||
      fail "$build: a program ended with exit code $? on the $1 logs"
  done
}

run "$1" reference
# The reference has something to compare: rows in the reports, paths gone.
for set in ex gen; do
  [ "$(LC_ALL=C grep -c '[0-9][0-9]:[0-9][0-9]' "$work/reference/$set/txt/TX_VIEW.ASC")" -gt 3 ] ||
    fail "the reference report of the $set logs has no rows"
done
for log in ex/UPLOADS.LOG gen/GEN_UP.LOG; do
  ! cmp -s "$work/logs/${log#*/}" "$work/reference/$log" || fail "TX_CLEAN changed nothing in $log"
done
reference=$1
shift
n=0
for build in "$@"; do
  n=$((n + 1))
  run "$build" "build$n"
  diff -r "$work/reference" "$work/build$n" >/dev/null ||
    fail "$build differs from $reference: $(diff -rq "$work/reference" "$work/build$n" | head -n 5)"
  echo "$build: the same reports and cleaned logs as $reference"
done

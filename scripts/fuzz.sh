#!/bin/sh
# Runs every fuzz harness for a bounded time (seconds each, default 20),
# starting from the committed seed corpus; fails on the first finding.
# A longer run: scripts/fuzz.sh 3600
set -eu
cd "$(dirname "$0")/.."
seconds="${1:-20}"
scripts/install-deps.sh clang libclang-rt-14-dev
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz >/dev/null
# Absolute paths: a harness may work in a directory of its own.
root=$(pwd)
for harness in line_reader strip report copy; do
  work="$root/build/fuzz/corpus/$harness"
  mkdir -p "$work"
  echo "fuzzing $harness for $seconds s"
  status=0
  build/fuzz/fuzz/${harness}_fuzz -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$root/build/fuzz/$harness-" "$work" "$root/fuzz/corpus/$harness" \
    > "build/fuzz/$harness.log" 2>&1 || status=$?
  grep -E '^stat::number_of_executed_units' "build/fuzz/$harness.log" || true
  if [ "$status" -ne 0 ]; then
    echo "fuzz finding in $harness (exit $status):" >&2
    tail -n 40 "build/fuzz/$harness.log" >&2
    exit 1
  fi
done

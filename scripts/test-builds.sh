#!/bin/sh
# Configures and builds the given presets all at once, each with warnings as
# errors, then runs the test suites of every build in one CTest run, so that
# the machine's processors are shared among them all: a test that needs the
# machine quiet runs alone, one that acts at a chosen moment runs alone
# among its kind in its build's suite (cmake/test_schedule.cmake), and the
# tests that write gigabytes share a few slots among all builds, as many as
# the free disk holds copies (at most 4). Then the programs of every build
# must make the same reports and cleaned logs as the first build's (a native
# one). Ends with the list of skipped tests and their reasons.
#
#   scripts/test-builds.sh release windows windows-i686 linux-aarch64 ...
#
# Each build's own output is in build/logs/PRESET.log. A test of a build run
# under Wine that fails is run once more: Wine has been seen to end a test
# process at its start, without a word or with a segmentation fault; a real
# fault fails twice. A test of any other build fails at once.
set -eu
cd "$(dirname "$0")/.."
[ $# -ge 1 ] || { echo "usage: $0 PRESET..." >&2; exit 2; }
# The processors this run may use (nproc keeps to those taskset gives it).
jobs=$(nproc 2>/dev/null || getconf _NPROCESSORS_ONLN)
logs=build/logs
mkdir -p "$logs"

# Each build may run twice the machine's share of compile jobs: a build
# spends much of its time in steps that use one processor (configuring,
# linking, finding its tests), so the machine stays busy without more
# compilers at once than memory holds.
share=$(((2 * jobs + $# - 1) / $#))
[ "$share" -ge 2 ] || share=2
start=$(date +%s)
for preset in "$@"; do
  rm -f "$logs/$preset.status"
  (
    began=$(date +%s)
    status=0
    { cmake --preset "$preset" && cmake --build --preset "$preset" --parallel "$share"; } \
      >"$logs/$preset.log" 2>&1 || status=$?
    echo "$status $(($(date +%s) - began))" >"$logs/$preset.status"
  ) &
done
wait
failed=""
for preset in "$@"; do
  status=1 seconds=0
  [ ! -f "$logs/$preset.status" ] || read -r status seconds <"$logs/$preset.status"
  if [ "$status" -eq 0 ]; then
    echo "$preset: configured and built in $seconds s"
  else
    echo "$preset: the build failed (exit code $status); its first errors, then the end of $logs/$preset.log:" >&2
    grep -m 10 -E 'error|FAILED:' "$logs/$preset.log" >&2 || true
    echo "..." >&2
    tail -n 40 "$logs/$preset.log" >&2
    failed="$failed $preset"
  fi
done
[ -z "$failed" ] || { echo "builds that failed:$failed" >&2; exit 1; }
echo "all builds done in $(($(date +%s) - start)) s"

# One CTest run over every build's suite.
all=$(pwd)/build/all
mkdir -p "$all"
{
  echo "# The test suites of the builds: $*"
  for preset in "$@"; do echo "subdirs([==[$(pwd)/build/$preset]==])"; done
} >"$all/CTestTestfile.cmake"
# The tests that write a 5 GiB copy take a slot of "disk" each: one slot for
# every 8 GiB free where the tests make their files, at least 1, at most 4.
free_kib=$(df -Pk "${TMPDIR:-/tmp}" | awk 'NR == 2 { print $4 }')
disk_slots=$((free_kib / (8 * 1024 * 1024)))
[ "$disk_slots" -ge 1 ] || disk_slots=1
[ "$disk_slots" -le 4 ] || disk_slots=4
cat >"$all/resources.json" <<EOF
{ "version": { "major": 1, "minor": 0 },
  "local": [ { "disk": [ { "id": "0", "slots": $disk_slots } ] } ] }
EOF
wine_builds=""
for preset in "$@"; do
  if [ -d "build/$preset/wine" ]; then wine_builds="$wine_builds $preset"; fi
done
# A test that hangs fails after 15 minutes; the longest take about a minute
# on two processors.
run_suites() {
  ctest --test-dir "$all" --parallel "$jobs" --output-on-failure --no-tests=error \
    --timeout 900 --resource-spec-file "$all/resources.json" "$@"
}
start=$(date +%s)
first_log=$all/Testing/Temporary/LastTest.log
# CTest leaves the list of an earlier run's failures when a run passes: a
# run that fails before it writes its own must not be taken for that one.
rm -f "$all/Testing/Temporary/LastTestsFailed.log"
if ! run_suites; then
  # The first run's log is the one that tells of skips; a second run
  # writes its own.
  cp "$first_log" "$all/first-run.log" 2>/dev/null || true
  first_log=$all/first-run.log
  # Only tests of builds under Wine are run again.
  failed_list="$all/Testing/Temporary/LastTestsFailed.log"
  others=$(cut -d: -f2- "$failed_list" 2>/dev/null | while read -r name; do
    case " $wine_builds " in
      *" ${name%%/*} "*) ;;
      *) echo "$name" ;;
    esac
  done)
  if [ -n "$others" ] || [ ! -s "$failed_list" ]; then
    echo "tests failed" >&2
    exit 1
  fi
  echo "run once more, under Wine:" $(cut -d: -f2- "$failed_list")
  run_suites --rerun-failed || {
    echo "tests failed under Wine twice" >&2
    exit 1
  }
fi
echo "all suites done in $(($(date +%s) - start)) s"

# The comparison of the programs' output, against the first build's.
reference=build/$1
shift
others=""
for preset in "$@"; do others="$others build/$preset"; done
if [ -n "$others" ]; then
  # shellcheck disable=SC2086 # one build directory a word
  scripts/compare-builds.sh "$reference" $others
fi
scripts/skip-reasons.sh "$first_log"

#!/bin/sh
# Soak test of TX_CLEAN beside a door: the door stand-in appends numbered
# lines to a log, one every INTERVAL microseconds, while TX_CLEAN runs over
# that log again and again until the door is done; then every line is looked
# for. Prints the lines appended and the lines lost, doubled and split (the
# target is 0 of each), and how many runs there were and how many left the
# log alone because the door would not let go in time.
#
#   bench/soak.sh [--lines N] [--interval US] [--mode per-line|two-pieces|cr-then-lf|ctrlz]
#                 [--as-user UID]
#
# --as-user runs TX_CLEAN as another user (needs root and setpriv), for
# whom the system grants no lease on the log: the case without one. The log
# is given back to root after every run, which would otherwise leave it to
# that user.
# Work files go to build/soak/.
set -eu
cd "$(dirname "$0")/.."
lines=30000
interval=2000
mode=per-line
as_user=""
while [ $# -gt 0 ]; do
  case "$1" in
    --lines) lines="$2"; shift 2 ;;
    --interval) interval="$2"; shift 2 ;;
    --mode) mode="$2"; shift 2 ;;
    --as-user) as_user="$2"; shift 2 ;;
    *) echo "usage: bench/soak.sh [--lines N] [--interval US] [--mode MODE] [--as-user UID]" >&2
       exit 2 ;;
  esac
done

cmake --preset release >/dev/null
cmake --build --preset release --target TX_CLEAN door_standin >/dev/null
bin=$(pwd)/build/release
work=build/soak
rm -rf "$work"
mkdir -p "$work"
cd "$work"
clean="$bin/stripper/TX_CLEAN"
if [ -n "$as_user" ]; then
  chmod 0777 .
  clean="setpriv --reuid=$as_user --regid=$as_user --clear-groups $clean"
fi

base=20000
"$bin/tests/door_standin" base UP.LOG "$base"
chmod 0666 UP.LOG
last=$(printf 'D%06d' $((lines - 1)))
"$bin/tests/door_standin" "$mode" UP.LOG "$lines" "$interval" &
door=$!
runs=0
declined=0
failed=0
while ! grep -q "$last" UP.LOG; do
  status=0
  $clean UP.LOG >/dev/null 2>&1 || status=$?
  # A run as another user leaves the log in a file of its own, which would
  # give the next run a lease: the log goes back to root.
  [ -z "$as_user" ] || chown 0:0 UP.LOG
  runs=$((runs + 1))
  case $status in
    0) ;;
    1) declined=$((declined + 1)) ;;
    *) failed=$((failed + 1)) ;;
  esac
done
wait "$door"
$clean UP.LOG >/dev/null 2>&1 || true
echo "mode $mode, a line every $interval us, $runs runs ($declined declined, $failed failed)"
"$bin/tests/door_standin" check UP.LOG "$base" "$lines"

#!/bin/sh
# One Wine server for a whole test run, so that each test does not wait for
# a server of its own to start:
#
#   scripts/wine-server.sh start WINESERVER WINE
#   scripts/wine-server.sh stop WINESERVER
#
# start ends a server left from before (the build's test discovery), then
# starts one that stays up, and with the first program the services Wine
# starts; their output goes nowhere, so that nothing waits for the streams
# they hold. stop ends it.
set -u
what=$1 server=$2
case "$what" in
  start)
    wine=$3
    { "$server" -k; "$server" -w; "$server" -p && "$wine" wineboot; } </dev/null >/dev/null 2>&1
    ;;
  stop)
    "$server" -k || true
    ;;
  *)
    echo "usage: $0 start WINESERVER WINE | stop WINESERVER" >&2
    exit 2
    ;;
esac

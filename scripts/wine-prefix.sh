#!/bin/sh
# The Wine prefix ($WINEPREFIX) of a Windows build, at configure time:
#
#   scripts/wine-prefix.sh starts WINE   exits 0 when the prefix starts a program
#   scripts/wine-prefix.sh make WINE     makes the prefix
#
# Both wait until the Wine server they started has gone.
set -u
what=$1 wine=$2
case "$what" in
  starts)
    "$wine" cmd /c exit 0 </dev/null >/dev/null 2>&1
    status=$?
    ;;
  make)
    "$wine" wineboot -i </dev/null >/dev/null 2>&1
    status=0
    ;;
  *)
    echo "usage: $0 starts|make WINE" >&2
    exit 2
    ;;
esac
wineserver -w
exit $status

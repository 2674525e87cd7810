#!/bin/sh
# tx_door.sh [-s] DROPFILE [NODE]
#
# Writes the caller's statistics page into the node's own text directory
# (TXT/nodeN below: TX_VIEW.ANS with ANSI colour, TX_VIEW.ASC plain), for a
# board that shows it from there; with -s it also writes the page to
# standard output, ANSI or plain as the drop file says, for a board that
# connects a door's output to the caller. DROPFILE is DOOR.SYS, or the
# directory that holds it; NODE, when not given, is the drop file's. The
# node's old pages are removed first, so that a failed run never shows the
# last caller's.
#
# Nothing TX_VIEW says reaches the caller: its standard output (where a
# run-time error goes) and its standard error both go to ERRORS, which gets
# one line a run (date, node, user, exit code) and, only when the run
# failed, TX_VIEW's own text after it, a line of it a line. The exit code is
# TX_VIEW's, or 1 when the drop file gives no name or no node, a name of
# digits only (a line read from the wrong place, which TX_VIEW would find
# in nearly every line of the logs: they hold dates and sizes), or a node
# that is no number (which would name another directory than a node's).
#
# TX_VIEW finds the name anywhere in a line: give the caller's full real
# name as the door writes it in its logs, not a short alias.

# Where the program, the logs and the nodes' text directories are: tx_view
# where the package puts it (/usr/bin) or a build from the sources
# (/usr/local/bin).
PATH=/usr/local/bin:/usr/bin:/bin
export PATH
TX_VIEW=tx_view
LOGS=/bbs/logs
TXT=/bbs/txt
ERRORS=/bbs/logs/tx_view.err
# DOOR.SYS: line 10 the full name (line 36 the alias), line 20 the graphics
# mode (NG: no ANSI), line 4 the node. CHAIN.TXT: NAMELINE=3 (or 2),
# GFXLINE=14, NOANSI=0, and give NODE.
NAMELINE=10 GFXLINE=20 NOANSI=NG

show=
if [ "${1:-}" = -s ]; then
  show=1
  shift
fi
drop=${1:-}
[ ! -d "$drop" ] || drop=$drop/DOOR.SYS
line() { sed -n "$1{s/\r\$//;p;q;}" "$drop" 2>/dev/null; }
node=${2:-$(line 4)}
name=$(line $NAMELINE) # DORINFO1.DEF: name="$(line 7) $(line 8)"
said() { # exit-code [text]
  printf '%s node %s user %s exit %s\n' "$(date '+%Y-%m-%d %H:%M:%S')" "$node" "$name" "$1" >>"$ERRORS"
  # TX_VIEW's console text has CR LF line ends, blank lines, and a message
  # that follows "Scanning FILE" on its line: here each is a line.
  [ -z "${2:-}" ] ||
    printf '%s\n' "$2" | tr -d '\r' | sed -e 's/\(.\)\(Could not \|Runtime error \)/\1\
\2/' -e '/^$/d' >>"$ERRORS"
}
case $node in
*[!0-9]*)
  said 1 "node $node is no number"
  exit 1
  ;;
esac
txt=$TXT/node$node
[ -z "$node" ] || rm -f "$txt/TX_VIEW.ANS" "$txt/TX_VIEW.ASC"
if [ -z "$name" ] || [ -z "$node" ]; then
  said 1 "no name or no node in the drop file ${drop:-(none given)}"
  exit 1
fi
case $name in
*[!0-9]*) ;;
*)
  said 1 "the name in the drop file $drop is only digits (NAMELINE=$NAMELINE)"
  exit 1
  ;;
esac
out=$("$TX_VIEW" "$txt" "$LOGS/UPLOADS.LOG" "$LOGS/DOWNLOAD.LOG" "$name" 2>&1)
code=$?
if [ $code -ne 0 ]; then
  said $code "$out"
  exit $code
fi
said 0
[ -n "$show" ] || exit 0
if [ "$(line $GFXLINE)" = "$NOANSI" ]; then
  cat "$txt/TX_VIEW.ASC"
else
  cat "$txt/TX_VIEW.ANS"
fi

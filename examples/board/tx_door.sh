#!/bin/sh
# tx_door.sh [-s] [-p] [-r] DROPFILE [NODE]
#
# Writes the caller's statistics page into the node's own text directory
# (TXT/nodeN below: TX_VIEW.ANS with ANSI colour, TX_VIEW.ASC plain), for a
# board that shows it from there; with -s it also writes the page to
# standard output, ANSI or plain as the drop file says, for a board that
# connects a door's output to the caller. DROPFILE is DOOR.SYS, or the
# directory that holds it (DOOR.SYS or door.sys, the newer where both
# are); NODE, when not given, is the drop file's. The node's old pages are removed first, so that a failed
# run never shows the last caller's.
#
# For a board that runs the door on a terminal of its own and drops what
# the door wrote but it had not yet sent when the door ends (WWIV's STDIO
# chains), -p (implies -s) waits for the caller's Return at each Ctrl-A of
# the page (the end of its "Press RETURN to continue" lines), which it does
# not send, and at its end, so the door ends only after the caller has seen
# the whole page; the caller's keys are not echoed and what was typed
# before a prompt does not answer it. A last Ctrl-A followed by nothing but
# line ends is the end. -r (implies -s) switches the terminal's output
# processing off, so that its TAB expansion and CR before LF do not change
# the page's bytes. Both leave the terminal's settings as they were, also
# when a signal ends the wrapper (exit code 128 and the signal's number),
# and show one page whole even when another run for the node writes the
# next.
#
# Nothing TX_VIEW says reaches the caller: its standard output (where a
# run-time error goes) and its standard error both go to ERRORS, which gets
# one line a run (date, node, user, exit code) and, only when the run
# failed, TX_VIEW's own text after it, a line of it a line. The exit code is
# TX_VIEW's, or 1 when the drop file gives no name (or one of blanks only)
# or no node, a name with no letter in it (a line read from the wrong
# place, such as digits, which TX_VIEW would find in nearly every line of
# the logs: they hold dates and sizes), or a node that is no number (which
# would name another directory than a node's).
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

show='' pause='' raw=''
while :; do
  case ${1:-} in
  -s) show=1 ;;
  -p) show=1 pause=1 ;;
  -r) show=1 raw=1 ;;
  *) break ;;
  esac
  shift
done
drop=${1:-}
# Boards on Linux write the drop file's name in lower case; where both
# names are there, the newer is this call's.
if [ -d "$drop" ]; then
  if [ -f "$drop/door.sys" ] && { [ ! -f "$drop/DOOR.SYS" ] || [ "$drop/door.sys" -nt "$drop/DOOR.SYS" ]; }; then
    drop=$drop/door.sys
  else
    drop=$drop/DOOR.SYS
  fi
fi
# Only a file is read: a FIFO or a device would hold the wrapper up.
line() { [ ! -f "$drop" ] || sed -n "$1{s/\r\$//;p;q;}" "$drop" 2>/dev/null; }
node=${2:-$(line 4)}
name=$(line $NAMELINE) # DORINFO1.DEF: name="$(line 7) $(line 8)"
said() { # exit-code [text]
  # TX_VIEW's console text has CR LF line ends, blank lines, and a message
  # that follows "Scanning FILE" on its line: here each is a line. The run's
  # line and its text go in with one write, so that runs on other nodes
  # that fail at the same moment do not come between them.
  entry=$(
    printf '%s node %s user %s exit %s\n' "$(date '+%Y-%m-%d %H:%M:%S')" "$node" "$name" "$1"
    [ -z "${2:-}" ] ||
      printf '%s\n' "$2" | tr -d '\r' | sed -e 's/\(.\)\(Could not \|Runtime error \)/\1\
\2/' -e '/^$/d'
  )
  printf '%s\n' "$entry" >>"$ERRORS"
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
# TX_VIEW takes the name's words: one of blanks only is none, and one with
# no letter (ASCII or a code page's) is no one's.
if [ -z "$(printf '%s' "$name" | LC_ALL=C tr -d '\000-\040\177')" ]; then
  said 1 "no name or no node in the drop file $drop"
  exit 1
fi
if [ -z "$(printf '%s' "$name" | LC_ALL=C tr -d '\000-\100\133-\140\173-\177')" ]; then
  said 1 "the name in the drop file $drop has no letter in it (NAMELINE=$NAMELINE)"
  exit 1
fi
out=$("$TX_VIEW" "$txt" "$LOGS/UPLOADS.LOG" "$LOGS/DOWNLOAD.LOG" "$name" 2>&1)
code=$?
if [ $code -ne 0 ]; then
  said $code "$out"
  exit $code
fi
said 0
[ -n "$show" ] || exit 0
if [ "$(line $GFXLINE)" = "$NOANSI" ]; then
  page=$txt/TX_VIEW.ASC
else
  page=$txt/TX_VIEW.ANS
fi
if [ -z "$pause" ] && [ -z "$raw" ]; then
  cat "$page"
  exit 0
fi
# The page as it is now, whatever another run for the node writes next,
# and the terminal's settings, both put back however the wrapper ends.
tty='' shown=''
restore() {
  [ -z "$tty" ] || stty "$tty" 2>/dev/null || :
  [ -z "$shown" ] || rm -f "$shown"
}
trap restore EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM
if [ -t 0 ] && [ -t 1 ]; then
  tty=$(stty -g 2>/dev/null) || tty=
fi
shown=$(mktemp "${TMPDIR:-/tmp}/tx_door.XXXXXX") && cat "$page" >"$shown" || exit 1
page=$shown
[ -z "$tty" ] || [ -z "$raw" ] || stty -opost 2>/dev/null || :
[ -z "$tty" ] || [ -z "$pause" ] || stty -echo 2>/dev/null || :
if [ -z "$pause" ]; then
  cat "$page"
else
  # The page a part at a time: part N ends before its Nth Ctrl-A, the last
  # part is what follows the last one.
  part() {
    LC_ALL=C awk -v n="$1" 'BEGIN { RS = "\001"; ORS = "" } NR == n { print }' "$page"
  }
  # The caller's Return; keys typed before the prompt (and the LF of a
  # CR LF) are dropped first. An end of input (the caller hung up) ends
  # the page.
  wait_return() {
    if [ -n "$tty" ]; then
      stty -icanon min 0 time 0 2>/dev/null && cat >/dev/null
      stty icanon 2>/dev/null || :
    fi
    IFS= read -r _ || return 1
  }
  count=$(($(LC_ALL=C tr -cd '\001' <"$page" | wc -c) + 1)) parts=$count tail=
  # Nothing but line ends after the last Ctrl-A: they go with the last part
  # before it, whose prompt is then the end's.
  [ -n "$(part "$parts" | LC_ALL=C tr -d '\r\n')" ] || [ "$count" -eq 1 ] || parts=$((count - 1)) tail=1
  i=1
  while [ "$i" -le "$parts" ]; do
    part "$i"
    [ "$i" -lt "$parts" ] || [ -z "$tail" ] || part "$count"
    wait_return || break
    i=$((i + 1))
  done
fi
exit 0

#!/bin/sh
# The Windows build on a console. Wine gives a program started on a terminal
# a console of its own, drawn on that terminal, so script(1) puts TX_VIEW.EXE
# on a pseudo-terminal of a chosen width and types Ctrl-C at it. What Wine's
# console draws has cursor codes of its own between the program's bytes; the
# checks look for the program's bytes only.
#
#   wine_console_test.sh WINE TX_VIEW.EXE TX_CLEAN.EXE
set -eu
wine=$1 view=$2 clean=$3
scratch=$(mktemp -d "${TMPDIR:-/tmp}/txwcon-XXXXXX")
trap 'exec 3>&- 4>&- 2>/dev/null; rm -rf "$scratch"' EXIT
cd "$scratch"
fail() {
  echo "FAIL: $*" >&2
  echo "the console showed:" >&2
  od -c console >&2 || true
  exit 1
}
esc=$(printf '\033')

i=1
while [ $i -le 250 ]; do
  printf '01-Jan-93 12:00 C:\\F\\L%d.ZIP - Bob\r\n' $i
  i=$((i + 1))
done >P.LOG

on_console() { # columns command
  script -qc "stty cols $1; $2" /dev/null </dev/null >console 2>&1
}

# Runs command on 80 columns of a terminal that does not echo control
# characters, types Ctrl-C once the shell test ready holds, and waits for the
# end; the console then ends with EXIT= and the exit code.
break_when() { # command ready what-did-not-happen
  rm -f keys
  mkfifo keys
  script -qc "stty cols 80 -echoctl; $1; echo EXIT=\$?" /dev/null <keys >console 2>&1 &
  exec 4>keys
  waited=0
  until eval "$2"; do
    [ $waited -lt 3000 ] || fail "$3"
    sleep 0.01
    waited=$((waited + 1))
  done
  printf '\003' >&4
  wait
  exec 4>&-
}

# Counts at column 60 on a wide console, where the cursor stands on a narrow one.
on_console 80 "\"$wine\" \"$view\" . P.LOG NUL Al"
grep -qF "${esc}[60G100${esc}[60G200" console || fail "no counts at column 60 on 80 columns"
on_console 40 "\"$wine\" \"$view\" . P.LOG NUL Al"
grep -qF "100200" console || fail "no counts on 40 columns"
! grep -qF "${esc}[60G" console || fail "a move to column 60 on 40 columns"

# Ctrl-C while a log is being read (a FIFO that a writer keeps open, silent)
# ends the run with ^C and exit code 255. The terminal does not echo control
# characters, so the ^C seen is the program's.
mkfifo F.LOG
exec 3<>F.LOG
break_when "\"$wine\" \"$view\" . F.LOG NUL Al" 'grep -qF "Scanning F.LOG" console 2>/dev/null' \
  "TX_VIEW.EXE did not start scanning"
grep -qF "EXIT=255" console || fail "exit code is not 255 after Ctrl-C"
grep -qF "^C" console || fail "no ^C shown"
[ "$(grep -o "\^C" console | wc -l)" -eq 1 ] || fail "^C shown more than once"

# Ctrl-C while TX_CLEAN copies a log of some 100 MiB: the log stays as it was
# and the half-written copy goes.
yes '01-Jan-93 12:00 C:\BBS\FILES\UPLOAD\GAME.ZIP - Al Vorquist' | head -n 2000000 |
  sed 's/$/\r/' >UP.LOG
cp UP.LOG UP.ORIG
break_when "\"$wine\" \"$clean\" UP.LOG" '[ -s TMP.LOG ]' "TX_CLEAN.EXE made no copy"
if grep -qF "EXIT=0" console; then
  echo "TX_CLEAN.EXE was done before Ctrl-C came; its break is not checked" >&2
else
  grep -qF "EXIT=255" console || fail "TX_CLEAN.EXE: exit code is not 255 after Ctrl-C"
  cmp -s UP.LOG UP.ORIG || fail "the log changed"
  [ ! -e TMP.LOG ] || fail "the half-written copy is left"
fi
echo "console behaves"

#!/bin/sh
# The Synchronet module (examples/board/tx_view.js) on a real Synchronet
# board: the Linux build in the boards directory (see its README.md) is
# unpacked, set up as docs/boards.md tells a sysop (the module in mods/, an
# External Program "?tx_view" with Multiple Concurrent Users on, three
# nodes, one text directory per node), and called over telnet by three
# callers at once, each in a tmux window of 80x25: Al Vorquist (ANSI, with
# the board's screen pause on) on node 1, Zed Nobody (no ANSI, in no line
# of the logs) on node 2, Mary Kettle (ANSI) on node 3. Each runs the
# program from the board's menu; what each sees, screen by screen (the page
# stops at each of its Ctrl-A, after "Press RETURN to continue"), is
# compared with TX_VIEW.ASC that TX_VIEW writes when called directly for
# that user, and each must come back to the menu afterwards. Then a run
# that fails (the upload log gone) must show nothing and leave TX_VIEW's
# report in the error file a line of it a line.
#
#   real_board_synchronet.sh SOURCE-DIR TX_VIEW TX_CLEAN
#
# The boards directory is $TX_BOARDS_DIR, or SOURCE-DIR/../shared/boards.
# Without the tarball, tmux, telnet or a library the board needs, it ends
# with exit code 77 and the reason. The unpacked board is kept in
# /var/tmp/tx-real-boards/synchronet/CHECKSUM for the next run. The board
# listens on 127.0.0.1 port $TX_SBBS_PORT (2423). With TX_KEEP_SCREENS
# naming a directory, each caller's screens are kept there.
set -eu
src=$1 view=$2 clean=$3
boards=${TX_BOARDS_DIR:-$src/../shared/boards}
tarball=$boards/synchronet-3.22-linux-x64.tar.xz
port=${TX_SBBS_PORT:-2423}
# shellcheck source=checks.sh
. "$(dirname "$0")/checks.sh"
[ -f "$tarball" ] || skip "no Synchronet build at $tarball: the real-board test is skipped"
for tool in tmux telnet timeout xz tar sha256sum iconv ldd setsid; do
  command -v $tool >/dev/null || skip "$tool is not installed: the real-board test is skipped"
done
[ -x "$view" ] || fail "no TX_VIEW at $view"
case $view in /*) ;; *) view=$PWD/$view ;; esac
: "$clean" # the board runs only TX_VIEW

# The unpacked board, once per tarball.
sum=$(sha256sum "$tarball" | cut -c1-16)
cache=/var/tmp/tx-real-boards/synchronet/$sum
if [ ! -x "$cache/exec/sbbs" ]; then
  mkdir -p /var/tmp/tx-real-boards/synchronet
  part=$(mktemp -d /var/tmp/tx-real-boards/synchronet/part-XXXXXX)
  tar -xJf "$tarball" -C "$part" || { rm -rf "$part"; fail "cannot unpack $tarball"; }
  top=$part/synchronet
  [ -d "$top/exec" ] || top=$part
  [ -x "$top/exec/sbbs" ] || { rm -rf "$part"; fail "no exec/sbbs in $tarball"; }
  rm -rf "$cache"
  mv "$top" "$cache" || fail "cannot keep the board in $cache"
  rm -rf "$part"
fi
missing=$(for p in sbbs makeuser jsexec; do ldd "$cache/exec/$p" 2>/dev/null; done | sed -n 's/^[[:space:]]*\([^ ]*\) => not found.*/\1/p' | sort -u | tr '\n' ' ')
[ -z "$missing" ] || skip "Synchronet needs libraries that are not installed: $missing(Debian: libnspr4 libsqlite3-0 libarchive13 libssl3 libnettle8 libxml2 libicu72 liblz4-1 libzstd1 libacl1)"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/txsbbs-XXXXXX")
sock=txsbbs-$$
sbbs_pid=
stop() {
  tmux -L "$sock" kill-server 2>/dev/null || true
  if [ -n "$sbbs_pid" ] && kill "$sbbs_pid" 2>/dev/null; then
    n=0
    while kill -0 "$sbbs_pid" 2>/dev/null && [ $n -lt 100 ]; do
      sleep 0.2
      n=$((n + 1))
    done
    kill -9 "$sbbs_pid" 2>/dev/null || true
  fi
  rm -rf "$scratch"
}
trap stop EXIT
trap 'exit 1' INT TERM HUP

# The board: ctrl/, text/, data/, xtrn/, mods/ copied, exec/ shared, a
# node directory each for nodes 1 to 3.
board=$scratch/sbbs
mkdir "$board"
for d in ctrl text data xtrn mods; do cp -R "$cache/$d" "$board/"; done
ln -s "$cache/exec" "$board/exec"
for n in 1 2 3; do
  mkdir "$board/node$n"
  cp "$cache/node1/"* "$board/node$n/"
done
ctrl=$board/ctrl
# Every server on 127.0.0.1 (the Interface of [Global] and of the four
# others), the terminal server on our port for nodes 1 to 3, no rlogin, no
# ssh, no host name look-ups; only the terminal server is started.
sed -e "s/^\([[:space:]]*Interface[[:space:]]*=\).*/\1 127.0.0.1/" \
  -e "s/^\([[:space:]]*TelnetInterface[[:space:]]*=\).*/\1 127.0.0.1/" \
  -e "s/^\([[:space:]]*TelnetPort[[:space:]]*=\).*/\1 $port/" \
  -e "s/^\([[:space:]]*LastNode[[:space:]]*=\).*/\1 3/" \
  -e "s/^\([[:space:]]*Options[[:space:]]*=[[:space:]]*XTRN_MINIMIZED\) | ALLOW_RLOGIN | ALLOW_SSH/\1 | NO_HOST_LOOKUP/" \
  "$cache/ctrl/sbbs.ini" >"$ctrl/sbbs.ini"
changed=$(diff "$cache/ctrl/sbbs.ini" "$ctrl/sbbs.ini" | grep -c '^>' || true)
[ "$changed" -eq 9 ] || fail "sbbs.ini: $changed lines changed, not 9 (its settings have moved?)"
# Every timed event off (settings |= 0x8, disabled): a stock one fetches a
# file from the Internet.
tab=$(printf '\t')
event=0
while IFS= read -r line; do
  case $line in
  "["*) case $line in "[event:"*) event=1 ;; *) event=0 ;; esac ;;
  "${tab}settings="*) [ $event = 0 ] || line="${tab}settings=$((${line#*=} | 8))" ;;
  esac
  printf '%s\n' "$line"
done <"$cache/ctrl/xtrn.ini" >"$ctrl/xtrn.ini"
! grep -A12 '^\[event:' "$ctrl/xtrn.ini" | sed -n 's/^[[:space:]]*settings=//p' |
  while read -r v; do [ $((v & 8)) -ne 0 ] || echo on; done | grep -q on ||
  fail "a timed event is still on in xtrn.ini"
# The program, as a sysop adds it in SCFG (Online Programs, Main): command
# line ?tx_view, Multiple Concurrent Users (settings bit 0) on.
cat >>"$ctrl/xtrn.ini" <<EOF
[prog:MAIN:TXVIEW]
${tab}name=Transfer statistics
${tab}ars=
${tab}execution_ars=
${tab}type=0
${tab}settings=1
${tab}event=0
${tab}cost=0
${tab}cmd=?tx_view
${tab}clean_cmd=
${tab}startup_dir=
${tab}textra=0
${tab}max_time=0
${tab}max_inactivity=0
EOF

# The module, with only its paths pointed at the scratch board; it finds
# TX_VIEW as tx_view in bin/ (a copy: the direct calls below and the board
# run the same program, even if the build changes meanwhile).
logs=$scratch/logs txt=$scratch/txt errors=$scratch/logs/tx_view.err
mkdir -p "$scratch/bin" "$logs" "$txt/node1" "$txt/node2" "$txt/node3"
cp "$view" "$scratch/bin/tx_view"
cp "$src/examples/UPLOADS.LOG" "$src/examples/DOWNLOAD.LOG" "$logs/"
module=$src/examples/board/tx_view.js
sed -e "s|^var PATH = .*|var PATH = \"$scratch/bin:/usr/bin:/bin\";|" \
  -e "s|^var LOGS = .*|var LOGS = \"$logs\";|" -e "s|^var TXT = .*|var TXT = \"$txt\";|" \
  -e "s|^var ERRORS = .*|var ERRORS = \"$errors\";|" "$module" >"$board/mods/tx_view.js"
changed=$(diff "$module" "$board/mods/tx_view.js" | grep -c '^>' || true)
[ "$changed" -eq 4 ] || fail "tx_view.js: $changed lines changed, not 4 (its settings have moved?)"

# The users: every field the board asks for at logon filled in, no alerts
# of other nodes' activity, the board's screen pause (userdefs.js:
# USER_PAUSE, 1<<4) on or off. Their terminal the board detects at each
# logon (tmux answers as ANSI, UTF-8); the caller without ANSI switches it
# off in the user settings, as a caller does whose terminal the board took
# for another.
cat >"$scratch/terminal.js" <<'EOF'
load("userdefs.js");
var u = new User(Number(argv[0]));
u.settings = (u.settings & ~USER_PAUSE) | Number(argv[1]);
// No alerts of the others' logons in the middle of a screen.
u.chat_settings |= CHAT_NOACT | CHAT_NOPAGE;
writeln("pause of " + u.alias + ": " + (u.settings & USER_PAUSE));
EOF
i=0
while IFS='|' read -r name pass pause; do
  i=$((i + 1))
  "$board/exec/makeuser" "$ctrl" "$name" -P "$pass" -R "$name" -S 50 -L "Town, ST" -B 01/02/70 -G M \
    -T 555-555-0100 -N "user$i@example.com" -A "1 Main St" -Z 12345 >"$scratch/made" 2>&1 ||
    fail "makeuser $name: $(cat "$scratch/made")"
  "$board/exec/jsexec" -c "$ctrl" "$scratch/terminal.js" $i "$pause" >"$scratch/made" 2>&1 ||
    fail "setting up $name: $(cat "$scratch/made")"
  grep -q "pause of $name: $pause\$" "$scratch/made" || fail "setting up $name: $(cat "$scratch/made")"
done <<USERS
Al Vorquist|ALPASS1|16
Zed Nobody|ZEDPASS1|0
Mary Kettle|MARYPASS1|0
USERS

# The pages TX_VIEW writes for each user when called directly.
for name in "Al Vorquist" "Zed Nobody" "Mary Kettle"; do
  mkdir -p "$scratch/want/$name"
  (cd "$logs" && "$scratch/bin/tx_view" "$scratch/want/$name" UPLOADS.LOG DOWNLOAD.LOG "$name" >/dev/null 2>&1) ||
    fail "TX_VIEW called directly for $name failed"
done

# What a terminal shows of a page, a row a line, with a line of Ctrl-A and
# "PAUSE" where the page stops (its Ctrl-A): CR goes to column 0, LF down a row in the same
# column, TAB to the next multiple of 8; rows as UTF-8 without trailing
# blanks. This is how telnet in tmux shows what the board sends.
rows() { # page
  LC_ALL=C awk '
    function put(c) { while (length(row) < col) row = row " "; row = substr(row, 1, col) c substr(row, col + 2); col++ }
    function shown() { s = row; sub(/ +$/, "", s); print s }
    BEGIN { row = ""; col = 0 }
    {
      for (i = 1; i <= length($0); i++) {
        c = substr($0, i, 1)
        if (c == "\r") col = 0
        else if (c == "\t") col = (int(col / 8) + 1) * 8
        else if (c == "\001") { shown(); print "\001PAUSE" }
        else put(c)
      }
      shown()
      row = ""
    }' "$1" | iconv -f CP437 -t UTF-8
}
# Screen K of a page: the rows the caller sees when the page stops the Kth
# time, from the row where it stopped before (as completed since) to the
# row where it stops now (as shown while it waits).
screen_of() { # rows-file k
  awk -v k="$2" '/^\001PAUSE$/ { if (++p == k) exit; next } p == k - 1' "$1"
}

# Start the board, on a port nobody else listens on (the board would
# share it).
if timeout 10 telnet 127.0.0.1 "$port" </dev/null 2>&1 | grep -q '^Connected'; then
  fail "something already listens on 127.0.0.1 port $port (set TX_SBBS_PORT)"
fi
(cd "$board" && SBBSCTRL=$ctrl exec setsid "$board/exec/sbbs" t! ne nh nd) >"$scratch/sbbs.log" 2>&1 &
sbbs_pid=$!
n=0
until grep -q "listening on socket 127.0.0.1 port $port" "$scratch/sbbs.log" 2>/dev/null; do
  kill -0 "$sbbs_pid" 2>/dev/null || fail "the board ended: $(tail -n 20 "$scratch/sbbs.log")"
  n=$((n + 1))
  [ $n -lt 300 ] || fail "the board does not listen on port $port: $(tail -n 20 "$scratch/sbbs.log")"
  sleep 0.2
done

T="tmux -L $sock"
pane() { $T capture-pane -p -t "$1" | sed 's/ *$//'; }
# The pane with its history, and the number of the cursor's line in it.
history_of() { $T capture-pane -p -S - -t "$1" | sed 's/ *$//'; }
cursor_line() { $T display-message -p -t "$1" '#{e|+:#{history_size},#{e|+:#{cursor_y},1}}'; }
cursor_text() { history_of "$1" | sed -n "$(cursor_line "$1")p"; }
# Waits (up to a minute) until the text of the cursor's line holds TEXT.
await() { # session text what
  n=0
  until cursor_text "$1" | grep -qF -- "$2"; do
    n=$((n + 1))
    [ $n -lt 300 ] || fail "$1: $3 not seen; the screen is:
$(pane "$1")"
    sleep 0.2
  done
}
# Waits (up to a minute) until the screen holds SCREEN-TEXT and the
# cursor's line TEXT.
await_on() { # session screen-text text what
  n=0
  until pane "$1" | grep -qF -- "$2" && cursor_text "$1" | grep -qF -- "$3"; do
    n=$((n + 1))
    [ $n -lt 300 ] || fail "$1: $4 not seen; the screen is:
$(pane "$1")"
    sleep 0.2
  done
}
login() { # session name password node
  $T new-session -d -s "$1" -x 80 -y 25 "TERM=ansi telnet 127.0.0.1 $port"
  await "$1" "Login:" "the login prompt"
  pane "$1" | grep -q "NODE: $4 " || fail "$2 is not on node $4: $(pane "$1" | grep NODE:)"
  $T send-keys -t "$1" "$2" Enter
  await "$1" "Password:" "the password prompt"
  $T send-keys -t "$1" "$3" Enter
  # The logon's prompts, up to the main menu.
  n=0
  while :; do
    line=$(cursor_text "$1")
    case $line in
    *"Main"*":"*) break ;;
    *"[Hit a key]"*) $T send-keys -t "$1" Enter ;;
    *"for new messages?"*) $T send-keys -t "$1" N ;;
    *"bulletin or [Quit]:"*) $T send-keys -t "$1" Q ;;
    esac
    n=$((n + 1))
    [ $n -lt 200 ] || fail "$2 does not reach the main menu; the screen is:
$(pane "$1")"
    sleep 0.3
  done
}
# From the main menu to the program: External programs, section Main, and
# the program's number in the list.
run() { # session
  $T send-keys -t "$1" X
  await "$1" "Which, " "the list of program sections"
  $T send-keys -t "$1" Enter
  await "$1" "Which or " "the list of programs"
  number=$(pane "$1" | sed -n 's/^ *\([0-9]*\) .* Transfer statistics$/\1/p' | head -n 1)
  [ -n "$number" ] || fail "$1: the program is not in the list: $(pane "$1")"
  # The number and Return, as a caller types them: on a list of fewer
  # than ten the board takes the number at once, and the Return comes
  # ahead of the page (which must not take it for the answer to its first
  # wait).
  $T send-keys -t "$1" "$number" Enter
}
# Waits until the page stops the Kth time (the cursor after the line where
# it stops), then compares the rows up to the cursor with screen K.
check_screen() { # session name k ansi|plain
  screen_of "$scratch/$1.rows" "$3" >"$scratch/$1.want.$3"
  at=$(tail -n 1 "$scratch/$1.want.$3")
  [ -n "$at" ] || fail "$2: screen $3 of the page has no line to stop at"
  before=$(eval echo "\${stopped_$1:-0}")
  n=0
  while :; do
    history_of "$1" >"$scratch/$1.seen"
    if grep -qF '☺' "$scratch/$1.seen"; then
      fail "$2 sees a stray ☺ (the glyph of the page's Ctrl-A):
$(grep -F '☺' "$scratch/$1.seen")"
    fi
    c=$(cursor_line "$1")
    if [ "$c" -gt "$before" ] && [ "$(sed -n "${c}p" "$scratch/$1.seen")" = "$at" ]; then
      sleep 1
      [ "$(cursor_line "$1")" != "$c" ] || break
    fi
    n=$((n + 1))
    [ $n -lt 300 ] || fail "$2: the page does not stop at screen $3 (\"$at\"); the screen is:
$(pane "$1")"
    sleep 0.2
  done
  history_of "$1" >"$scratch/$1.seen"
  lines=$(wc -l <"$scratch/$1.want.$3")
  [ "$c" -ge "$lines" ] || fail "$2: screen $3 has $lines lines, the caller saw $c"
  sed -n "$((c - lines + 1)),${c}p" "$scratch/$1.seen" >"$scratch/$1.got.$3"
  diff "$scratch/$1.want.$3" "$scratch/$1.got.$3" >"$scratch/$1.diff" ||
    fail "$2: screen $3 is not the page (< the page, > what the caller saw):
$(cat "$scratch/$1.diff")"
  eval "stopped_$1=$c"
  [ -z "${TX_KEEP_SCREENS:-}" ] || pane "$1" >"$TX_KEEP_SCREENS/$1.screen$3.txt"
  # Colour for an ANSI caller, none for the other: the page's user line.
  $T capture-pane -p -e -S - -t "$1" | grep -F "Up/down-load statistics on user" | tail -n 1 >"$scratch/$1.colour" || true
  if [ "$3" = 1 ]; then
    case $4 in
    ansi) grep -q "$(printf '\033')\[" "$scratch/$1.colour" || fail "$2 (ANSI) sees the page without colour" ;;
    *) ! grep -q "$(printf '\033')\[[0-9;]*[1-9]" "$scratch/$1.colour" || fail "$2 (no ANSI) sees the page in colour: $(cat -v "$scratch/$1.colour")" ;;
    esac
  fi
}

# Three callers on nodes 1 to 3, all logged on at once.
login al "Al Vorquist" ALPASS1 1
login zed "Zed Nobody" ZEDPASS1 2
# Zed's terminal: no auto-detection, no ANSI (Default user config, Terminal
# Mode, Type).
$T send-keys -t zed D
await_on zed "User Settings for" "Which or" "the user settings"
$T send-keys -t zed T
await_on zed "Terminal Settings for" "Which or" "the terminal settings"
$T send-keys -t zed T
await zed "automatic terminal type detection?" "the question of auto-detection"
$T send-keys -t zed N
await zed "support ANSI?" "the question of ANSI"
$T send-keys -t zed N
await_on zed "Type: UTF-8 / DUMB" "Which or" "the terminal settings without ANSI"
$T send-keys -t zed Q
await_on zed "User Settings for" "Which or" "the user settings after the change"
$T send-keys -t zed Q
await zed "Main" "the main menu after the user settings"
login mary "Mary Kettle" MARYPASS1 3
for s in al zed mary; do
  case $s in al) name="Al Vorquist" ;; zed) name="Zed Nobody" ;; mary) name="Mary Kettle" ;; esac
  rows "$scratch/want/$name/TX_VIEW.ASC" >"$scratch/$s.rows"
  [ "$(grep -c "^$(printf '\001')PAUSE\$" "$scratch/$s.rows")" -eq 2 ] || fail "the page for $name does not stop twice"
done
# All three run it at once: each sees the first screen while the others
# are in it too.
for s in al zed mary; do run $s; done
check_screen al "Al Vorquist" 1 ansi
check_screen zed "Zed Nobody" 1 plain
check_screen mary "Mary Kettle" 1 ansi
for s in al zed mary; do $T send-keys -t $s Enter; done
check_screen al "Al Vorquist" 2 ansi
check_screen zed "Zed Nobody" 2 plain
check_screen mary "Mary Kettle" 2 ansi
# After the last Return, back to the list of programs, then the main menu.
for s in al zed mary; do $T send-keys -t $s Enter; done
for s in al zed mary; do
  await $s "Which or " "the list of programs after the page"
  $T send-keys -t $s Q
  await $s "Which, " "the list of program sections after the page"
  $T send-keys -t $s Q
  await $s "Main" "the main menu after the page"
done

# Each node's pages are the ones TX_VIEW writes directly; one line a run
# in the error file, with the node and the user.
for run in "1|Al Vorquist" "2|Zed Nobody" "3|Mary Kettle"; do
  node=${run%%|*} name=${run#*|}
  for f in TX_VIEW.ASC TX_VIEW.ANS; do
    cmp -s "$scratch/want/$name/$f" "$txt/node$node/$f" || fail "node $node: $f is not the page TX_VIEW writes for $name"
  done
  grep -Eq "^[0-9-]{10} [0-9:]{8} node $node user $name exit 0\$" "$errors" ||
    fail "the error file has no line for $name on node $node: $(cat "$errors")"
done
[ "$(wc -l <"$errors")" -eq 3 ] || fail "not three lines in the error file: $(cat "$errors")"

# A failed run (the upload log gone): Al is shown nothing and is back at
# the list; the error file gets TX_VIEW's report a line of it a line (no CR,
# no blank line, "Could not ..." on its own line), through the board's sh.
rm "$logs/UPLOADS.LOG"
printf 'old page\r\n' >"$txt/node1/TX_VIEW.ANS"
$T send-keys -t al X
await al "Which, " "the list of program sections"
$T send-keys -t al Enter
await al "Which or " "the list of programs"
$T send-keys -t al "$number"
n=0
until grep -q "node 1 user Al Vorquist exit 1\$" "$errors"; do
  n=$((n + 1))
  [ $n -lt 300 ] || fail "a failed run: no line for it in the error file: $(cat "$errors")"
  sleep 0.2
done
await_on al "Transfer statistics" "Which or " "the list of programs after a failed run"
sleep 1
! pane al | grep -q "Press RETURN" || fail "a failed run showed Al a page: $(pane al)"
cursor_text al | grep -qF "Which or " || fail "a failed run: Al is not back at the list: $(pane al)"
! grep -q 'old page' "$txt/node1/TX_VIEW.ANS" 2>/dev/null || fail "a failed run left the last page"
sed -n '4,$p' "$errors" >"$scratch/report"
! grep -q "$(printf '\r')" "$scratch/report" || fail "a failed run: CR in the error file: $(cat -v "$scratch/report")"
! grep -qx '' "$scratch/report" || fail "a failed run: a blank line in the error file: $(cat -v "$scratch/report")"
for line in "Scanning $logs/UPLOADS.LOG" "Could not open $logs/UPLOADS.LOG"; do
  grep -qxF "$line" "$scratch/report" || fail "a failed run: no line \"$line\" in the error file: $(cat "$scratch/report")"
done
echo "Synchronet: three callers at once saw their pages, screen by screen, and came back to the menu; a failed run showed nothing"

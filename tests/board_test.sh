#!/bin/sh
# The board's example files (examples/board) run as a board runs them, on a
# scratch board: the logs of examples/, nodes' text directories, drop files.
# Each file is taken as it stands, with only the paths of its settings (or,
# for the lines of cron, systemd and logrotate, of its commands) pointed at
# the scratch board. What the programs write is compared with what the
# programs write when called directly on the same logs; the programs' own
# output is what the other tests check.
#
#   board_test.sh door-wrapper SOURCE-DIR TX_VIEW TX_CLEAN
#   board_test.sh cron-line SOURCE-DIR TX_VIEW TX_CLEAN
#   board_test.sh systemd-units SOURCE-DIR TX_VIEW TX_CLEAN
#   board_test.sh logrotate SOURCE-DIR TX_VIEW TX_CLEAN
#   board_test.sh synchronet SOURCE-DIR TX_VIEW TX_CLEAN
#   board_test.sh windows-cmd SOURCE-DIR TX_VIEW.EXE TX_CLEAN.EXE WINE
#
# With TX_INSTALLED_EXAMPLES naming the examples a package installed, those
# are taken, and their programs are left as they stand: the glue finds the
# programs where the package put them (TX_VIEW and TX_CLEAN then name the
# same, for the calls made directly). Otherwise each glue file is pointed at
# the programs given, through a directory of links named as installed.
#
# A test whose tool is not installed (systemd-analyze, logrotate, node)
# ends with exit code 77 and the reason.
set -eu
kind=$1 src=$2 view=$3 clean=$4 wine=${5:-}
board=$(mktemp -d "${TMPDIR:-/tmp}/txboard-XXXXXX")
trap 'rm -rf "$board"' EXIT
installed=${TX_INSTALLED_EXAMPLES:-}
examples=${installed:-$src/examples/board}
bin=$board/on-path
mkdir "$bin"
ln -s "$view" "$bin/tx_view"
ln -s "$clean" "$bin/tx_clean"
# The sed expression that points a glue file's search for the programs at
# bin; none for installed glue. The others' search path stays behind it.
to_bin=""
[ -n "$installed" ] || to_bin="s|PATH=/usr/local/bin:/usr/bin:/bin|PATH=$bin:/usr/bin:/bin|"
# shellcheck source=checks.sh
. "$(dirname "$0")/checks.sh"
logs=$board/logs
mkdir -p "$logs" "$board/txt/node1" "$board/txt/node2" "$board/want"
fresh_logs() {
  cp "$src/examples/UPLOADS.LOG" "$src/examples/DOWNLOAD.LOG" "$logs/"
}
fresh_logs
grep -q 'C:\\' "$logs/UPLOADS.LOG" || fail "the example log has no paths to clean"
# A program, run on Windows ones under Wine.
run() { # program args...
  if [ -n "$wine" ]; then "$wine" "$@"; else "$@"; fi
}
# The page TX_VIEW writes for NAME when called directly: want/NAME-KEY.ASC
# and .ANS.
want_page() { # key name
  mkdir -p "$board/want/$1"
  (cd "$logs" && run "$view" "$board/want/$1" UPLOADS.LOG DOWNLOAD.LOG "$2" >/dev/null 2>&1) ||
    fail "TX_VIEW called directly for $2 failed"
}
# The logs TX_CLEAN makes when called directly: want/clean/*.LOG.
want_clean() {
  mkdir -p "$board/want/clean"
  cp "$src/examples/UPLOADS.LOG" "$src/examples/DOWNLOAD.LOG" "$board/want/clean/"
  (cd "$board/want/clean" && run "$clean" UPLOADS.LOG DOWNLOAD.LOG >/dev/null 2>&1) ||
    fail "TX_CLEAN called directly failed"
  ! grep -q 'C:\\' "$board/want/clean/UPLOADS.LOG" || fail "TX_CLEAN called directly left a path"
}
same_pages() { # key node-dir
  for f in TX_VIEW.ASC TX_VIEW.ANS; do
    cmp -s "$board/want/$1/$f" "$2/$f" || fail "$2/$f is not the page TX_VIEW writes for it"
  done
}
cleaned() { # dir [suffix]: the logs in dir are the cleaned logs
  for f in UPLOADS.LOG DOWNLOAD.LOG; do
    cmp -s "$board/want/clean/$f" "$1/$f${2:-}" || fail "$1/$f${2:-} is not the cleaned log"
  done
}
# The example file with its settings' lines replaced: sed expressions
# after the file (an empty one is none); each must change one line, and no
# other line changes.
configured() { # example out expression...
  from=$examples/$1 out=$2
  shift 2
  sed_args="" n=0
  for e in "$@"; do
    [ -n "$e" ] || continue
    sed_args="$sed_args -e '$e'" n=$((n + 1))
  done
  eval "sed -e '' $sed_args" '"$from"' >"$out"
  changed=$(diff "$from" "$out" | grep -c '^>' || true)
  [ "$changed" -eq $n ] || fail "$1: $changed lines changed, not $n (its settings have moved?)"
}
# A DOOR.SYS of 52 lines: line 4 the node, 10 the full name, 20 the
# graphics mode, 36 the alias; line ends LF or CR LF.
door_sys() { # file node name graphics eol
  i=1
  while [ $i -le 52 ]; do
    case $i in
    1) v=COM0: ;;
    4) v=$2 ;;
    10) v=$3 ;;
    20) v=$4 ;;
    36) v=ALVO ;;
    *) v="line $i" ;;
    esac
    if [ "$5" = crlf ]; then printf '%s\r\n' "$v"; else printf '%s\n' "$v"; fi
    i=$((i + 1))
  done >"$1"
}
stamp='[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}'
# Names a caller may choose, each a command to a shell or to cmd, a line a
# name: no byte of one may change what the glue does. Those that run a
# command make a file whose name begins with "pwned" in the board.
hostile_names() {
  cat <<'NAMES'
Al & echo INJECTED> pwned1.txt
Tom & Jerry
Al | echo x > pwned2.txt
100% Pure %PATH% %~1 %%
Wow! Hi! !PATH!
A < B >> pwned3.txt
A ^ B ^^ C ^& echo ^> pwned4.txt
Al "Ace" Vorquist
O'Brien (Al) ; x
;semi at the start
$HOME $(touch pwned5.txt) `touch pwned6.txt` ${x:-y}
back\slash and end\
-dash /? --help
a=b =c
NAMES
  # The longest name a drop-file line holds, and high bytes (code page 437).
  printf 'Al %0252d\n' 0
  printf 'J\344rgen \216\231\341 M\201ller\n'
}
# What TX_VIEW must get for a name: cmd's C runtime takes double quotes,
# and "=" signs at its start, by its rules for arguments.
expected_name() { # name glue
  if [ "$2" = cmd ]; then printf '%s' "$1" | tr -d '"'; else printf '%s' "$1"; fi
}
no_file_made() { # case
  for made in "$board"/pwned*; do
    [ ! -e "$made" ] || fail "$1: a command in the name was run: it made $made"
  done
}

case $kind in
door-wrapper)
  door=$board/tx_door.sh errors=$logs/tx_view.err
  configured tx_door.sh "$door" "$to_bin" "s|^LOGS=.*|LOGS=$logs|" \
    "s|^TXT=.*|TXT=$board/txt|" "s|^ERRORS=.*|ERRORS=$errors|"
  want_page al "Al Vorquist"
  # node, line ends, graphics, how the drop file is named, -s or not, page
  # shown (none without -s).
  while read -r node eol gfx named show page; do
    case=$node-$eol-$gfx-$named-$show
    drop=$board/drop-$case
    mkdir -p "$drop"
    door_sys "$drop/DOOR.SYS" "$node" "Al Vorquist" "$gfx" "$eol"
    [ "$named" = file ] && arg=$drop/DOOR.SYS || arg=$drop
    flag=""
    [ "$show" = shown ] && flag=-s
    printf 'old page\r\n' | tee "$board/txt/node$node/TX_VIEW.ANS" >"$board/txt/node$node/TX_VIEW.ASC"
    : >"$errors"
    # shellcheck disable=SC2086 # no flag is no word
    sh "$door" $flag "$arg" >"$board/out" 2>"$board/err" || fail "$case: exit code $?"
    [ ! -s "$board/err" ] || fail "$case: the wrapper wrote to standard error: $(cat "$board/err")"
    if [ "$page" = none ]; then
      [ ! -s "$board/out" ] || fail "$case: a page on standard output without -s"
    else
      cmp -s "$board/out" "$board/want/al/TX_VIEW.$page" || fail "$case: standard output is not the $page page"
    fi
    same_pages al "$board/txt/node$node"
    [ "$(wc -l <"$errors")" -eq 1 ] || fail "$case: not one line in the error file: $(cat "$errors")"
    grep -Eqx "$stamp node $node user Al Vorquist exit 0" "$errors" ||
      fail "$case: the error file's line is: $(cat "$errors")"
  done <<CASES
1 crlf GR file shown ANS
2 lf NG dir shown ASC
2 crlf NG file quiet none
1 lf GR dir quiet none
CASES
  # A directory whose drop file is named in lower case (door.sys), as
  # boards on Linux write it; and ones with both, where the newer is read
  # (the other a caller's of long ago, Zed Nobody's).
  while read -r named node page; do
    drop=$board/drop-$named
    mkdir -p "$drop"
    case $named in
    lower) door_sys "$drop/door.sys" "$node" "Al Vorquist" NG lf ;;
    both-upper-newer)
      door_sys "$drop/DOOR.SYS" "$node" "Al Vorquist" GR crlf
      door_sys "$drop/door.sys" 1 "Zed Nobody" NG lf
      touch -d '1 hour ago' "$drop/door.sys"
      ;;
    both-lower-newer)
      door_sys "$drop/door.sys" "$node" "Al Vorquist" GR lf
      door_sys "$drop/DOOR.SYS" 1 "Zed Nobody" NG crlf
      touch -d '1 hour ago' "$drop/DOOR.SYS"
      ;;
    esac
    : >"$errors"
    sh "$door" -s "$drop" >"$board/out" 2>"$board/err" || fail "$named: exit code $?: $(cat "$errors")"
    [ ! -s "$board/err" ] || fail "$named: the wrapper wrote to standard error: $(cat "$board/err")"
    cmp -s "$board/out" "$board/want/al/TX_VIEW.$page" || fail "$named: standard output is not the $page page"
    same_pages al "$board/txt/node$node"
    grep -Eqx "$stamp node $node user Al Vorquist exit 0" "$errors" ||
      fail "$named: the error file's line is: $(cat "$errors")"
  done <<CASES
lower 2 ASC
both-upper-newer 1 ANS
both-lower-newer 2 ANS
CASES
  # -p: the page a part at a time, each part up to a Ctrl-A (which is not
  # sent), the next only after a line of input (the caller's Return); the end of
  # input ends the page. With the wrapper's output a file and its input
  # a fifo, what it wrote before each line is read at each point. The
  # parts are cut from the page TX_VIEW wrote, apart from the wrapper.
  prompts=$(LC_ALL=C tr -cd '\001' <"$board/want/al/TX_VIEW.ANS" | wc -c)
  [ "$prompts" -ge 2 ] || fail "the page has $prompts Ctrl-A prompts, not 2 or more"
  # The bytes up to and with the Nth Ctrl-A (N 0: the whole page), and
  # what of them a caller is sent: all but the Ctrl-As.
  upto() { # file n
    if [ "$2" -eq 0 ]; then cat "$1"; else
      at=$(LC_ALL=C od -An -v -tx1 "$1" | tr -s ' ' '\n' | grep -v '^$' | grep -n '^01$' | sed -n "$2{s/:.*//;p;}")
      head -c "$at" "$1"
    fi
  }
  sent_upto() { upto "$@" | LC_ALL=C tr -d '\001'; }
  # Whether all that follows the last Ctrl-A is line ends: then it comes
  # with the last prompt.
  tail_after=$(($(wc -c <"$board/want/al/TX_VIEW.ANS") - $(upto "$board/want/al/TX_VIEW.ANS" "$prompts" | wc -c)))
  upto "$board/want/al/TX_VIEW.ANS" "$prompts" | cmp -s - "$board/want/al/TX_VIEW.ANS" && tail_after=0
  [ -z "$(tail -c "$tail_after" "$board/want/al/TX_VIEW.ANS" | tr -d '\r\n')" ] ||
    fail "the page has more than line ends after its last prompt"
  drop=$board/drop-pause
  mkdir -p "$drop"
  door_sys "$drop/DOOR.SYS" 1 "Al Vorquist" GR crlf
  # Options (_ for a blank), lines given. The end of input after them ends
  # the page where the wrapper waits for the next.
  while read -r opts given; do
    case=$opts-$given
    opts=$(echo "$opts" | tr _ ' ')
    rm -f "$board/fifo"
    mkfifo "$board/fifo"
    : >"$errors"
    # shellcheck disable=SC2086 # the options are words
    sh "$door" $opts "$drop" <"$board/fifo" >"$board/out" 2>"$board/err" &
    pid=$!
    exec 3>"$board/fifo"
    k=1
    while [ $k -le "$given" ]; do
      # Before the kth line the wrapper has written exactly up to its kth
      # Ctrl-A (or, at the last, the whole page) and waits.
      if [ $k -lt "$prompts" ]; then n=$k; else n=0; fi
      sent_upto "$board/want/al/TX_VIEW.ANS" $n >"$board/part"
      w=0
      until cmp -s "$board/out" "$board/part"; do
        w=$((w + 1))
        [ $w -le 600 ] || fail "$case: before line $k the wrapper wrote $(wc -c <"$board/out") bytes, not $(wc -c <"$board/part")"
        kill -0 $pid 2>/dev/null || [ $w -le 1 ] || fail "$case: the wrapper ended before line $k"
        sleep 0.1
      done
      kill -0 $pid 2>/dev/null || fail "$case: the wrapper ended before line $k, not waiting for it"
      echo >&3
      k=$((k + 1))
    done
    exec 3>&-
    code=0
    wait $pid || code=$?
    [ "$code" -eq 0 ] || fail "$case: exit code $code"
    [ ! -s "$board/err" ] || fail "$case: the wrapper wrote to standard error: $(cat "$board/err")"
    if [ $((given + 1)) -lt "$prompts" ]; then n=$((given + 1)); else n=0; fi
    sent_upto "$board/want/al/TX_VIEW.ANS" $n | cmp -s - "$board/out" ||
      fail "$case: standard output is not the page up to Ctrl-A $n (0: all of it)"
    same_pages al "$board/txt/node1"
    grep -Eqx "$stamp node 1 user Al Vorquist exit 0" "$errors" ||
      fail "$case: the error file's line is: $(cat "$errors")"
  done <<CASES
-p 0
-p 1
-p $prompts
-p_-r $prompts
CASES
  # A signal while -p -r waits at a prompt on a terminal: the terminal's
  # settings are put back, and the exit code is 128 and the signal's number.
  # The wrapper runs in a pseudo-terminal (script); it is signalled once it
  # has switched echo off, that is, once it waits.
  if command -v script >/dev/null; then
    # The terminal's input: a FIFO held open and never written, so that the
    # wrapper waits at its prompt and never reads an end of input.
    rm -f "$board/keys"
    mkfifo "$board/keys"
    exec 4<>"$board/keys"
    # In the terminal: the settings before, the wrapper in the foreground
    # (so that it has the signals a door has) and beside it what signals it
    # once it waits, then its exit code and the settings after.
    cat >"$board/signal.sh" <<'SIGNAL'
stty -g >"$1/before"
sh -c '
  (
    n=0
    while [ "$(stty -g </dev/tty)" = "$(cat "$1/before")" ] && [ $n -lt 600 ]; do
      n=$((n + 1))
      sleep 0.1
    done
    kill -"$4" $$
  ) &
  exec sh "$2" -p -r "$3"' sh "$1" "$2" "$3" "$4" 2>/dev/null
echo $? >"$1/code"
stty -g >"$1/after"
SIGNAL
    for sig in HUP:129 INT:130 TERM:143; do
      rm -f "$board/before" "$board/after" "$board/code"
      script -qec "sh '$board/signal.sh' '$board' '$door' '$drop' ${sig%:*}" /dev/null >/dev/null 2>&1 <&4 ||
        fail "SIG${sig%:*}: the run in a pseudo-terminal failed"
      [ "$(cat "$board/code")" = "${sig#*:}" ] || fail "SIG${sig%:*} at a prompt: exit code $(cat "$board/code"), not ${sig#*:}"
      cmp -s "$board/before" "$board/after" ||
        fail "SIG${sig%:*} at a prompt: the terminal's settings were not put back: $(cat "$board/before") / $(cat "$board/after")"
    done
    exec 4>&-
  fi
  # -p shows one page whole: another run for the node writes Zed Nobody's
  # page while this one waits at its first prompt.
  want_page zed "Zed Nobody"
  door_sys "$board/ZED.SYS" 1 "Zed Nobody" GR crlf
  rm -f "$board/fifo"
  mkfifo "$board/fifo"
  sh "$door" -p "$drop" <"$board/fifo" >"$board/out" 2>"$board/err" &
  pid=$!
  exec 3>"$board/fifo"
  sent_upto "$board/want/al/TX_VIEW.ANS" 1 >"$board/part"
  w=0
  until cmp -s "$board/out" "$board/part"; do
    w=$((w + 1))
    [ $w -le 600 ] || fail "-p beside another run: the first part never came"
    sleep 0.1
  done
  sh "$door" -s "$board/ZED.SYS" >/dev/null 2>&1 || fail "-p beside another run: the other run failed"
  same_pages zed "$board/txt/node1"
  k=1
  while [ $k -le "$prompts" ]; do
    echo >&3
    k=$((k + 1))
  done
  exec 3>&-
  wait $pid || fail "-p beside another run: exit code $?"
  sent_upto "$board/want/al/TX_VIEW.ANS" 0 | cmp -s - "$board/out" ||
    fail "-p beside another run: the caller was not shown Al Vorquist's page whole"
  # -r alone: the page as -s writes it (its terminal settings only where
  # standard output is a terminal).
  door_sys "$drop/DOOR.SYS" 2 "Al Vorquist" NG lf
  sh "$door" -r "$drop" </dev/null >"$board/out" 2>"$board/err" || fail "-r: exit code $?"
  [ ! -s "$board/err" ] || fail "-r: the wrapper wrote to standard error: $(cat "$board/err")"
  cmp -s "$board/out" "$board/want/al/TX_VIEW.ASC" || fail "-r: standard output is not the ASC page"
  # A failed run: nothing reaches the caller, the error file keeps the
  # line, the banner and TX_VIEW's report; the old pages are gone.
  drop=$board/drop-fail
  mkdir -p "$drop"
  door_sys "$drop/DOOR.SYS" 1 "Al Vorquist" GR crlf
  # shellcheck disable=SC2034 # read by each case's check
  while read -r why; do
    printf 'old page\r\n' | tee "$board/txt/node1/TX_VIEW.ANS" >"$board/txt/node1/TX_VIEW.ASC"
    : >"$errors"
    fresh_logs
    code=0
    case $why in
    file-size)
      # 512 bytes: less than a page, more than the error file gets.
      sh -c 'ulimit -f 1 && exec sh "$@"' sh "$door" -s "$drop" >"$board/out" 2>"$board/err" || code=$?
      expect_code=27 expect_text="Runtime error 027 at 0002:0001."
      ;;
    missing-log)
      rm "$logs/DOWNLOAD.LOG"
      sh "$door" -s "$drop" >"$board/out" 2>"$board/err" || code=$?
      expect_code=1 expect_text="Could not open $logs/DOWNLOAD.LOG"
      ;;
    no-name)
      door_sys "$board/NONAME.SYS" 1 "" GR crlf
      sh "$door" -s "$board/NONAME.SYS" >"$board/out" 2>"$board/err" || code=$?
      expect_code=1 expect_text="no name or no node in the drop file $board/NONAME.SYS"
      ;;
    digits-name | blank-digits-name | dash-name)
      # A drop file read at the wrong line gives a number for the name, or
      # a dash: TX_VIEW would find it in nearly every line.
      case $why in digits-name) n=1 ;; blank-digits-name) n=" 94" ;; dash-name) n="- ." ;; esac
      door_sys "$board/DIGITS.SYS" 1 "$n" GR crlf
      sh "$door" -s "$board/DIGITS.SYS" >"$board/out" 2>"$board/err" || code=$?
      expect_code=1 expect_text="the name in the drop file $board/DIGITS.SYS has no letter in it (NAMELINE=10)"
      ;;
    blank-name)
      door_sys "$board/BLANK.SYS" 1 "   " GR crlf
      sh "$door" -s "$board/BLANK.SYS" >"$board/out" 2>"$board/err" || code=$?
      expect_code=1 expect_text="no name or no node in the drop file $board/BLANK.SYS"
      ;;
    fifo-drop)
      # A drop file that is no file is not read: it would hold the door up.
      rm -f "$board/FIFO.SYS"
      mkfifo "$board/FIFO.SYS"
      sh "$door" -s "$board/FIFO.SYS" 1 >"$board/out" 2>"$board/err" || code=$?
      expect_code=1 expect_text="no name or no node in the drop file $board/FIFO.SYS"
      ;;
    esac
    [ "$code" -eq "$expect_code" ] || fail "$why: exit code $code, not $expect_code"
    [ ! -s "$board/out" ] && [ ! -s "$board/err" ] ||
      fail "$why: the caller was shown: $(cat "$board/out" "$board/err")"
    head -n 1 "$errors" | grep -Eq "^$stamp node 1 user .* exit $expect_code\$" ||
      fail "$why: the error file's first line is: $(head -n 1 "$errors")"
    # TX_VIEW's text as lines: no CR, no blank line, the message alone on its line.
    grep -qxF "$expect_text" "$errors" || fail "$why: the error file lacks the line \"$expect_text\": $(cat "$errors")"
    ! grep -q "$(printf '\r')" "$errors" || fail "$why: the error file holds CR bytes"
    ! grep -qx '' "$errors" || fail "$why: the error file holds blank lines"
    ! grep -q 'old page' "$board/txt/node1/TX_VIEW.ANS" "$board/txt/node1/TX_VIEW.ASC" 2>/dev/null ||
      fail "$why: the last caller's page is still there"
  done <<CASES
file-size
missing-log
no-name
digits-name
blank-digits-name
dash-name
blank-name
fifo-drop
CASES
  # A node that is no number names no directory: nothing outside the nodes'
  # own is removed or written.
  mkdir -p "$board/outside"
  printf 'keep\r\n' >"$board/outside/TX_VIEW.ANS"
  : >"$errors"
  code=0
  sh "$door" "$drop" "1/../../outside" >"$board/out" 2>"$board/err" || code=$?
  [ "$code" -eq 1 ] || fail "a node that is no number: exit code $code, not 1"
  [ "$(cat "$board/outside/TX_VIEW.ANS")" = "$(printf 'keep\r')" ] ||
    fail "a node that is no number: a file outside the nodes' directories was changed"
  grep -qF "node 1/../../outside is no number" "$errors" ||
    fail "a node that is no number: the error file says: $(cat "$errors")"
  # Hostile names: nothing runs, TX_VIEW gets the name as it stands.
  k=0
  hostile_names | while IFS= read -r name; do
    k=$((k + 1))
    want_page "name$k" "$name"
    door_sys "$drop/DOOR.SYS" 1 "$name" GR crlf
    : >"$errors"
    code=0
    (cd "$board" && sh "$door" "$drop") >"$board/out" 2>"$board/err" || code=$?
    [ "$code" -eq 0 ] || fail "name $k ($name): exit code $code: $(cat "$errors")"
    [ ! -s "$board/out" ] && [ ! -s "$board/err" ] || fail "name $k: the caller was shown: $(cat "$board/out" "$board/err")"
    no_file_made "name $k ($name)"
    same_pages "name$k" "$board/txt/node1"
    sed -E "s/^$stamp //" "$errors" | grep -qxF "node 1 user $name exit 0" ||
      fail "name $k: the error file's line is: $(cat "$errors")"
  done
  ;;
cron-line)
  want_clean
  # The line of /etc/cron.d: five time fields, the user, the command.
  # cron runs only files in /etc/cron.d whose names are all letters,
  # digits, "_" and "-"; the example is named as it is to be copied.
  cron=$examples/tx-clean
  [ -f "$cron" ] || fail "no example for /etc/cron.d named as cron runs it"
  configured tx-clean "$board/tx-clean" "$to_bin" "s|cd /bbs/logs |cd $logs |"
  # The guide shows the file's lines as they stand.
  shown=$(sed -n 's/^    \(PATH=.*\|[0-9*][0-9*,/-]* .*tx_clean.*\)$/\1/p' "$src/docs/boards.md")
  [ -n "$shown" ] || fail "docs/boards.md shows no cron line"
  printf '%s\n' "$shown" | while IFS= read -r l; do
    grep -qxF "$l" "$examples/tx-clean" || fail "docs/boards.md shows a cron line that tx-clean does not hold: $l"
  done
  cron=$board/tx-clean
  entry=$(grep -Ev '^(#|$|[A-Z]+=)' "$cron")
  [ "$(echo "$entry" | wc -l)" -eq 1 ] || fail "not one cron line: $entry"
  set -f
  set -- $entry
  set +f
  [ "$6" = bbs ] || fail "the cron line runs as $6, not as the logs' owner bbs"
  for field in "$1" "$2" "$3" "$4" "$5"; do
    echo "$field" | grep -Eqx '[0-9*/,-]+' || fail "not a cron time field: $field"
  done
  command=$(echo "$entry" | sed -E 's/^([^ ]+ +){6}//')
  # cron runs the command with sh in its own few settings, those of the
  # file after them, and mails what it says.
  as_cron() {
    grep -E '^[A-Z]+=' "$cron" | tr '\n' '\0' |
      xargs -0 sh -c 'exec env -i SHELL=/bin/sh HOME=/ LOGNAME=bbs PATH=/usr/bin:/bin "$@" /bin/sh -c "$0"' "$command"
  }
  said=$(as_cron 2>&1) || fail "the cron command ended with exit code $?"
  [ -z "$said" ] || fail "the cron command said, with nothing wrong: $said"
  cleaned "$logs"
  # A log the door has not written yet (a new board) is nothing to clean:
  # the other is cleaned, and cron says nothing.
  fresh_logs
  rm "$logs/DOWNLOAD.LOG"
  said=$(as_cron 2>&1) || fail "the cron command ended with exit code $? with one log missing"
  [ -z "$said" ] || fail "the cron command said, with one log not there yet: $said"
  cmp -s "$board/want/clean/UPLOADS.LOG" "$logs/UPLOADS.LOG" || fail "with one log missing the other was not cleaned"
  # A log TX_CLEAN cannot clean (a directory in its place): cron says which,
  # with the exit code and what TX_CLEAN said, and the other is cleaned.
  fresh_logs
  rm "$logs/UPLOADS.LOG"
  mkdir "$logs/UPLOADS.LOG"
  said=$(as_cron 2>&1)
  echo "$said" | grep -qx 'TX_CLEAN UPLOADS.LOG exit 1' || fail "the cron command did not say the log and exit code: $said"
  echo "$said" | tr -d '\r' | grep -qF 'Could not open UPLOADS.LOG' || fail "the cron command did not say why: $said"
  cmp -s "$board/want/clean/DOWNLOAD.LOG" "$logs/DOWNLOAD.LOG" || fail "with one log failing the other was not cleaned"
  rmdir "$logs/UPLOADS.LOG"
  fresh_logs
  ;;
systemd-units)
  command -v systemd-analyze >/dev/null || skip "systemd-analyze is not installed (package systemd)"
  want_clean
  units=$board/units
  mkdir "$units"
  to_clean=""
  [ -n "$installed" ] || to_clean="s|^ExecStart=tx_clean |ExecStart=$clean |"
  configured tx-clean.service "$units/tx-clean.service" "s|^WorkingDirectory=.*|WorkingDirectory=$logs|" \
    "$to_clean"
  cp "$examples/tx-clean.timer" "$units/"
  systemd-analyze verify --man=no "$units/tx-clean.service" "$units/tx-clean.timer" >"$board/verify" 2>&1 ||
    fail "systemd-analyze verify: $(cat "$board/verify")"
  [ ! -s "$board/verify" ] || fail "systemd-analyze verify said: $(cat "$board/verify")"
  # verify does find a fault here: a unit whose program is missing.
  mkdir "$board/broken"
  sed "s|^ExecStart=[^ ]* |ExecStart=$board/missing |" "$units/tx-clean.service" >"$board/broken/tx-clean.service"
  cp "$examples/tx-clean.timer" "$board/broken/"
  ! systemd-analyze verify --man=no "$board/broken/tx-clean.service" "$board/broken/tx-clean.timer" \
    >/dev/null 2>&1 || fail "systemd-analyze verify passed a service whose program is missing"
  grep -qx 'Type=oneshot' "$units/tx-clean.service" || fail "the service is not a oneshot"
  grep -qx 'User=bbs' "$units/tx-clean.service" || fail "the service does not run as the logs' owner bbs"
  calendar=$(sed -n 's/^OnCalendar=//p' "$units/tx-clean.timer")
  systemd-analyze calendar "$calendar" >/dev/null || fail "the timer's OnCalendar=$calendar is not a time"
  # What the service runs, where it runs it.
  workdir=$(sed -n 's/^WorkingDirectory=//p' "$units/tx-clean.service")
  exec_start=$(sed -n 's/^ExecStart=//p' "$units/tx-clean.service")
  # shellcheck disable=SC2086 # systemd splits ExecStart= at blanks
  (cd "$workdir" && PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin && $exec_start >/dev/null 2>&1) ||
    fail "the service's command ended with exit code $?"
  cleaned "$logs"
  ;;
logrotate)
  command -v logrotate >/dev/null || skip "logrotate is not installed (package logrotate)"
  want_clean
  me="$(id -un) $(id -gn)"
  configured tx-logs.logrotate "$board/logrotate.conf" \
    "s|^/bbs/logs/UPLOADS.LOG /bbs/logs/DOWNLOAD.LOG {|$logs/UPLOADS.LOG $logs/DOWNLOAD.LOG {|" \
    "s|^    su bbs bbs|    su $me|" "s|^    create 0640 bbs bbs|    create 0640 $me|" \
    "$to_bin" "s|cd /bbs/logs |cd $logs |"
  count=$(sed -n 's/^ *rotate \([0-9]*\)$/\1/p' "$board/logrotate.conf")
  [ -n "$count" ] && [ "$count" -ge 2 ] || fail "the stanza keeps no count of rotated logs: ${count:-none}"
  grep -Eq '^ *(daily|weekly|monthly)$' "$board/logrotate.conf" || fail "the stanza sets no frequency"
  state=$board/state
  rotate() { # [-f]
    logrotate -s "$state" "$@" "$board/logrotate.conf" >"$board/said" 2>&1 ||
      fail "logrotate failed: $(cat "$board/said")"
  }
  # A state file whose last rotation was long ago: the stanza's own
  # frequency rotates now, and not again on the same day.
  printf 'logrotate state -- version 2\n"%s" 2000-1-1-0:0:0\n"%s" 2000-1-1-0:0:0\n' \
    "$logs/UPLOADS.LOG" "$logs/DOWNLOAD.LOG" >"$state"
  rotate
  cleaned "$logs" .1
  for f in UPLOADS.LOG DOWNLOAD.LOG; do
    [ -f "$logs/$f" ] && [ ! -s "$logs/$f" ] || fail "no new empty $f after the rotation"
    [ "$(stat -c %a "$logs/$f")" = 640 ] || fail "the new $f has mode $(stat -c %a "$logs/$f"), not 640"
  done
  fresh_logs
  rotate
  ls "$logs" | grep -q 'LOG\.2' && fail "rotated again on the same day: $(ls "$logs")"
  cmp -s "$src/examples/UPLOADS.LOG" "$logs/UPLOADS.LOG" || fail "the live log changed without a rotation"
  # Rotated by hand (-f) until one more than the count: each newest one is
  # cleaned, the older ones gzipped and cleaned, and only the count kept.
  n=1
  while [ $n -le "$count" ]; do
    fresh_logs
    rotate -f
    n=$((n + 1))
  done
  cleaned "$logs" .1
  for f in UPLOADS.LOG DOWNLOAD.LOG; do
    i=2
    while [ $i -le "$count" ]; do
      gzip -dc "$logs/$f.$i.gz" | cmp -s - "$board/want/clean/$f" || fail "$f.$i.gz is not the cleaned log"
      i=$((i + 1))
    done
    [ ! -e "$logs/$f.$i.gz" ] || fail "$f.$i.gz kept: more than $count rotated logs"
  done
  # A board where the door has not yet written one of the logs: the other
  # is rotated and cleaned, and logrotate reports no error.
  rm -f "$logs"/*
  cp "$src/examples/UPLOADS.LOG" "$logs/"
  rotate -f
  cmp -s "$board/want/clean/UPLOADS.LOG" "$logs/UPLOADS.LOG.1" || fail "with no DOWNLOAD.LOG, UPLOADS.LOG.1 is not the cleaned log"
  [ ! -e "$logs/DOWNLOAD.LOG" ] && [ ! -e "$logs/DOWNLOAD.LOG.1" ] || fail "a missing DOWNLOAD.LOG was made: $(ls "$logs")"
  # A cleaning that fails is logrotate's error, with what TX_CLEAN said,
  # and the other log is cleaned all the same (a stand-in that fails on
  # UPLOADS.LOG.1 and runs TX_CLEAN on the others).
  if [ -z "$installed" ]; then
    fresh_logs
    rm "$bin/tx_clean"
    printf '#!/bin/sh
[ "$1" != UPLOADS.LOG.1 ] || { echo "Could not open $1"; exit 1; }
exec "%s" "$@"
' \
      "$clean" >"$bin/tx_clean"
    chmod +x "$bin/tx_clean"
    code=0
    logrotate -s "$state" -f "$board/logrotate.conf" >"$board/said" 2>&1 || code=$?
    [ "$code" -ne 0 ] || fail "logrotate reported no error when TX_CLEAN failed"
    grep -qF "Could not open UPLOADS.LOG.1" "$board/said" ||
      fail "logrotate's error does not say what TX_CLEAN said: $(cat "$board/said")"
    cmp -s "$board/want/clean/DOWNLOAD.LOG" "$logs/DOWNLOAD.LOG.1" ||
      fail "DOWNLOAD.LOG.1 was not cleaned when the cleaning of UPLOADS.LOG.1 failed"
  fi
  ;;
synchronet)
  command -v node >/dev/null || skip "node is not installed (package nodejs): the module is run under it"
  errors=$logs/tx_view.err
  to_bin_js=""
  [ -n "$installed" ] || to_bin_js="s|^var PATH = .*|var PATH = \"$bin:/usr/bin:/bin\";|"
  configured tx_view.js "$board/tx_view.js" "$to_bin_js" \
    "s|^var LOGS = .*|var LOGS = \"$logs\";|" "s|^var TXT = .*|var TXT = \"$board/txt\";|" \
    "s|^var ERRORS = .*|var ERRORS = \"$errors\";|"
  hostile="Al O'Vor \$(touch $board/ran) \`touch $board/ran\` \"x\""
  want_page al "Al Vorquist"
  want_page hostile "$hostile"
  for p in ANS ASC; do
    [ "$(LC_ALL=C tr -cd '\001' <"$board/want/al/TX_VIEW.$p" | wc -c)" -ge 2 ] ||
      fail "the $p page has no two Ctrl-A to stop at"
  done
  # node, the caller's terminal, the user's name, the page shown.
  while IFS='|' read -r node terminal key name page; do
    : >"$errors"
    rm -f "$board/screen"
    node "$src/tests/synchronet_stand_in.cjs" "$board/tx_view.js" "$node" "$terminal" "$name" "$board/screen" \
      >"$board/shown" 2>"$board/err" || fail "$key: the module failed: $(cat "$board/err")"
    [ ! -s "$board/err" ] || fail "$key: $(cat "$board/err")"
    printf 'exec stdout: \nexec stderr: \nerrorlevel: 0\n' >"$board/want/shown"
    cmp -s "$board/want/shown" "$board/shown" || fail "$key: the module did: $(cat "$board/shown")"
    same_pages "$key" "$board/txt/node$node"
    # The caller is sent the page TX_VIEW wrote, byte for byte, asked for a
    # key (the stand-in's NUL) where each Ctrl-A is, and sent no Ctrl-A.
    LC_ALL=C tr '\001' '\000' <"$board/want/$key/TX_VIEW.$page" >"$board/want/screen"
    cmp -s "$board/want/screen" "$board/screen" ||
      fail "$key: the caller is not sent the $page page with a wait for a key at each Ctrl-A"
    [ ! -e "$board/ran" ] || fail "$key: a command in the user's name was run"
    [ "$(wc -l <"$errors")" -eq 1 ] || fail "$key: not one line in the error file: $(cat "$errors")"
    sed -E "s/^$stamp //" "$errors" | grep -qxF "node $node user $name exit 0" ||
      fail "$key: the error file's line is: $(cat "$errors")"
  done <<CASES
1|ansi|al|Al Vorquist|ANS
2|plain|al|Al Vorquist|ASC
1|ansi|hostile|$hostile|ANS
CASES
  # A real name with no letter in it (one a user chose, say) gets no page:
  # it would be found in nearly every line of the logs.
  for name in "94" " 94" "-" "   "; do
    : >"$errors"
    node "$src/tests/synchronet_stand_in.cjs" "$board/tx_view.js" 1 ansi "$name" "$board/screen" \
      >"$board/shown" 2>"$board/err" || fail "name '$name': the module failed: $(cat "$board/err")"
    grep -qx 'errorlevel: 1' "$board/shown" || fail "name '$name': the module did: $(cat "$board/shown")"
    [ ! -e "$board/txt/node1/TX_VIEW.ANS" ] || fail "name '$name': a page was written"
    grep -qx 'the name has no letter in it' "$errors" || fail "name '$name': the error file says: $(cat "$errors")"
  done
  # A failed run shows nothing and keeps TX_VIEW's report, a line of it a
  # line: no CR, no blank line, "Could not ..." on a line of its own (TX_VIEW
  # writes it right after "Scanning FILE"); the last caller's page is gone.
  : >"$errors"
  printf 'old page\r\n' >"$board/txt/node1/TX_VIEW.ANS"
  rm "$logs/UPLOADS.LOG"
  rm -f "$board/screen"
  node "$src/tests/synchronet_stand_in.cjs" "$board/tx_view.js" 1 ansi "Al Vorquist" "$board/screen" \
    >"$board/shown" 2>&1 || fail "the module failed: $(cat "$board/shown")"
  printf 'exec stdout: \nexec stderr: \nerrorlevel: 1\n' >"$board/want/shown"
  cmp -s "$board/want/shown" "$board/shown" || fail "a failed run: the module did: $(cat "$board/shown")"
  [ ! -s "$board/screen" ] || fail "a failed run showed the caller: $(cat -v "$board/screen")"
  head -n 1 "$errors" | grep -Eqx "$stamp node 1 user Al Vorquist exit 1" ||
    fail "a failed run: the error file's line is: $(head -n 1 "$errors")"
  ! grep -q "$(printf '\r')" "$errors" || fail "a failed run: CR in the error file: $(cat -v "$errors")"
  ! grep -qx '' "$errors" || fail "a failed run: a blank line in the error file: $(cat -v "$errors")"
  grep -qxF "Scanning $logs/UPLOADS.LOG" "$errors" ||
    fail "a failed run: no line \"Scanning $logs/UPLOADS.LOG\" in the error file: $(cat "$errors")"
  grep -qxF "Could not open $logs/UPLOADS.LOG" "$errors" ||
    fail "a failed run: the report is not a line of its own: $(cat "$errors")"
  ! grep -q 'old page' "$board/txt/node1/TX_VIEW.ANS" 2>/dev/null || fail "a failed run left the last page"
  # A run-time error report, which TX_VIEW also writes right after
  # "Scanning FILE" (from a stand-in for TX_VIEW that writes just that),
  # goes on a line of its own too. Installed glue finds the installed
  # program, so only for the programs given.
  if [ -z "$installed" ]; then
    : >"$errors"
    mv "$bin/tx_view" "$bin/tx_view.given"
    printf '#!/bin/sh\nprintf '"'"'\\r\\nScanning %%s'"'"' "$2"\nprintf '"'"'Runtime error 027 at 0002:0001.\\r\\n'"'"'\nexit 27\n' >"$bin/tx_view"
    chmod +x "$bin/tx_view"
    node "$src/tests/synchronet_stand_in.cjs" "$board/tx_view.js" 1 ansi "Al Vorquist" "$board/screen" \
      >"$board/shown" 2>&1 || fail "the module failed: $(cat "$board/shown")"
    rm "$bin/tx_view"
    mv "$bin/tx_view.given" "$bin/tx_view"
    printf '%s\n' "node 1 user Al Vorquist exit 27" "Scanning $logs/UPLOADS.LOG" "Runtime error 027 at 0002:0001." \
      >"$board/want/report"
    sed -E "1s/^$stamp //" "$errors" | cmp -s "$board/want/report" - ||
      fail "a run-time error: the error file is: $(cat -v "$errors")"
  fi
  ;;
windows-cmd)
  # Windows paths of the scratch board, through Wine's drive Z:.
  winpath() { printf 'Z:%s' "$1" | tr / '\\'; }
  # The same, for the right side of a sed s command.
  sedpath() { winpath "$1" | sed 's/\\/\\\\/g'; }
  mkdir "$board/bin"
  cp "$view" "$clean" "$board/bin/"
  view=$board/bin/${view##*/} clean=$board/bin/${clean##*/}
  errors=$logs/TX_VIEW.ERR
  configured TX_DOOR.CMD "$board/TX_DOOR.CMD" "s|^set \"BIN=.*|set \"BIN=$(sedpath "$board/bin")\"\r|" \
    "s|^set \"LOGS=.*|set \"LOGS=$(sedpath "$logs")\"\r|" "s|^set \"TXT=.*|set \"TXT=$(sedpath "$board/txt")\"\r|" \
    "s|^set \"ERRORS=.*|set \"ERRORS=$(sedpath "$errors")\"\r|"
  for d in node1 node2; do mv "$board/txt/$d" "$board/txt/$(echo $d | tr a-z A-Z)"; done
  # The guide's line that makes the nodes' text directories, typed at the
  # command prompt.
  line=$(sed -n '/^### One text directory per node$/,/^### /s/^On Windows: `\(for \/L .*\)`\.$/\1/p' "$src/docs/boards.md")
  [ -n "$line" ] || fail "docs/boards.md gives no Windows line for the nodes' text directories"
  mkdir "$board/guide-txt"
  line=$(printf '%s' "$line" | sed "s|C:\\\\BBS\\\\TXT|$(sedpath "$board/guide-txt")|")
  "$wine" cmd /c "$line" >"$board/out" 2>&1 || fail "the guide's line failed: $line: $(cat "$board/out")"
  for n in 1 2 3 4; do
    [ -d "$board/guide-txt/NODE$n" ] || fail "the guide's line did not make NODE$n: $line"
  done
  want_page al "Al Vorquist"
  want_page al1 "Al"
  cr=$(printf '\r')
  # node, drop file, its line ends, the user's name on its lines, the page's
  # key (or the exit code wanted).
  while IFS='|' read -r node drop eol name key; do
    case=$node-$drop-$eol-$key
    if [ "$drop" = DOOR.SYS ]; then
      door_sys "$board/$drop" "$node" "$name" GR "$eol"
    else
      first=${name%%/*} last=${name#*/}
      printf 'BOARD\r\nSYSOP\r\nSYS\r\nOP\r\nCOM0\r\n0\r\n%s\r\n%s\r\nSpringfield\r\n1\r\n30\r\n60\r\n' \
        "$first" "$last" >"$board/$drop"
      name="$first${last:+ $last}"
    fi
    printf 'old page\r\n' >"$board/txt/NODE$node/TX_VIEW.ANS"
    : >"$errors"
    code=0
    (cd "$board" && "$wine" cmd /c TX_DOOR.CMD "$node" "$(winpath "$board/$drop")") >"$board/out" 2>&1 || code=$?
    [ ! -s "$board/out" ] || fail "$case: the caller was shown: $(cat "$board/out")"
    ! grep -q 'old page' "$board/txt/NODE$node/TX_VIEW.ANS" 2>/dev/null || fail "$case: the last page is still there"
    case $key in
    exit*)
      [ "$code" -eq "${key#exit}" ] || fail "$case: exit code $code, not ${key#exit}"
      grep -Eq " node $node user .*exit ${key#exit}$cr\$" "$errors" || fail "$case: the error file: $(cat "$errors")"
      ;;
    *)
      [ "$code" -eq 0 ] || fail "$case: exit code $code: $(cat "$errors")"
      same_pages "$key" "$board/txt/NODE$node"
      [ "$(wc -l <"$errors")" -eq 1 ] || fail "$case: not one line in the error file: $(cat "$errors")"
      grep -q " node $node user $name exit 0$cr\$" "$errors" || fail "$case: the error file's line: $(cat "$errors")"
      ;;
    esac
  done <<CASES
1|DOOR.SYS|crlf|Al Vorquist|al
2|DOOR.SYS|lf|Al Vorquist|al
2|DORINFO1.DEF|crlf|Al/Vorquist|al
1|DORINFO1.DEF|crlf|Al/|al1
1|DOOR.SYS|crlf||exit1
CASES
  # A node that is no number names no directory: nothing outside the nodes'
  # own is removed or written.
  mkdir -p "$board/OUTSIDE"
  printf 'keep\r\n' >"$board/OUTSIDE/TX_VIEW.ANS"
  door_sys "$board/DOOR.SYS" 1 "Al Vorquist" GR crlf
  : >"$errors"
  code=0
  (cd "$board" && "$wine" cmd /c TX_DOOR.CMD '1\..\..\OUTSIDE' "$(winpath "$board/DOOR.SYS")") \
    >"$board/out" 2>&1 || code=$?
  [ "$code" -eq 1 ] || fail "a node that is no number: exit code $code, not 1"
  [ ! -s "$board/out" ] || fail "a node that is no number: the caller was shown: $(cat "$board/out")"
  [ "$(cat "$board/OUTSIDE/TX_VIEW.ANS")" = "$(printf 'keep\r')" ] ||
    fail "a node that is no number: a file outside the nodes' directories was changed"
  tr -d '\r' <"$errors" | grep -qF 'node 1\..\..\OUTSIDE is no number' ||
    fail "a node that is no number: the error file says: $(cat "$errors")"

  # A name with no letter in it (a line read from the wrong place), a drop
  # file that is not there or is a directory, and a node's text directory
  # that is missing: no page, exit code 1, the reason in the error file,
  # nothing shown to the caller, no file of the run's left beside the logs.
  mkdir -p "$board/DROPDIR"
  rm -rf "$board/txt/NODE3"
  while IFS='|' read -r node drop name reason; do
    case=$node-$drop-$name
    [ -z "$name" ] || door_sys "$board/$drop" "$node" "$name" GR crlf
    : >"$errors"
    code=0
    (cd "$board" && "$wine" cmd /c TX_DOOR.CMD "$node" "$(winpath "$board/$drop")") >"$board/out" 2>&1 || code=$?
    [ "$code" -eq 1 ] || fail "$case: exit code $code, not 1: $(cat "$errors")"
    [ ! -s "$board/out" ] || fail "$case: the caller was shown: $(cat "$board/out")"
    [ ! -e "$board/txt/NODE$node/TX_VIEW.ASC" ] || fail "$case: a page was written"
    head -n 1 "$errors" | tr -d '\r' | grep -q " node $node user .*exit 1\$" ||
      fail "$case: the error file's first line: $(cat "$errors")"
    tr -d '\r' <"$errors" | grep -qF "$reason" || fail "$case: the error file does not say \"$reason\": $(cat "$errors")"
    ls "$logs" | grep -q '^TX_VIEW[0-9]*\.\(OUT\|ENT\)$' && fail "$case: the run's own files are left: $(ls "$logs")"
    [ -d "$board/$drop" ] || rm -f "$board/$drop"
  done <<CASES
1|DOOR.SYS|94|has no letter in it
1|DOOR.SYS|-|has no letter in it
1|DOOR.SYS|1.5 / 2|has no letter in it
1|NONE.SYS||no name in the drop file
1|DROPDIR||no name in the drop file
3|DOOR.SYS|Al Vorquist|Could not write to $(winpath "$board/txt/NODE3")
CASES
  mkdir "$board/txt/NODE3"

  # Hostile names: nothing runs, TX_VIEW gets the name as the C runtime
  # reads it. (High bytes go through cmd's code page and the C runtime's:
  # TX_DOOR.CMD makes them one on Windows, but Wine's cmd reads a file's
  # bytes as Latin-1 whatever the code page: that name is left out here.)
  k=0
  hostile_names | while IFS= read -r name; do
    k=$((k + 1))
    printf '%s' "$name" | LC_ALL=C grep -q '[^ -~]' && continue
    want=$(expected_name "$name" cmd)
    want_page "cmd$k" "$want"
    door_sys "$board/DOOR.SYS" 1 "$name" GR crlf
    printf 'old page\r\n' >"$board/txt/NODE1/TX_VIEW.ANS"
    : >"$errors"
    code=0
    (cd "$board" && "$wine" cmd /c TX_DOOR.CMD 1 "$(winpath "$board/DOOR.SYS")") >"$board/out" 2>&1 || code=$?
    [ "$code" -eq 0 ] || fail "name $k ($name): exit code $code: $(cat "$errors")"
    [ ! -s "$board/out" ] || fail "name $k ($name): the caller was shown: $(cat "$board/out")"
    no_file_made "name $k ($name)"
    same_pages "cmd$k" "$board/txt/NODE1"
    tr -d '\r' <"$errors" | sed -E "s/^[^ ]+ [^ ]+ (AM |PM )?//" | grep -qxF "node 1 user $name exit 0" ||
      fail "name $k ($name): the error file's line is: $(cat "$errors")"
  done

  # The console's code page: the ANSI one while the drop file is read and
  # the name written, the console's own back at the end, on every way out
  # after the switch. Wine's cmd has no console code page (chcp says 0), so
  # a stand-in for chcp in the board's directory, which cmd looks in first,
  # says 437 and notes each change.
  printf '@echo off\r\nif "%%~1"=="" (echo Active code page: 437) else (echo chcp %%1>> "%s")\r\n' \
    "$(winpath "$board/chcp.log")" >"$board/CHCP.CMD"
  for drop in named nameless; do
    if [ $drop = named ]; then door_sys "$board/DOOR.SYS" 1 "Al Vorquist" GR crlf; else printf '\r\n' >"$board/DOOR.SYS"; fi
    rm -f "$board/chcp.log"
    code=0
    (cd "$board" && "$wine" cmd /c TX_DOOR.CMD 1 "$(winpath "$board/DOOR.SYS")") >"$board/out" 2>&1 || code=$?
    want_code=0
    [ $drop = named ] || want_code=1
    [ "$code" -eq $want_code ] || fail "code pages, $drop: exit code $code: $(cat "$board/out")"
    [ "$(tr -d '\r' <"$board/chcp.log" 2>/dev/null | tr '\n' ' ')" = "chcp 1252 chcp 437 " ] ||
      fail "code pages, $drop: the console's code page was changed so: $(cat "$board/chcp.log" 2>/dev/null)"
  done
  rm "$board/CHCP.CMD"

  # A log that cannot be opened: TX_VIEW's report in the error file.
  rm "$logs/UPLOADS.LOG"
  door_sys "$board/DOOR.SYS" 1 "Al Vorquist" GR crlf
  : >"$errors"
  code=0
  (cd "$board" && "$wine" cmd /c TX_DOOR.CMD 1 "$(winpath "$board/DOOR.SYS")") >"$board/out" 2>&1 || code=$?
  [ "$code" -eq 1 ] || fail "a missing log: exit code $code, not 1"
  [ ! -s "$board/out" ] || fail "a missing log: the caller was shown: $(cat "$board/out")"
  # TX_VIEW's text, a line of it a line: "Could not ..." follows "Scanning
  # FILE" on its line in what TX_VIEW writes.
  tr -d '\r' <"$errors" | grep -qxF "Could not open $(winpath "$logs")\\UPLOADS.LOG" ||
    fail "a missing log: the error file lacks TX_VIEW's report on a line of its own: $(cat "$errors")"
  tr -d '\r' <"$errors" | grep -qxF "Scanning $(winpath "$logs")\\UPLOADS.LOG" ||
    fail "a missing log: no line \"Scanning ...UPLOADS.LOG\" in the error file: $(cat "$errors")"
  ! tr -d '\r' <"$errors" | grep -qx '' || fail "a missing log: a blank line in the error file: $(cat -v "$errors")"
  [ "$(grep -c . "$errors")" -eq "$(grep -c "$(printf '\r')\$" "$errors")" ] ||
    fail "a missing log: a line of the error file does not end in CR LF: $(od -c "$errors")"

  # The command of TX_TASK.CMD's task, as Task Scheduler runs it.
  fresh_logs
  want_clean
  task=$(tr -d '\r' <"$examples/TX_TASK.CMD" | sed -n 's/^schtasks .* \/TR "\(.*\)"$/\1/p')
  [ -n "$task" ] || fail "TX_TASK.CMD makes no task with a command (/TR)"
  task=$(printf '%s\n' "$task" | sed -e "s|C:\\\\BBS\\\\LOGS|$(sedpath "$logs")|g" -e "s|C:\\\\BBS\\\\BIN|$(sedpath "$board/bin")|g")
  # Task Scheduler starts the program (cmd) with the rest as its arguments,
  # which that cmd parses whole: && and >> are its own.
  arguments=${task#cmd /c }
  [ "$arguments" != "$task" ] || fail "the task's command is not cmd /c ...: $task"
  printf '@echo off\r\ncmd /c "%s"\r\nexit /b %%ERRORLEVEL%%\r\n' "$arguments" >"$board/TASK.CMD"
  (cd "$board" && "$wine" cmd /c TASK.CMD) >"$board/out" 2>&1 ||
    fail "the task's command ended with exit code $?: $(cat "$board/TASK.CMD" "$board/out" "$logs/TX_CLEAN.OUT")"
  cleaned "$logs"
  tr -d '\r' <"$logs/TX_CLEAN.OUT" | grep -q 'DOWNLOAD.LOG' || fail "TX_CLEAN.OUT does not keep TX_CLEAN's text"
  ;;
*)
  fail "unknown kind $kind"
  ;;
esac
echo "$kind: the board's files work"

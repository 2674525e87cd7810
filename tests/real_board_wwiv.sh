#!/bin/sh
# The drop-file wrapper on a real WWIV 5.9 board, set up as docs/boards.md
# says: a STDIO chain runs examples/board/tx_door.sh, a menu item runs the
# chain. Three callers on three nodes at once (Al Vorquist, who has lines
# in the example logs, Zed Nobody, who has none, and a third whose name is
# commands to a shell) call it over telnet under tmux; each must see,
# screen by screen, the page TX_VIEW writes for them when called directly,
# and get back to the menu, and no command of the name may run.
#
#   real_board_wwiv.sh SOURCE-DIR TX_VIEW TX_CLEAN
#
# The board is the copy in ${TX_BOARDS_DIR:-SOURCE-DIR/../shared/boards}
# (wwiv-5.9-linux-x64.tar.xz); without it, or without a tool or library the
# board or the callers need, the test ends with exit code 77 and the reason.
# An unpacked copy is kept in /var/tmp/tx-real-boards/wwiv, under the
# tarball's checksum; each run works on a fresh copy of it.
#
# TX_WWIV_WAY=printfile sets the board up the way the guide gave before
# (the chain with -s, then PrintFile of node 1's page): the test fails
# there: the board's pager breaks the page where it will, and every node
# would be shown node 1's page.
set -eu
src=$1 view=$2 clean=$3
boards=${TX_BOARDS_DIR:-$src/../shared/boards}
way=${TX_WWIV_WAY:-door}
tarball=$boards/wwiv-5.9-linux-x64.tar.xz
# shellcheck source=checks.sh
. "$(dirname "$0")/checks.sh"
[ -f "$tarball" ] || skip "no WWIV board to test on: $tarball is not there"
for tool in tmux telnet perl setsid sha256sum xz; do
  command -v "$tool" >/dev/null || skip "$tool is not installed"
done
perl -MEncode -e 'decode("cp437", "")' 2>/dev/null || skip "perl has no Encode for code page 437 (package perl)"
case $view in /*) ;; *) view=$PWD/$view ;; esac
[ -x "$view" ] || fail "no TX_VIEW at $view"
[ -x "$clean" ] || fail "no TX_CLEAN at $clean"

sum=$(sha256sum "$tarball" | cut -c1-64)
cache=/var/tmp/tx-real-boards/wwiv/$sum
if [ ! -x "$cache/wwiv/bbs" ]; then
  mkdir -p /var/tmp/tx-real-boards/wwiv
  part=$(mktemp -d /var/tmp/tx-real-boards/wwiv/unpack-XXXXXX)
  xz -dc "$tarball" | (cd "$part" && tar xf -) || fail "could not unpack $tarball"
  rm -rf "$cache"
  mv "$part" "$cache" 2>/dev/null || rm -rf "$part"
fi
for prog in bbs wwivd; do
  missing=$(ldd "$cache/wwiv/$prog" 2>/dev/null | sed -n 's/^[[:space:]]*\([^ ]*\) => not found.*/\1/p' | tr '\n' ' ')
  [ -z "$missing" ] || skip "WWIV's $prog needs libraries that are not installed: $missing"
done

work=$(mktemp -d "${TMPDIR:-/tmp}/txwwiv-XXXXXX")
sock=txwwiv$$
daemon=
cleanup() {
  tmux -L "$sock" kill-server 2>/dev/null || :
  # wwivd and the bbs it started for each caller: the group setsid made.
  [ -z "$daemon" ] || kill -TERM "-$daemon" 2>/dev/null || :
  [ -z "$daemon" ] || sleep 1
  [ -z "$daemon" ] || kill -KILL "-$daemon" 2>/dev/null || :
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' HUP INT TERM
cp -a "$cache/wwiv" "$work/wwiv"
board=$work/wwiv

# A third caller: the board's copy has two users (see its README), so
# one is made from Zed Nobody's records (user.lst, user.qsc: one record a
# user; names.lst: the names in order, each with its number), with his
# password, and the board's own wwivutil puts the count of users right. The
# name, which a caller picks at sign-up, is commands to a shell, within
# the 20 bytes of a real name the board hands a door; the caller logs on by
# number.
hostile='A&B|C;$(touch P)<>'

perl -e '
  my ($d) = @ARGV;
  sub slurp { open(my $f, "<:raw", "$d/$_[0]") or die "$_[0]: $!"; local $/; <$f> }
  sub spill { open(my $f, ">:raw", "$d/$_[0]") or die "$_[0]: $!"; print $f $_[1]; close $f or die; }
  my $u = slurp("user.lst");
  length($u) == 3 * 1024 or die "user.lst holds not two users";
  my $r = substr($u, 2048, 1024);
  substr($r, 0, 31) = pack("a31", uc $ARGV[1]);
  length($ARGV[1]) <= 20 or die "a real name of more than 20 bytes";
  substr($r, 31, length($ARGV[1]) + 1) = $ARGV[1] . "\0";
  spill("user.lst", $u . $r);
  my $q = slurp("user.qsc");
  length($q) % 3 == 0 or die "user.qsc holds not three records";
  spill("user.qsc", $q . substr($q, 2 * length($q) / 3));
  my $n = slurp("names.lst");
  length($n) == 66 && substr($n, 0, 11) eq "AL VORQUIST" or die "names.lst is not as expected";
  spill("names.lst", substr($n, 0, 33) . pack("a31v", uc $ARGV[1], 3) . substr($n, 33));
' "$board/data" "$hostile" || fail "could not add a third user to the board"
(cd "$board" && ./wwivutil fix users) >"$work/fix.out" 2>&1 || fail "wwivutil fix users failed: $(tail -5 "$work/fix.out")"

# The port: 2323 as shipped, unless something listens there (other tests
# use 2423 and 2523).
in_use() {
  perl -MIO::Socket::INET -e 'exit(IO::Socket::INET->new(PeerAddr => "127.0.0.1", PeerPort => $ARGV[0]) ? 0 : 1)' "$1"
}
port=
for p in 2323 2324 2325 2326 2327 2328 2329 2330; do
  if ! in_use "$p"; then
    port=$p
    break
  fi
done
[ -n "$port" ] || skip "no free port for the board among 2323-2330"

# The board's own settings, each sed expression changing one line.
edit() { # file expression [count]
  cp "$1" "$work/before"
  sed -e "$2" "$work/before" >"$1"
  n=$(diff "$work/before" "$1" | grep -c '^>' || true)
  [ "$n" -eq "${3:-1}" ] || fail "$1: $n lines changed by $2, not ${3:-1} (the board's copy has changed?)"
}
[ "$port" -eq 2323 ] || edit "$board/data/wwivd.json" "s|\"telnet_port\": 2323,|\"telnet_port\": $port,|"

# The shipped wrapper with only its paths changed, tx_view a link to the
# TX_VIEW given.
mkdir -p "$work/bin" "$work/logs" "$work/txt/node1" "$work/txt/node2" "$work/txt/node3" "$work/want"
ln -s "$view" "$work/bin/tx_view"
cp "$src/examples/UPLOADS.LOG" "$src/examples/DOWNLOAD.LOG" "$work/logs/"
errors=$work/logs/tx_view.err
sed -e "s|^PATH=/usr/local/bin:/usr/bin:/bin\$|PATH=$work/bin:/usr/bin:/bin|" -e "s|^LOGS=.*|LOGS=$work/logs|" \
  -e "s|^TXT=.*|TXT=$work/txt|" -e "s|^ERRORS=.*|ERRORS=$errors|" "$src/examples/board/tx_door.sh" >"$board/bin/tx_door.sh"
changed=$(diff "$src/examples/board/tx_door.sh" "$board/bin/tx_door.sh" | grep -c '^>' || true)
[ "$changed" -eq 4 ] || fail "tx_door.sh: $changed lines changed, not 4 (its settings have moved?)"
chmod 755 "$board/bin/tx_door.sh"

# The chain, as the guide says: STDIO, its filename, no pause of the
# board's after it (the page's last prompt is the door's end). The menu
# item /U runs it and nothing else.
chains=$board/data/chains.json
if [ "$way" = printfile ]; then
  edit "$chains" "s|\"filename\": \"BOARD/bin/tx_door.sh -s %R %N\"|\"filename\": \"$board/bin/tx_door.sh -s %R %N\"|"
  edit "$board/menus/wwiv/main.mnu.json" "s|\"data\": \"BOARD/txt/node1/TX_VIEW.ANS\"|\"data\": \"$work/txt/node1/TX_VIEW.ANS\"|"
  key=/T
else
  # The chain's filename as the guide gives it, the wrapper where this
  # board keeps it.
  filename=$(sed -n '/^### WWIV$/,/^### /s/^- filename `\([^`]*\)`.*/\1/p' "$src/docs/boards.md")
  case $filename in
  /bbs/bin/tx_door.sh\ *) ;;
  *) fail "docs/boards.md gives no chain filename for WWIV that runs /bbs/bin/tx_door.sh: ${filename:-none}" ;;
  esac
  edit "$chains" "s|\"filename\": \"BOARD/bin/tx_door.sh -s %R %N\"|\"filename\": \"$board/bin/${filename#/bbs/bin/}\"|"
  edit "$chains" '1,/"pause"/s|"pause": true|"pause": false|'
  key=/U
fi
grep -q '"exec_mode": "STDIO"' "$chains" || fail "the chain is not a STDIO one"
grep -q '"multi_user": true' "$chains" || fail "the chain is not for several callers at once"

# The pages TX_VIEW writes for each caller when called directly.
want_page() { # key name
  mkdir -p "$work/want/$1"
  (cd "$work/logs" && "$view" "$work/want/$1" UPLOADS.LOG DOWNLOAD.LOG "$2" >/dev/null 2>&1) ||
    fail "TX_VIEW called directly for $2 failed"
}
want_page al "Al Vorquist"
want_page zed "Zed Nobody"
want_page mary "$hostile"
cmp -s "$work/want/al/TX_VIEW.ASC" "$work/want/zed/TX_VIEW.ASC" && fail "two callers' pages are the same"
cmp -s "$work/want/al/TX_VIEW.ASC" "$work/want/mary/TX_VIEW.ASC" && fail "two callers' pages are the same"

(cd "$board" && exec setsid ./wwivd >"$work/wwivd.out" 2>&1) &
daemon=$!
tries=0
until in_use "$port"; do
  tries=$((tries + 1))
  [ $tries -le 120 ] || fail "wwivd does not listen on 127.0.0.1:$port: $(tail -5 "$work/wwivd.out")"
  kill -0 "$daemon" 2>/dev/null || fail "wwivd ended: $(tail -5 "$work/wwivd.out")"
  sleep 0.5
done

# A caller: telnet in an 80x25 window, the board's code page 437 shown as
# UTF-8 (as a caller's terminal shows it).
cat >"$work/cp437.pl" <<'PERL'
use Encode;
while (sysread(STDIN, my $b, 4096)) { syswrite(STDOUT, encode("UTF-8", decode("cp437", $b))); }
PERL
tmux -L "$sock" -f /dev/null new-session -d -s boot -x 80 -y 25 'sleep 100000'
call() { # window
  tmux -L "$sock" new-window -d -t boot -n "$1" \
    "TERM=ansi telnet 127.0.0.1 $port | perl $work/cp437.pl; sleep 100000"
  tmux -L "$sock" set-option -w -t "boot:$1" remain-on-exit on >/dev/null
}
screen() { # window
  tmux -L "$sock" capture-pane -p -t "boot:$1"
}
keys() { # window keys...
  w=$1
  shift
  tmux -L "$sock" send-keys -t "boot:$w" "$@"
}
last_line() { # window
  screen "$1" | sed '/^[[:space:]]*$/d' | tail -n 1
}
# Waits until the window's screen has a line matching the pattern.
wait_for() { # window pattern what
  n=0
  until screen "$1" | grep -Eq "$2"; do
    n=$((n + 1))
    [ $n -le 180 ] || fail "$1 never showed $3; the screen is:
$(screen "$1")"
    sleep 0.5
  done
}
# Logs the caller on and answers the board's questions until its main
# menu's prompt.
log_on() { # window name password
  wait_for "$1" '^NN:' "the name prompt"
  keys "$1" "$2" Enter
  wait_for "$1" '^PW:' "the password prompt"
  keys "$1" "$3" Enter
  n=0
  while :; do
    l=$(last_line "$1")
    case $l in
    *'[General]:'*) break ;;
    SY:*) keys "$1" SYSOP Enter ;;
    *'More?'*) keys "$1" n ;;
    *'message number'*) keys "$1" Q Enter ;;
    *'?'*) keys "$1" n ;;
    *'any key'* | *PAUSE*) keys "$1" Enter ;;
    esac
    n=$((n + 1))
    [ $n -le 120 ] || fail "$1 never reached the main menu; the screen is:
$(screen "$1")"
    sleep 1
  done
}

# The screen a caller must see where the door waits: the page up to there
# as an 80-column terminal shows it, with what was there before above it.
cat >"$work/render.pl" <<'PERL'
use Encode;
# page.ASC, number of Ctrl-A to go up to (0: the whole page)
my ($file, $upto) = @ARGV;
open(my $f, '<:raw', $file) or die "$file: $!";
local $/;
my $bytes = <$f>;
if ($upto > 0) {
  my $at = -1;
  for (1 .. $upto) { $at = index($bytes, "\x01", $at + 1); die "no Ctrl-A $_" if $at < 0; }
  $bytes = substr($bytes, 0, $at + 1);
}
my @rows = (''); my ($row, $col, $wrap) = (0, 0, 0);
for my $ch (split //, decode('cp437', $bytes)) {
  if ($ch eq "\r") { $col = 0; $wrap = 0; next; }
  if ($ch eq "\n") { $row++; $rows[$row] //= ''; $wrap = 0; next; }
  if ($ch eq "\t") { $col = $col - $col % 8 + 8; $col = 79 if $col > 79; next; }
  next if ord($ch) < 32;
  if ($wrap) { $row++; $rows[$row] //= ''; $col = 0; $wrap = 0; }
  $rows[$row] .= ' ' x ($col - length $rows[$row]) if length $rows[$row] < $col;
  substr($rows[$row], $col, 1) = $ch;
  if ($col == 79) { $wrap = 1; } else { $col++; }
}
s/ +$// for @rows;
print encode('UTF-8', join("\n", @rows) . "\n");
PERL
# Does the window show the expected rows, the last of them on the cursor's
# row? Leaves the difference in $work/diff-WINDOW.
shows() { # window expected-file
  cy=$(tmux -L "$sock" display-message -p -t "boot:$1" '#{cursor_y}')
  screen "$1" | sed 's/ *$//' | head -n $((cy + 1)) >"$work/seen-$1"
  rows=$(wc -l <"$2")
  if [ "$rows" -le $((cy + 1)) ]; then
    tail -n "$rows" "$work/seen-$1" >"$work/cmp-$1"
  else
    cp "$work/seen-$1" "$work/cmp-$1"
    tail -n $((cy + 1)) "$2" >"$work/want-$1"
    set -- "$1" "$work/want-$1"
  fi
  diff "$2" "$work/cmp-$1" >"$work/diff-$1"
}
# Al Vorquist has hot keys on (the key fires the item), Zed Nobody off (the
# item runs at the line's end). Zed's line ends in a lone LF: telnet sends
# a Return as CR and one byte more (NUL or LF), and WWIV 5.9, when that
# byte came in a read of its own, took it for the answer to the question
# below (no), and then no more keys from that caller.
pick_item() { # window
  if [ "$1" = al ]; then keys al "$key"; else keys "$1" "$key" C-j; fi
}
wait_screen() { # window expected-file what
  n=0
  until shows "$1" "$2"; do
    # A chain another node runs: WWIV asks the caller whether to join in,
    # and then runs it for them on their own node.
    for other in al zed mary; do
      case $(last_line "$other") in
      *"Care to join in?"*) keys "$other" y ;;
      esac
    done
    n=$((n + 1))
    [ $n -le 120 ] || fail "$1 was not shown $3; expected (<) and seen (>):
$(cat "$work/diff-$1")
the whole screen:
$(screen "$1")"
    sleep 0.5
  done
}

# One after the other, so that each gets the next node: 1, 2, 3.
call al
log_on al "Al Vorquist" VTMUM5
call zed
log_on zed "Zed Nobody" OHYLNK
call mary
log_on mary 3 OHYLNK
: >"$errors"
# All at once: each door is still waiting at its first prompt when the
# others' are checked. WWIV asks a caller on a chain another node runs
# whether to join in: the answer is yes.
pick_item al
for who in zed mary; do
  pick_item $who
  n=0
  until screen $who | grep -q "KZB's Online Torvexal"; do
    if last_line $who | grep -q 'Care to join in?'; then
      keys $who y
      break
    fi
    n=$((n + 1))
    [ $n -le 600 ] || fail "$who was neither asked to join in nor shown the page; the screen is:
$(screen $who)"
    sleep 0.1
  done
done
prompts=$(LC_ALL=C tr -cd '\001' <"$work/want/al/TX_VIEW.ASC" | wc -c)
[ "$prompts" -ge 1 ] || fail "the page has no Ctrl-A prompts to wait at"
k=1
while [ $k -le "$prompts" ]; do
  for who in al zed mary; do
    if [ $k -lt "$prompts" ]; then
      perl "$work/render.pl" "$work/want/$who/TX_VIEW.ASC" $k >"$work/expect-$who"
    else
      perl "$work/render.pl" "$work/want/$who/TX_VIEW.ASC" 0 >"$work/expect-$who"
    fi
    wait_screen $who "$work/expect-$who" "screen $k of its page"
  done
  if [ $k -eq 1 ]; then
    # Each caller's own node: the wrapper's line for each, on its node.
    grep -Eq ' node 1 user Al Vorquist exit 0$' "$errors" || fail "no run for Al Vorquist on node 1: $(cat "$errors")"
    grep -Eq ' node 2 user Zed Nobody exit 0$' "$errors" || fail "no run for Zed Nobody on node 2: $(cat "$errors")"
    grep -qF " node 3 user $hostile exit 0" "$errors" || fail "no run for the third caller on node 3: $(cat "$errors")"
  fi
  [ $k -eq "$prompts" ] || {
    keys al Enter
    keys zed Enter
    keys mary Enter
  }
  k=$((k + 1))
done
# With TX_KEEP_SCREENS set to a directory, each caller's last screen goes
# there.
[ -z "${TX_KEEP_SCREENS:-}" ] || for who in al zed mary; do cp "$work/seen-$who" "$TX_KEEP_SCREENS/wwiv-$who.txt"; done
# The last Return ends the door: both back at the menu.
keys al Enter
keys zed Enter
keys mary Enter
wait_for al '\[General\]:' "the menu after the page"
wait_for zed '\[General\]:' "the menu after the page"
wait_for mary '\[General\]:' "the menu after the page"
[ "$(wc -l <"$errors")" -eq 3 ] || fail "not one run per caller: $(cat "$errors")"
ran=$(find "$work" -name P 2>/dev/null | head -3)
[ -z "$ran" ] || fail "the third caller's name ran a command: $ran"
echo "ok: three callers on nodes 1, 2 and 3 were each shown their own page, screen by screen (port $port)"

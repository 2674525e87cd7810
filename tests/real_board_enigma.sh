#!/bin/sh
# The ENiGMA½ hook-up of the drop-file wrapper, run on a real ENiGMA½ board:
# the board from the boards directory (a git bundle), the menu of
# the guide's own (docs/boards.md, between its markers), the shipped
# tx_door.sh with only its paths changed. Callers log on with telnet under
# tmux, two on two nodes at once and a third on node 3, and run it; each
# screen they see, at each stop of the page, must be the lines of the
# TX_VIEW.ASC that TX_VIEW writes when called directly for that user, and
# each caller must get back to the menu. A run that fails must tell the
# caller so.
#
#   real_board_enigma.sh SOURCE-DIR TX_VIEW TX_CLEAN
#
# The board is set up once (clone, npm install, a new configuration) into a
# cache under /var/tmp/tx-real-boards/enigma, keyed by the bundles'
# checksum; each run starts from a fresh copy of its configuration, menus
# and databases. Without the boards directory (TX_BOARDS_DIR, else
# SOURCE-DIR/../shared/boards), node, npm, git, tmux or telnet it ends with
# exit code 77 and the reason.
set -eu
src=$1 view=$2
boards=${TX_BOARDS_DIR:-$src/../shared/boards}
port=2523
scratch=/var/tmp/tx-real-boards/enigma
# shellcheck source=checks.sh
. "$(dirname "$0")/checks.sh"
[ -f "$boards/enigma-bbs.bundle" ] && [ -f "$boards/node-buffers.bundle" ] ||
  skip "no ENiGMA½ bundles in $boards"
for tool in node npm git tmux telnet iconv expand cmp; do
  command -v $tool >/dev/null 2>&1 || skip "$tool is not installed"
done
src=$(cd "$src" && pwd)
view=$(cd "$(dirname "$view")" && pwd)/$(basename "$view")
mkdir -p "$scratch"

# ---- The board, set up once per pair of bundles ------------------------------
sum=$(cat "$boards/enigma-bbs.bundle" "$boards/node-buffers.bundle" | sha256sum | cut -c1-16)
cache=$scratch/cache-$sum
if [ ! -f "$cache/ready" ]; then
  echo "setting the board up once into $cache (npm install takes minutes)"
  rm -rf "$cache.new"
  mkdir -p "$cache.new"
  git clone -q "$boards/enigma-bbs.bundle" "$cache.new/enigma-bbs"
  git -c advice.detachedHead=false clone -q "$boards/node-buffers.bundle" "$cache.new/node-buffers"
  # Two versions it asks for are not on the registry, buffers comes from git
  # and sharp 0.25 builds against libvips; npm resolves these four again.
  (cd "$cache.new/enigma-bbs" && node -e '
    const fs = require("fs");
    const p = JSON.parse(fs.readFileSync("package.json"));
    p.dependencies["telnet-socket"] = "0.2.4";
    p.dependencies["fatfs-volume-driver"] = "0.0.4";
    p.overrides = { buffers: "file:../node-buffers", sharp: "0.33.5" };
    fs.writeFileSync("package.json", JSON.stringify(p, null, 4));
    const l = JSON.parse(fs.readFileSync("package-lock.json"));
    for (const k of ["buffers", "sharp", "telnet-socket", "fatfs-volume-driver"])
      delete l.packages["node_modules/" + k];
    fs.writeFileSync("package-lock.json", JSON.stringify(l, null, 4));')
  # Its husky prepare script fails without the dev packages; what it needs is
  # there then, which require() shows.
  (cd "$cache.new/enigma-bbs" && npm install --omit=dev --no-audit --no-fund >../npm.log 2>&1) || true
  (cd "$cache.new/enigma-bbs" && node -e 'require("better-sqlite3"); require("node-pty"); require("hjson")') ||
    fail "npm install of the board failed: $cache.new/npm.log"
  # "oputil.js config new" asks on a terminal: the defaults, answered in tmux.
  tmux -L txenigma-setup kill-server 2>/dev/null || true
  tmux -L txenigma-setup new-session -d -s cfg -x 120 -y 40 \
    "cd '$cache.new/enigma-bbs' && node ./oputil.js config new; echo CONFIG-DONE-\$?; sleep 3600"
  for k in y Enter Enter Enter Enter Enter Enter Enter Enter; do
    tries=0
    until tmux -L txenigma-setup capture-pane -p -t cfg | grep -q '^?.*[):]\s*$\|CONFIG-DONE'; do
      tries=$((tries + 1))
      [ $tries -lt 300 ] || break
      sleep 0.2
    done
    tmux -L txenigma-setup send-keys -t cfg "$k"
    sleep 0.5
  done
  tries=0
  until tmux -L txenigma-setup capture-pane -p -t cfg | grep -q 'CONFIG-DONE'; do
    tries=$((tries + 1))
    [ $tries -lt 600 ] || break
    sleep 0.2
  done
  out=$(tmux -L txenigma-setup capture-pane -p -t cfg)
  tmux -L txenigma-setup kill-server 2>/dev/null || true
  printf '%s\n' "$out" | grep -q 'CONFIG-DONE-0' && [ -f "$cache.new/enigma-bbs/config/config.hjson" ] ||
    fail "oputil.js config new did not write a configuration: $out"
  # The pristine configuration and menus, with the paths of the clone.
  cp -R "$cache.new/enigma-bbs/config" "$cache.new/config"
  echo "$cache.new" >"$cache.new/made-in"
  rm -rf "$cache"
  mv "$cache.new" "$cache"
  touch "$cache/ready"
fi
code=$cache/enigma-bbs
made_in=$(cat "$cache/made-in")

# ---- This run's board: configuration, menus, databases of its own ------------
run=$(mktemp -d "$scratch/run-XXXXXX")
sock=txenigma-$$
board_pid=
cleanup() {
  tmux -L "$sock" kill-server 2>/dev/null || true
  [ -z "$board_pid" ] || kill "$board_pid" 2>/dev/null || true
  [ -z "$board_pid" ] || wait "$board_pid" 2>/dev/null || true
  rm -rf "$run"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP
cp -R "$cache/config" "$run/config"
mkdir -p "$run/db" "$run/logs" "$run/drop" "$run/file_base" "$run/bbs/bin/links" \
  "$run/bbs/logs" "$run/bbs/txt/node1" "$run/bbs/txt/node2" "$run/bbs/txt/node3" "$run/want"
menus=$run/config/menus
main_menu=$(ls "$menus"/*-main.hjson)
login_menu=$(ls "$menus"/*-login.hjson)
# The clone's paths in the configuration become this run's, the telnet
# server listens on 127.0.0.1 at our own port.
sed -i "s|$made_in/enigma-bbs/config/|$run/config/|g; s|$made_in/enigma-bbs/|$run/|g" "$run/config/config.hjson"
(cd "$code" && RUN=$run PORT=$port node -e '
  const fs = require("fs"), hjson = require("hjson");
  const f = process.env.RUN + "/config/config.hjson";
  const c = hjson.rt.parse(fs.readFileSync(f, "utf8"));
  const run = process.env.RUN;
  c.loginServers.telnet.port = Number(process.env.PORT);
  c.loginServers.telnet.address = "127.0.0.1";
  c.paths = Object.assign(c.paths || {}, {
    logs: run + "/logs/", db: run + "/db/", modsDb: run + "/db/mods/", dropFiles: run + "/drop/" });
  fs.writeFileSync(f, hjson.rt.stringify(c));')
grep -q "$made_in" "$run/config/config.hjson" && fail "the clone's paths are left in config.hjson"
# Straight from the log-on to the main menu: the stock log-on sequence is a
# row of art screens of its own, nothing of ours.
sed -i 's/next: fullLoginSequenceLoginArt/next: mainMenu/' "$login_menu"

# The wrapper as shipped, with its paths pointed at this board.
ln -s "$view" "$run/bbs/bin/links/tx_view"
sed -e "s|^PATH=/usr/local/bin:/usr/bin:/bin\$|PATH=$run/bbs/bin/links:/usr/bin:/bin|" \
  -e "s|^LOGS=/bbs/logs\$|LOGS=$run/bbs/logs|" -e "s|^TXT=/bbs/txt\$|TXT=$run/bbs/txt|" \
  -e "s|^ERRORS=/bbs/logs/tx_view.err\$|ERRORS=$run/bbs/logs/tx_view.err|" \
  "$src/examples/board/tx_door.sh" >"$run/bbs/bin/tx_door.sh"
chmod 755 "$run/bbs/bin/tx_door.sh"
for setting in "PATH=$run/bbs/bin/links:" "LOGS=$run/bbs/logs" "TXT=$run/bbs/txt" "ERRORS=$run/bbs/logs/tx_view.err"; do
  grep -q "^$setting" "$run/bbs/bin/tx_door.sh" || fail "tx_door.sh has no setting $setting to point at the board"
done

# The menu as the guide shows it, its /bbs/ paths this board's; a command
# TX on the main menu runs it.
# The guide's two snippets, as it shows them between its markers.
snippet() { # marker
  sed -n "/^<!-- $1 -->\$/,/^<!-- \/$1 -->\$/p" "$src/docs/boards.md" | sed '1,2d;$d' | sed '$d'
}
snippet enigma-menu | sed "s|/bbs/|$run/bbs/|g" >"$run/menu.hjson"
snippet enigma-submit >"$run/submit.hjson"
[ -s "$run/menu.hjson" ] && [ -s "$run/submit.hjson" ] || fail "docs/boards.md has no ENiGMA½ snippets between its markers"
sed -i -e "/^    menus: {/r $run/menu.hjson" \
  -e "/^        mainMenu: {/,/submit: \[/{/submit: \[/r $run/submit.hjson
}" "$main_menu"
grep -q 'action: "@menu:txView"' "$main_menu" && grep -q 'module: abracadabra' "$main_menu" ||
  fail "the menu did not go into $main_menu"

# The example logs, and lines for a third user whose file names hold % and
# two capitals, which the board would take for its codes in display art.
cp "$src/examples/UPLOADS.LOG" "$src/examples/DOWNLOAD.LOG" "$run/bbs/logs/"
i=10
while [ $i -lt 40 ]; do
  printf '%s-Jan-94 10:%s C:\\BBS\\FILES\\UPLOAD\\F%s.ZIP - Mary Kettle\r\n' $((i - 9)) $i $i
  i=$((i + 1))
done | sed 's/^\([0-9]-\)/0\1/' >>"$run/bbs/logs/UPLOADS.LOG"
printf '15-Jan-94 11:00 C:\\BBS\\FILES\\%%SE.ZIP - Mary Kettle\r\n16-Jan-94 12:00 D:\\IN\\%%UN%%BN.ZIP - Mary Kettle\r\n' \
  >>"$run/bbs/logs/DOWNLOAD.LOG"

# What each caller must see: the page TX_VIEW writes when called directly on
# the same logs, as text on a screen (CP437 to UTF-8, TABs at every 8th
# column, no CRs, no Ctrl-A, no trailing blanks).
want_page() { # user-name dir
  mkdir -p "$2"
  "$view" "$2" "$run/bbs/logs/UPLOADS.LOG" "$run/bbs/logs/DOWNLOAD.LOG" "$1" >/dev/null 2>&1 ||
    fail "TX_VIEW for $1 called directly failed"
  iconv -f CP437 -t UTF-8 "$2/TX_VIEW.ASC" | tr -d '\r\001' | expand | sed 's/ *$//' >"$2/lines"
}
want_page "Al Vorquist" "$run/want/al"
want_page "Zed Nobody" "$run/want/zed"
want_page "Mary Kettle" "$run/want/mary"
grep -q 'TETRIS.ZIP' "$run/want/al/lines" || fail "Al Vorquist's page has not his uploads"
grep -q '%SE.ZIP' "$run/want/mary/lines" && grep -q '%UN%BN.ZIP' "$run/want/mary/lines" ||
  fail "Mary Kettle's page has not the % file names"

# ---- Users and the board -----------------------------------------------------
(cd "$code" && RUN=$run node -e '
  process.argv = [process.argv[0], "oputil", "--config", process.env.RUN + "/config/"];
  const { initConfigAndDatabases } = require("./core/oputil/oputil_common.js");
  initConfigAndDatabases(err => {
    if (err) { console.error(String(err)); process.exit(1); }
    const User = require("./core/user.js"), P = require("./core/user_property.js");
    const make = (specs) => {
      if (!specs.length) process.exit(0);
      const [username, realName, password] = specs[0];
      const u = new User();
      u.username = username;
      u.properties = {
        [P.RealName]: realName,
        [P.ThemeId]: "luciano_blocktronics",
        [P.AccountCreated]: new Date().toISOString(),
      };
      u.create({ password, sessionId: "setup" }, err => {
        if (err) { console.error(String(err)); process.exit(1); }
        make(specs.slice(1));
      });
    };
    //  The first user is the sysop; the callers are the ones after it.
    make([["sysop", "Sys Op", "Sysop1pw"], ["alv", "Al Vorquist", "Alv1pass"],
          ["zed", "Zed Nobody", "Zed1pass"], ["mary", "Mary Kettle", "Mary1pas"]]);
  });' >"$run/users.out" 2>&1) || fail "making the users failed: $(cat "$run/users.out")"
# A port still taken (a board left over, another program) would make the
# callers talk to something else.
node -e 'require("net").connect(Number(process.argv[1]), "127.0.0.1").on("connect", () => process.exit(1)).on("error", () => process.exit(0))' $port ||
  fail "port $port is taken"
(cd "$code" && exec node main.js --config "$run/config/" >"$run/board.out" 2>&1) &
board_pid=$!

tm() { tmux -L "$sock" "$@"; }
screen() { tm capture-pane -p -t "$1"; }
# wait_for SESSION WHAT GREP-PATTERN: the screen comes to show the pattern.
wait_for() {
  tries=0
  until screen "$1" | grep -q -- "$3"; do
    tries=$((tries + 1))
    kill -0 "$board_pid" 2>/dev/null || fail "the board stopped: $(tail -20 "$run/board.out")"
    [ $tries -lt 600 ] || fail "$1 never saw $2; the screen was:
$(screen "$1")"
    sleep 0.2
  done
}
tries=0
until grep -q 'System started' "$run/board.out" 2>/dev/null; do
  tries=$((tries + 1))
  kill -0 "$board_pid" 2>/dev/null || fail "the board did not start: $(cat "$run/board.out")"
  [ $tries -lt 600 ] || fail "the board did not start: $(cat "$run/board.out")"
  sleep 0.2
done

# call SESSION HEIGHT USER PASSWORD: a caller on an 80-column terminal of
# that height, logged on, at the main menu.
call() {
  tm new-session -d -s "$1" -x 80 -y "$2" "TERM=xterm telnet -8 -E 127.0.0.1 $port; sleep 3600"
  wait_for "$1" "the log-on screen" 'lOGIN'
  tm send-keys -t "$1" Enter
  wait_for "$1" "the user name prompt" 'LOGIN_'
  tm send-keys -t "$1" "$3" Enter
  wait_for "$1" "the password prompt" 'PASSW_'
  tm send-keys -t "$1" "$4" Enter
  wait_for "$1" "the main menu" 'Main Menu'
}
# want_screen SESSION HEIGHT LINES-FILE LAST-ROW: the screen is to show the
# lines, the last HEIGHT-1 of them when there are more, top-aligned, and
# below them LAST-ROW (the pause prompt, or nothing) then blank rows.
want_screen() {
  { tail -n $(($2 - 1)) "$3"; printf '%s\n' "$4"; } >"$run/$1.want"
  n=$(wc -l <"$run/$1.want")
  while [ "$n" -lt "$2" ]; do
    echo >>"$run/$1.want"
    n=$((n + 1))
  done
  tries=0
  until screen "$1" | sed 's/ *$//' >"$run/$1.got" && cmp -s "$run/$1.want" "$run/$1.got"; do
    tries=$((tries + 1))
    [ $tries -lt 300 ] || fail "$1 does not see what it should (diff want got):
$(diff "$run/$1.want" "$run/$1.got" || true)"
    sleep 0.2
  done
}
# page SESSION HEIGHT WANT-DIR: run TX from the main menu and go through the
# page stop by stop as the page and the screen's height give them: after
# each line that asks for RETURN (a Ctrl-A in TX_VIEW.ASC), after
# HEIGHT-1 lines without a stop (then with a prompt below them), and at the
# end when lines were shown since the last stop; then the main menu.
page() {
  ascii=$3/lines
  # Stops, as line numbers of the page, with the kind of each.
  iconv -f CP437 -t UTF-8 "$3/TX_VIEW.ASC" | tr -d '\r' | awk -v h="$2" '
    { n++; if ($0 != "") seen = 1 }
    /\001/ { print NR, "ret"; n = 0; seen = 0; next }
    n >= h - 1 { print NR, "more"; n = 0; seen = 0 }
    END { if (seen) print NR, "end" }' >"$3/stops"
  [ -s "$3/stops" ] || fail "no stop in the page of $3"
  tm send-keys -t "$1" TX Enter
  while read -r at kind; do
    head -n "$at" "$ascii" >"$run/$1.shown"
    if [ "$kind" = more ]; then
      want_screen "$1" "$2" "$run/$1.shown" 'More: press RETURN'
    else
      want_screen "$1" "$2" "$run/$1.shown" ''
    fi
    screen "$1" >>"$3/seen"
    echo "---- $kind" >>"$3/seen"
    tm send-keys -t "$1" Enter
  done <"$3/stops"
  wait_for "$1" "the main menu after the page" 'Main Menu'
}

# Two callers at once on nodes 1 and 2, a third on node 3.
call al 25 alv Alv1pass
call zed 50 zed Zed1pass
wait_for al "node 1" 'node 1'
wait_for zed "node 2" 'node 2'
page al 25 "$run/want/al" &
al_pid=$!
page zed 50 "$run/want/zed" &
zed_pid=$!
wait $al_pid || fail "Al Vorquist's call"
wait $zed_pid || fail "Zed Nobody's call"
call mary 25 mary Mary1pas
wait_for mary "node 3" 'node 3'
page mary 25 "$run/want/mary"
[ "$(grep -c 'exit 0$' "$run/bbs/logs/tx_view.err")" -eq 3 ] ||
  fail "the error file has not three runs with exit code 0: $(cat "$run/bbs/logs/tx_view.err")"

# A run that fails (node 3's text directory gone) tells the caller, who
# then gets back to the menu.
rm -rf "$run/bbs/txt/node3"
tm send-keys -t mary TX Enter
wait_for mary "the message of a failed run" 'No statistics now: the sysop has been told.'
screen mary | grep -q 'Main Menu' && fail "the menu is drawn over the message of a failed run"
tm send-keys -t mary Enter
wait_for mary "the main menu after a failed run" 'Main Menu'
grep -q 'node 3 user Mary Kettle exit 1$' "$run/bbs/logs/tx_view.err" ||
  fail "the error file has not the failed run: $(cat "$run/bbs/logs/tx_view.err")"

if [ -n "${TX_ENIGMA_SHOW:-}" ]; then
  for who in al zed mary; do
    echo "==== $who"
    cat "$run/want/$who/seen"
  done
fi
echo "ENiGMA½: 3 callers on 3 nodes saw their pages screen by screen and got back to the menu"

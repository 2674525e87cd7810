#!/bin/sh
# The board's example files as the .deb installs them, copied where
# docs/boards.md puts them and run there, on a system that holds the
# package's files in their places: this machine's own system, seen from a
# root of its own in a mount namespace of its own, with the package's /usr
# laid over its /usr (an overlay mount) and /etc, /var and /bbs writable and
# thrown away after. Twice: with the programs where the package puts them
# (/usr/bin), and where a build from the sources puts them (/usr/local/bin);
# this machine's own /usr/local/bin is hidden both times.
#
#   installed_glue_test.sh BUILD-DIR SOURCE-DIR
#
# In each pass: the wrapper, copied to /bbs/bin, runs as it is and shows the
# page TX_VIEW writes; the cron file, copied to /etc/cron.d under its own
# name, is one cron runs (by cron's rules for names) and its line, run the
# way cron runs it as bbs, cleans both logs and says nothing; the units in
# /etc/systemd/system pass systemd-analyze verify; the logrotate file in
# /etc/logrotate.d rotates and cleans with one log not there yet.
#
# Needs root, unshare and overlay mounts (exit code 77 without them).
set -eu
build=$1 src=$2
# shellcheck source=checks.sh
. "$(dirname "$0")/checks.sh"

if [ "${1:-}" = --inside ]; then
  # In the root made below, as root: one pass.
  where=$2
  doc=/usr/share/doc/torvexal-tools/examples
  for p in tx_view tx_clean; do
    found=$(PATH=/usr/local/bin:/usr/bin:/bin command -v $p) || fail "$where: no $p installed"
    [ "$found" = "$where/$p" ] || fail "$where: $p is found at $found"
  done
  groupadd -r bbs && useradd -r -g bbs -d /bbs -s /bin/sh bbs || fail "could not add the user bbs"
  install -d -o bbs -g bbs /bbs /bbs/bin /bbs/logs /bbs/txt /bbs/drop
  # The nodes' text directories, made by the guide's own line.
  nodes=$(sed -n '/^### One text directory per node$/,/^### /s/^\(for n in .*install -d .*\)$/\1/p' /src/docs/boards.md)
  [ -n "$nodes" ] || fail "docs/boards.md gives no line that makes the nodes' text directories"
  sh -c "$nodes" || fail "the guide's line for the nodes' text directories failed: $nodes"
  for n in 1 2 3 4; do
    [ "$(stat -c '%U:%G %a' /bbs/txt/node$n)" = "bbs:bbs 755" ] ||
      fail "the guide's line did not make /bbs/txt/node$n for bbs: $(stat -c '%U:%G %a' /bbs/txt/node$n 2>&1)"
  done
  fresh_logs() {
    install -o bbs -g bbs -m 0644 /src/examples/UPLOADS.LOG /src/examples/DOWNLOAD.LOG /bbs/logs/
  }
  as_bbs() { setpriv --reuid bbs --regid bbs --init-groups "$@"; }
  # What TX_CLEAN makes of the example logs, called directly.
  mkdir /tmp/want
  cp /src/examples/UPLOADS.LOG /src/examples/DOWNLOAD.LOG /tmp/want/
  (cd /tmp/want && "$where/tx_clean" UPLOADS.LOG DOWNLOAD.LOG 2>/dev/null) || fail "$where/tx_clean failed"
  cleaned() { # suffix...
    for log in UPLOADS.LOG DOWNLOAD.LOG; do
      cmp -s "/tmp/want/$log" "/bbs/logs/$log${1:-}" || fail "$where: /bbs/logs/$log${1:-} is not the cleaned log"
    done
  }

  # The wrapper, copied as the guide says, runs as it stands.
  fresh_logs
  cp "$doc/tx_door.sh" /bbs/bin/
  [ -x /bbs/bin/tx_door.sh ] || fail "$where: the wrapper copied from $doc cannot be run"
  i=1
  while [ $i -le 52 ]; do
    case $i in 4) echo 1 ;; 10) echo "Al Vorquist" ;; 20) echo GR ;; *) echo "line $i" ;; esac
    i=$((i + 1))
  done >/bbs/drop/DOOR.SYS
  code=0
  (cd /bbs && as_bbs env -i /bbs/bin/tx_door.sh -s /bbs/drop >/tmp/shown 2>/tmp/said) || code=$?
  [ "$code" -eq 0 ] || fail "$where: the wrapper ended with exit code $code: $(cat /tmp/said /bbs/logs/tx_view.err)"
  [ -s /bbs/txt/node1/TX_VIEW.ANS ] && cmp -s /tmp/shown /bbs/txt/node1/TX_VIEW.ANS ||
    fail "$where: the wrapper did not show the page"
  grep -q 'exit 0$' /bbs/logs/tx_view.err || fail "$where: the error file says: $(cat /bbs/logs/tx_view.err)"

  # The cron file, under its own name.
  cp "$doc/tx-clean" /etc/cron.d/
  for f in /etc/cron.d/tx-clean*; do
    echo "${f##*/}" | grep -Eqx '[A-Za-z0-9_-]+' || fail "cron does not run a file named ${f##*/} in /etc/cron.d"
  done
  entry=$(grep -Ev '^(#|$|[A-Z]+=)' /etc/cron.d/tx-clean)
  command=$(echo "$entry" | sed -E 's/^([^ ]+ +){6}//')
  fresh_logs
  # shellcheck disable=SC2016 # expanded by the shell xargs starts
  said=$(grep -E '^[A-Z]+=' /etc/cron.d/tx-clean | tr '\n' '\0' |
    xargs -0 sh -c 'exec setpriv --reuid bbs --regid bbs --init-groups \
      env -i SHELL=/bin/sh HOME=/bbs LOGNAME=bbs PATH=/usr/bin:/bin "$@" /bin/sh -c "$0"' "$command" 2>&1) ||
    fail "$where: the cron line ended with exit code $?: $said"
  [ -z "$said" ] || fail "$where: the cron line said, with nothing wrong: $said"
  cleaned

  # The units.
  if command -v systemd-analyze >/dev/null; then
    cp "$doc/tx-clean.service" "$doc/tx-clean.timer" /etc/systemd/system/
    systemd-analyze verify --man=no /etc/systemd/system/tx-clean.service /etc/systemd/system/tx-clean.timer \
      >/tmp/verify 2>&1 || fail "$where: systemd-analyze verify: $(cat /tmp/verify)"
    [ ! -s /tmp/verify ] || fail "$where: systemd-analyze verify said: $(cat /tmp/verify)"
  else
    echo "systemd-analyze is not installed: the units are not checked"
  fi

  # The logrotate file, with DOWNLOAD.LOG not there yet, then both.
  if command -v logrotate >/dev/null; then
    cp "$doc/tx-logs.logrotate" /etc/logrotate.d/tx-logs
    rm /bbs/logs/*
    install -o bbs -g bbs -m 0644 /src/examples/UPLOADS.LOG /bbs/logs/
    logrotate -f -s /tmp/logrotate.state /etc/logrotate.d/tx-logs >/tmp/said 2>&1 ||
      fail "$where: logrotate with DOWNLOAD.LOG missing: $(cat /tmp/said)"
    cmp -s /tmp/want/UPLOADS.LOG /bbs/logs/UPLOADS.LOG.1 || fail "$where: UPLOADS.LOG.1 is not the cleaned log"
    fresh_logs
    logrotate -f -s /tmp/logrotate.state /etc/logrotate.d/tx-logs >/tmp/said 2>&1 ||
      fail "$where: logrotate: $(cat /tmp/said)"
    cleaned .1
  else
    echo "logrotate is not installed: the logrotate file is not checked"
  fi
  echo "$where: the board's files work as installed"
  exit 0
fi

[ "$(id -u)" = 0 ] || skip "needs root: mount namespaces and overlay mounts"
for tool in unshare setpriv chroot groupadd useradd dpkg; do
  command -v $tool >/dev/null || skip "$tool is not installed"
done
script=$(cd "$(dirname "$0")" && pwd)/${0##*/}
scratch=$(mktemp -d "${TMPDIR:-/tmp}/txglue-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/pk" >/dev/null
deb=$(ls "$scratch"/pk/*.deb) || fail "no .deb made"
dpkg -x "$deb" "$scratch/usr-bin"
# The same files with the programs in /usr/local/bin instead.
cp -a "$scratch/usr-bin" "$scratch/usr-local-bin"
mkdir -p "$scratch/usr-local-bin/usr/local"
mv "$scratch/usr-local-bin/usr/bin" "$scratch/usr-local-bin/usr/local/bin"
mkdir -p "$scratch/usr-bin/usr/local/bin"
unshare -m true 2>/dev/null || skip "no mount namespace can be made here"

for where in /usr/bin /usr/local/bin; do
  layer=$scratch/$(echo "${where#/}" | tr / -)/usr
  root=$scratch/root
  rm -rf "$root" "$scratch/rw"
  mkdir -p "$root" "$scratch/rw"
  # shellcheck disable=SC2016 # expanded by the inner shell
  unshare -m --propagation private sh -eu -c '
    layer=$1 root=$2 rw=$3 src=$4 script=$5 where=$6
    mount -t tmpfs tmpfs "$rw"
    mkdir -p "$rw/etc" "$rw/etc.work" "$rw/var" "$rw/var.work"
    cd "$root"
    mkdir usr etc var tmp dev proc run bbs src
    for l in bin sbin lib lib32 lib64 libx32; do
      if [ -L "/$l" ]; then cp -P "/$l" "$root/$l"; elif [ -d "/$l" ]; then mkdir "$l"; mount --rbind "/$l" "$l"; fi
    done
    mount -t overlay overlay -o "lowerdir=$layer:/usr" "$root/usr" ||
      { echo "overlay mounts cannot be made here"; exit 77; }
    mount --bind "$layer/local/bin" "$root/usr/local/bin"
    mount -t overlay overlay -o "lowerdir=/etc,upperdir=$rw/etc,workdir=$rw/etc.work" "$root/etc"
    mount -t overlay overlay -o "lowerdir=/var,upperdir=$rw/var,workdir=$rw/var.work" "$root/var"
    mount -t tmpfs tmpfs "$root/tmp"
    mount -t tmpfs tmpfs "$root/run"
    mount -t tmpfs tmpfs "$root/bbs"
    mount --rbind /dev "$root/dev"
    mount -t proc proc "$root/proc"
    mount --bind "$src" "$root/src"
    mount -o remount,bind,ro "$root/src"
    cp "$script" "$root/tmp/glue.sh"
    cp "$(dirname "$script")/checks.sh" "$root/tmp/checks.sh"
    exec chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin /bin/sh /tmp/glue.sh --inside "$where"
  ' sh "$layer" "$root" "$scratch/rw" "$src" "$script" "$where" || {
    code=$?
    [ "$code" -ne 77 ] || skip "overlay mounts cannot be made here"
    exit "$code"
  }
done
echo "the board's files work as the package installs them"

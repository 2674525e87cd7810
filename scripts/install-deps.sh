#!/bin/sh
# Installs, from Debian's packages, what building and testing need and the
# machine lacks, in one apt-get call; then checks that the tool of every
# package asked for works, and stops with a message naming the package when
# one does not. Run as root, or with sudo at hand.
#
#   scripts/install-deps.sh                # what the build and its tests need
#   scripts/install-deps.sh suite          # ...and every build the test command runs
#   scripts/install-deps.sh PACKAGE...     # ...and these packages
#
# A group name (windows, platforms, suite) stands for the packages of that
# part of the test command.
set -eu
here=$(cd "$(dirname "$0")" && pwd)

base="cmake ninja-build g++ libgtest-dev libgmock-dev libbenchmark-dev fiu-utils dpkg-dev file
libacl1-dev libattr1-dev acl attr groff-base"
# The 64-bit and 32-bit Windows programs, cross-built and run under Wine:
# wine alone may come with its 32-bit half only, so both halves are named.
windows="g++-mingw-w64-x86-64 g++-mingw-w64-i686 wine wine64 wine32:i386"
# The ARM and 32-bit PC builds (for x86-64 machines) and clang with libc++.
cross="g++-aarch64-linux-gnu g++-arm-linux-gnueabihf g++-i686-linux-gnu qemu-user"
for arch in arm64 armhf i386; do cross="$cross libacl1-dev:$arch libattr1-dev:$arch"; done
clang="clang libc++-14-dev libc++abi-14-dev googletest"
# The package test's lintian, and the tools the board's example files are
# run with: logrotate, systemd-analyze, node for the Synchronet module.
board="lintian logrotate systemd nodejs"
# The real boards the glue is tested on (when their copies are at hand): a
# caller's telnet under tmux; the libraries WWIV's and Synchronet's programs
# load; what ENiGMA½'s npm install builds its native modules with.
realboards="tmux telnet perl xz-utils libcpp-httplib0.11 libbrotli1 libssl3
libnspr4 libsqlite3-0 libarchive13 libnettle8 libxml2 libicu72 liblz4-1 libzstd1 libacl1
git build-essential python3"
# Debian's npm, unless npm came with another Node.js (whose package has it).
command -v npm >/dev/null || realboards="$realboards npm"

packages=$base
for want in "$@"; do
  case "$want" in
    windows) packages="$packages $windows" ;;
    platforms)
      packages="$packages $clang"
      [ "$(uname -m)" != x86_64 ] || packages="$packages $cross"
      ;;
    suite)
      packages="$packages ansilove $clang $board $realboards"
      [ "$(uname -m)" != x86_64 ] || packages="$packages $windows $cross"
      ;;
    *) packages="$packages $want" ;;
  esac
done

missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  echo "installing:$missing" >&2
  as_root=""
  [ "$(id -u)" -eq 0 ] || as_root="sudo"
  # A package of another architecture (libacl1-dev:arm64) needs that
  # architecture known to dpkg first.
  for p in $missing; do
    case "$p" in
      *:*)
        arch=${p#*:}
        dpkg --print-foreign-architectures | grep -qx "$arch" || $as_root dpkg --add-architecture "$arch"
        ;;
    esac
  done
  $as_root apt-get update -qq
  # shellcheck disable=SC2086 # one package a word
  DEBIAN_FRONTEND=noninteractive $as_root apt-get install -y -qq $missing
fi

# shellcheck disable=SC2086
exec sh "$here/check-tools.sh" $packages

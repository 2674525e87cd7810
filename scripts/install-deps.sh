#!/bin/sh
# Installs, from Debian's packages, what building and testing need and the
# machine lacks. Run as root, or with sudo at hand.
set -eu
packages="cmake ninja-build g++ libgtest-dev libgmock-dev libbenchmark-dev fiu-utils dpkg-dev libacl1-dev libattr1-dev acl attr"
for extra in "$@"; do packages="$packages $extra"; done
missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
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
DEBIAN_FRONTEND=noninteractive $as_root apt-get install -y -qq $missing

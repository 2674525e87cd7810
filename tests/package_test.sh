#!/bin/sh
# Makes the packages of a build with CPack, unpacks them into a scratch root
# the way a sysop installs them, and runs the installed programs.
#
#   package_test.sh deb BUILD-DIR SOURCE-DIR ARCH [LAUNCHER [CROSS-ROOT]]
#   package_test.sh zip BUILD-DIR SOURCE-DIR WINE OBJDUMP
#
# deb: the .deb goes in with dpkg -x and the .tar.gz with tar; the .deb must
# be for Debian architecture ARCH and depend on the packages of every library
# the programs load. A build for another processor names the launcher that
# runs its programs here (qemu-user, or the target's dynamic loader) and the
# root of its cross libraries. zip: the
# Windows .zip, whose programs run under Wine and may need no DLL beyond the
# system's own. The installed programs must give the same bytes as the
# built ones (whose output the other tests check).
set -eu
mode=$1 build=$2 src=$3
scratch=$(mktemp -d "${TMPDIR:-/tmp}/txpkg-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
need_file() { [ -f "$1" ] || fail "missing from the package: ${1#"$scratch"/}"; }

# The built programs' output on the example logs, for comparison.
run_view() { # program workdir [launcher]
  mkdir -p "$2/txt"
  cp "$src/examples/UPLOADS.LOG" "$src/examples/DOWNLOAD.LOG" "$2/"
  (cd "$2" && ${3:-} "$1" txt UPLOADS.LOG DOWNLOAD.LOG Al Vorquist 2>/dev/null) ||
    fail "$1 ended with exit code $?"
}
run_clean() { # program workdir [launcher]
  (cd "$2" && ${3:-} "$1" UPLOADS.LOG DOWNLOAD.LOG 2>/dev/null) || fail "$1 ended with exit code $?"
}
same_results() { # dir-a dir-b
  for f in txt/TX_VIEW.ASC txt/TX_VIEW.ANS UPLOADS.LOG DOWNLOAD.LOG; do
    cmp -s "$1/$f" "$2/$f" || fail "$f differs between the installed and the built program"
  done
  [ -s "$1/txt/TX_VIEW.ANS" ] || fail "empty report"
  ! grep -q 'C:\\' "$1/UPLOADS.LOG" || fail "TX_CLEAN left a path in UPLOADS.LOG"
}
# The package that owns a library file; the path ldd names may be a link or
# stand on either side of the merged /usr.
package_of() {
  real=$(readlink -f "$1")
  for f in "$1" "$real" "${real#/usr}"; do
    dpkg -S "$f" 2>/dev/null | sed -n '1s/[:,].*//p' | grep . && return
  done
  true
}
check_manual() {
  need_file "$1/TX_VIEW.1"
  need_file "$1/TX_CLEAN.1"
  if command -v groff >/dev/null; then
    for page in "$1/TX_VIEW.1" "$1/TX_CLEAN.1"; do
      warnings=$(LC_ALL=C groff -man -ww -z "$page" 2>&1)
      [ -z "$warnings" ] || fail "$page: $warnings"
    done
  fi
}

cd "$scratch"
case $mode in
deb)
  arch=$4 launcher=${5:-} root=${6:-}
  cpack -G "DEB;TGZ" --config "$build/CPackConfig.cmake" -B "$scratch/pk" >/dev/null
  deb=$(ls "$scratch"/pk/*.deb) || fail "no .deb made"
  tgz=$(ls "$scratch"/pk/*.tar.gz) || fail "no .tar.gz made"

  dpkg -x "$deb" "$scratch/root"
  usr=$scratch/root/usr
  for p in TX_VIEW TX_CLEAN; do [ -x "$usr/bin/$p" ] || fail "no $p in /usr/bin"; done
  for p in tx_view tx_clean; do
    [ -L "$usr/bin/$p" ] && [ -x "$usr/bin/$p" ] || fail "no link $p in /usr/bin"
  done
  check_manual "$usr/share/man/man1"
  need_file "$usr/share/doc/torvexal-tools/README.md"
  dpkg-deb -f "$deb" Package | grep -qx torvexal-tools || fail "wrong package name"
  got=$(dpkg-deb -f "$deb" Architecture)
  [ "$got" = "$arch" ] || fail "the .deb is for architecture $got, not $arch"
  depends=$(dpkg-deb -f "$deb" Depends)
  for p in TX_VIEW TX_CLEAN; do
    for lib in $(objdump -p "$usr/bin/$p" | awk '$1 == "NEEDED" { print $2 }'); do
      if [ -n "$root" ] && [ -e "$root/lib/$lib" ]; then
        # Debian's cross packages carry the target's package name and a suffix.
        owner=$(dpkg -S "$root/lib/$lib" | sed -n "1s/-$arch-cross:.*//p")
      elif [ -n "$root" ]; then
        # Other libraries of the target stand beside this machine's own
        # (multiarch), in packages of the target's architecture.
        owner=$(dpkg -S "*/$lib" 2>/dev/null | sed -n "s/:$arch: .*//p" | sed -n 1p)
      else
        owner=$(package_of "$(ldd "$usr/bin/$p" | awk -v lib="$lib" '$1 == lib { print $3 }')")
      fi
      [ -n "$owner" ] || fail "no package owns $lib, which $p loads"
      echo "$depends" | tr ',' '\n' | awk -v p="$owner" '$1 == p { found = 1 } END { exit !found }' ||
        fail "$p loads $lib from $owner, but the .deb depends on: $depends"
    done
  done

  run_view "$build/viewer/TX_VIEW" built "$launcher"
  run_clean "$build/stripper/TX_CLEAN" built "$launcher"
  run_view "$usr/bin/tx_view" installed "$launcher"
  run_clean "$usr/bin/tx_clean" installed "$launcher"
  same_results installed built

  mkdir "$scratch/tar"
  tar -xzf "$tgz" -C "$scratch/tar"
  top=$(ls -d "$scratch"/tar/*/)
  for p in TX_VIEW TX_CLEAN tx_view tx_clean; do [ -x "$top/bin/$p" ] || fail "no $p in the .tar.gz"; done
  check_manual "$top/share/man/man1"
  run_view "$top/bin/tx_view" from_tar "$launcher"
  run_clean "$top/bin/tx_clean" from_tar "$launcher"
  same_results from_tar built
  ;;
zip)
  wine=$4 objdump=$5
  cpack -G ZIP --config "$build/CPackConfig.cmake" -B "$scratch/pk" >/dev/null
  zip=$(ls "$scratch"/pk/*.zip) || fail "no .zip made"
  mkdir "$scratch/unzipped"
  (cd "$scratch/unzipped" && cmake -E tar xf "$zip")
  top=$(ls -d "$scratch"/unzipped/*/)
  for p in TX_VIEW.EXE TX_CLEAN.EXE; do
    need_file "$top/bin/$p"
    dlls=$("$objdump" -p "$top/bin/$p" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'a-z' 'A-Z' | sort -u)
    for dll in $dlls; do
      case $dll in
      KERNEL32.DLL | ADVAPI32.DLL | MSVCRT.DLL) ;;
      *) fail "$p needs $dll" ;;
      esac
    done
  done
  check_manual "$top/share/man/man1"
  need_file "$top/share/doc/torvexal-tools/README.md"

  run_view "$build/viewer/TX_VIEW.EXE" built "$wine"
  run_clean "$build/stripper/TX_CLEAN.EXE" built "$wine"
  run_view "$top/bin/TX_VIEW.EXE" installed "$wine"
  run_clean "$top/bin/TX_CLEAN.EXE" installed "$wine"
  same_results installed built
  ;;
*)
  fail "unknown mode $mode"
  ;;
esac
echo "packages install and run"

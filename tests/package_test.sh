#!/bin/sh
# Makes the packages of a build with CPack, unpacks them into a scratch root
# the way a sysop installs them, checks what is in them, and runs the
# installed programs.
#
#   package_test.sh deb BUILD-DIR SOURCE-DIR ARCH HARDENED [LAUNCHER [CROSS-ROOT]]
#   package_test.sh zip BUILD-DIR SOURCE-DIR WINE OBJDUMP
#
# deb: the .deb goes in with dpkg -x and the .tar.gz with tar; the .deb must
# be for Debian architecture ARCH, depend on the packages of every library
# the programs load, carry the licence as its copyright file, its changelog,
# gzipped manual pages for every name of the programs and the board's
# example files, have an extended description in lines of at most 80
# characters, and pass lintian (where it is installed) with no error and no
# warning. HARDENED, when not "no", names the compiler (CMake's id: GNU,
# Clang) that built the programs with Debian's usual hardening (bind-now,
# read-only relocations, stack protection, checked calls). A build
# for another processor names the launcher that runs its programs here
# (qemu-user, or the target's dynamic loader) and the root of its cross
# libraries. zip: the Windows .zip, with its files at the top in Windows'
# ways (CR LF texts, the manual pages as plain text, FILE_ID.DIZ), whose
# programs run under Wine and may need no DLL beyond the system's own. The
# installed programs must give the same bytes as the built ones (whose
# output the other tests check).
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
# The manual pages, gzipped, for the upper-case names and the lower-case
# links alike, each the page of the sources.
check_manual() {
  for page in TX_VIEW TX_CLEAN; do
    lower=$(echo $page | tr 'A-Z' 'a-z')
    for name in $page $lower; do
      need_file "$1/$name.1.gz"
      gzip -dc "$1/$name.1.gz" | cmp -s - "$src/man/$page.1" ||
        fail "$name.1.gz is not man/$page.1"
    done
    if command -v groff >/dev/null; then
      warnings=$(gzip -dc "$1/$page.1.gz" | LC_ALL=C groff -man -ww -z 2>&1)
      [ -z "$warnings" ] || fail "$page.1.gz: $warnings"
      # A message that ends in a full stop ends the sentence it closes.
      doubled=$(gzip -dc "$1/$page.1.gz" | LC_ALL=C groff -man -Tascii -P-cbou 2>/dev/null |
        grep -E '[^.]\.\.([^.]|$)' || true)
      [ -z "$doubled" ] || fail "$page.1.gz: a doubled full stop: $doubled"
    fi
  done
}
# The documents of share/doc/torvexal-tools: the README and docs/, the
# board's example files as they stand in the sources, and the licence as a
# machine-readable copyright file whose Expat paragraph is LICENSE, each
# line indented by a space, an empty line as " .".
check_docs() {
  doc=$1
  need_file "$doc/README.md"
  cmp -s "$doc/README.md" "$src/README.md" || fail "README.md is not the sources' README"
  for f in "$src"/docs/*; do
    cmp -s "$doc/docs/${f##*/}" "$f" || fail "docs/${f##*/} is missing or not the sources'"
  done
  for f in "$src"/examples/board/*; do
    cmp -s "$doc/examples/${f##*/}" "$f" || fail "examples/${f##*/} is missing or not the sources'"
  done
  need_file "$doc/copyright"
  head -n 1 "$doc/copyright" |
    grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "the copyright file is not in the machine-readable format"
  grep -qx 'Copyright: 2026 The TX_VIEW and TX_CLEAN developers' "$doc/copyright" ||
    fail "the copyright file names no copyright holder"
  awk '{ print ($0 == "" ? " ." : " " $0) }' "$src/LICENSE" >"$scratch/license.expected"
  # The second "License: Expat" heads the licence's own paragraph, the last.
  awk 'text { print } /^License: Expat$/ && ++n == 2 { text = 1 }' "$doc/copyright" >"$scratch/license.got"
  cmp -s "$scratch/license.got" "$scratch/license.expected" ||
    fail "the copyright file's Expat paragraph is not LICENSE"
}

cd "$scratch"
case $mode in
deb)
  arch=$4 hardened=$5 launcher=${6:-} root=${7:-}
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
  check_docs "$usr/share/doc/torvexal-tools"
  gzip -dc "$usr/share/doc/torvexal-tools/changelog.gz" >"$scratch/changelog" ||
    fail "no changelog.gz"
  cmp -s "$scratch/changelog" "$src/packaging/changelog" || fail "changelog.gz is not packaging/changelog"
  version=$(dpkg-deb -f "$deb" Version)
  head -n 1 "$scratch/changelog" | grep -q "^torvexal-tools ($version) " ||
    fail "the changelog's last entry is not version $version"
  dpkg-deb -f "$deb" Package | grep -qx torvexal-tools || fail "wrong package name"
  long=$(dpkg-deb -f "$deb" Description | awk 'length > 80')
  [ -z "$long" ] || fail "description lines longer than 80 characters: $long"
  [ "$(dpkg-deb -f "$deb" Description | wc -l)" -gt 1 ] || fail "no extended description"
  if [ "$hardened" != no ]; then
    # _FORTIFY_SOURCE leaves a checked call (__memmove_chk, __snprintf_chk)
    # only where the size of the buffer written is known and the length is
    # not, and which calls it checks is the compiler's. g++ checks the
    # snprintf into a buffer of known size that both programs make their
    # run-time error report with, so each program must show checked calls.
    # With clang, glibc's headers check no snprintf in C++ (they need a
    # builtin only g++ has), only calls such as memcpy and memmove, and
    # after link-time inlining clang 14 leaves one of those checked in
    # TX_CLEAN but none in TX_VIEW against libstdc++ (against libc++ in
    # both): there the two programs together must show checked calls.
    case $hardened in
    GNU | Clang) ;;
    *) fail "hardening by a compiler whose checked calls are not known here: $hardened" ;;
    esac
    checked=
    for p in TX_VIEW TX_CLEAN; do
      readelf -lW "$usr/bin/$p" | grep -q GNU_RELRO || fail "$p: no read-only relocations (relro)"
      readelf -d "$usr/bin/$p" | grep -q 'FLAGS.*BIND_NOW' || fail "$p: not bound at load time (bind-now)"
      objdump -T "$usr/bin/$p" | grep -q '__stack_chk_fail' || fail "$p: no stack protection"
      if objdump -T "$usr/bin/$p" | grep -Eq '__[a-z0-9_]+_chk( |$)'; then
        checked=yes
      elif [ "$hardened" = GNU ]; then
        fail "$p: no checked C library calls"
      fi
    done
    [ -n "$checked" ] || fail "no checked C library calls in either program"
  fi
  if command -v lintian >/dev/null; then
    # What lintian says below an error or a warning (information, pedantic
    # hints) is shown but does not fail.
    if ! lintian --fail-on error,warning "$deb" >"$scratch/lintian" 2>&1; then
      cat "$scratch/lintian" >&2
      fail "lintian found errors or warnings in the .deb, or could not read it"
    fi
    echo "lintian on ${deb##*/}:"
    cat "$scratch/lintian"
  else
    echo "lintian is not installed: the .deb is not checked by it"
  fi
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
  check_docs "$top/share/doc/torvexal-tools"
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
  top=$scratch/unzipped
  # Every file at the top of the archive, and no other.
  got=$(cd "$top" && find . -mindepth 1 | sed 's|^\./||' | sort | tr '\n' ' ')
  want="BOARDS.TXT CHANGES.TXT FILE_ID.DIZ LICENSE.TXT README.TXT SAMPLE.ANS SAMPLE.ASC TX_CLEAN.EXE TX_CLEAN.TXT TX_DOOR.CMD TX_TASK.CMD TX_VIEW.EXE TX_VIEW.TXT "
  [ "$got" = "$want" ] || fail "the .zip holds: $got; it should hold: $want"
  for p in TX_VIEW.EXE TX_CLEAN.EXE; do
    dlls=$("$objdump" -p "$top/$p" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'a-z' 'A-Z' | sort -u)
    for dll in $dlls; do
      case $dll in
      KERNEL32.DLL | ADVAPI32.DLL | MSVCRT.DLL) ;;
      *) fail "$p needs $dll" ;;
      esac
    done
  done
  # Texts as Windows shows them: every line ended by CR LF, printable ASCII
  # only (no escape sequences, no overstriking for bold).
  for f in BOARDS.TXT CHANGES.TXT FILE_ID.DIZ LICENSE.TXT README.TXT TX_CLEAN.TXT TX_DOOR.CMD TX_TASK.CMD TX_VIEW.TXT; do
    [ -s "$top/$f" ] || fail "$f is empty"
    [ "$(tail -c 2 "$top/$f" | od -An -c | tr -d ' ')" = '\r\n' ] || fail "$f does not end in CR LF"
    bare=$(tr -d '\r' <"$top/$f" | wc -l)
    ended=$(grep -c "$(printf '\r')\$" "$top/$f")
    [ "$bare" -eq "$ended" ] || fail "$f: $((bare - ended)) lines not ended by CR LF"
    ! LC_ALL=C grep -q "$(printf '[^ -~\r]')" "$top/$f" || fail "$f holds bytes other than printable ASCII"
  done
  sed 's/$/\r/' "$src/LICENSE" | cmp -s - "$top/LICENSE.TXT" || fail "LICENSE.TXT is not LICENSE"
  sed 's/$/\r/' "$src/packaging/changelog" | cmp -s - "$top/CHANGES.TXT" || fail "CHANGES.TXT is not the changelog"
  sed -e 's/$/\r/' -e 's|½|1/2|g' -e 's|×|x|g' "$src/docs/boards.md" | cmp -s - "$top/BOARDS.TXT" ||
    fail "BOARDS.TXT is not docs/boards.md"
  # One release number: the zip's, in its first lines; FILE_ID.DIZ names the
  # one Windows the programs are for, as the zip's name does.
  version=$(echo "${zip##*/}" | sed -n 's/^torvexal-tools-\([0-9.]*\)-windows-.*/\1/p')
  for f in README.TXT FILE_ID.DIZ; do
    head -n 1 "$top/$f" | grep -qF "TX_VIEW and TX_CLEAN $version for Windows" ||
      fail "$f does not begin with the release $version"
  done
  grep -qF "This is release $version " "$top/README.TXT" || fail "README.TXT does not say which number is the release's"
  case ${zip##*/} in
  *-x86_64.zip) bits="64-bit Windows (x86-64)" ;;
  *-i686.zip) bits="32-bit Windows (i686)" ;;
  *) fail "a zip for no known Windows: ${zip##*/}" ;;
  esac
  tr -d '\r' <"$top/FILE_ID.DIZ" | tr '\n' ' ' | grep -qF "$bits" || fail "FILE_ID.DIZ does not say it is for $bits"
  for f in TX_DOOR.CMD TX_TASK.CMD; do
    cmp -s "$top/$f" "$src/examples/board/$f" || fail "$f is not examples/board/$f"
  done
  # A file area shows FILE_ID.DIZ: at most 10 lines of at most 45 characters.
  [ "$(wc -l <"$top/FILE_ID.DIZ")" -le 10 ] || fail "FILE_ID.DIZ has more than 10 lines"
  long=$(tr -d '\r' <"$top/FILE_ID.DIZ" | awk 'length > 45')
  [ -z "$long" ] || fail "FILE_ID.DIZ lines longer than 45 characters: $long"
  # The manual pages as text: each heading of the page in its place, the
  # synopsis as the source gives it.
  for page in TX_VIEW TX_CLEAN; do
    for heading in $(sed -n 's/^\.SH \([A-Z]*\).*/\1/p' "$src/man/$page.1"); do
      grep -q "^$heading" "$top/$page.TXT" || fail "$page.TXT has no $heading section"
    done
    grep -q "^       $page " "$top/$page.TXT" || fail "$page.TXT has no synopsis line"
  done
  # README.TXT says how to call both programs, their exit codes and the
  # batch files.
  for text in "TX_VIEW txt-dir upload-log download-log full-name-of-user" "TX_CLEAN logfile ..." \
    "Exit codes" "TX_DOOR.CMD NODE DROPFILE" "TX_TASK.CMD"; do
    grep -qF "$text" "$top/README.TXT" || fail "README.TXT does not say: $text"
  done

  run_view "$build/viewer/TX_VIEW.EXE" built "$wine"
  run_clean "$build/stripper/TX_CLEAN.EXE" built "$wine"
  run_view "$top/TX_VIEW.EXE" installed "$wine"
  run_clean "$top/TX_CLEAN.EXE" installed "$wine"
  same_results installed built
  # The sample page is the page the programs write now from the example logs.
  for f in ANS ASC; do
    cmp -s "$top/SAMPLE.$f" "$scratch/built/txt/TX_VIEW.$f" || fail "SAMPLE.$f is not the page TX_VIEW writes now"
  done
  ;;
*)
  fail "unknown mode $mode"
  ;;
esac
echo "packages install and run"

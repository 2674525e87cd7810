#!/bin/sh
# Checks that the tool each named Debian package brings works here: a
# compiler compiles a program that then runs, Wine starts a 64-bit and a
# 32-bit Windows program, qemu-user runs an ARM program. A package that is
# installed but whose tool fails is named, with what failed, and the script
# exits 1 after checking the rest. Packages it knows no check for pass.
#
#   scripts/check-tools.sh wine64 wine32:i386 qemu-user ...
set -u
work=$(mktemp -d "${TMPDIR:-/tmp}/txtools-XXXXXX") || exit 1
prefix=""
cleanup() {
  if [ -n "$prefix" ] && [ -d "$prefix" ]; then WINEPREFIX=$prefix wineserver -k 2>/dev/null; fi
  rm -rf "$work"
}
trap cleanup EXIT
failed=0

# works PACKAGE WHAT COMMAND...: runs the command, its output kept aside;
# when it fails, says which package's tool failed and how, and is false.
works() {
  package=$1 what=$2
  shift 2
  "$@" >"$work/out" 2>&1 && return 0
  echo "check-tools: $what failed, though the package $package is installed:" >&2
  sed -n '1,5s/^/  /p' "$work/out" >&2
  echo "  (reinstall it: apt-get install --reinstall $package)" >&2
  failed=1
  return 1
}

# A C program that ends with exit code 7, so that a run that does nothing
# does not pass.
printf 'int main(void) { return 7; }\n' >"$work/seven.c"
printf '#include <string>\nint main() { return std::string("1234567").size(); }\n' >"$work/seven.cpp"
exits_7() {
  "$@"
  [ $? -eq 7 ]
}
# A compiler that exits 0 must also have made its program.
compiles() { # compiler source output [flags...]
  compiler=$1 source=$2 output=$3
  shift 3
  rm -f "$output"
  "$compiler" "$@" "$source" -o "$output" && [ -s "$output" ]
}
# runs_7 COMPILER SOURCE OUTPUT [FLAGS...]: compiles the program, which then
# has to run and end with 7.
runs_7() {
  compiles "$@" && exits_7 "$3"
}
# built COMPILER OUTPUT: a program to run another package's tool on, made
# by the compiler of a package checked before; false when there is none.
built() {
  [ -s "$2" ] && return 0
  command -v "$1" >/dev/null || return 1
  case "$2" in
    *.exe) compiles "$1" "$work/seven.cpp" "$2" -static ;;
    *) compiles "$1" "$work/seven.c" "$2" ;;
  esac
} 2>/dev/null
# Wine, in a prefix of its own made for the check, so that nothing of the
# user's own prefix is touched.
wine_runs() { # program.exe
  [ -n "$prefix" ] || {
    prefix=$work/wine
    # The prefix takes the processors Wine has: a WINEARCH of the user's
    # would make a 32-bit one, where a 64-bit program cannot start.
    unset WINEARCH
    export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  }
  exits_7 wine "$1" </dev/null
}

for package in "$@"; do
  case "$package" in
    cmake) works "$package" "cmake --version" cmake --version ;;
    ninja-build) works "$package" "ninja --version" ninja --version ;;
    g++) works "$package" "g++ compiling a program that runs" \
      runs_7 g++ "$work/seven.cpp" "$work/native" -std=c++20 ;;
    fiu-utils) works "$package" "fiu-run starting a program" fiu-run -x true ;;
    acl) works "$package" "getfacl reading a file's access control list" getfacl -n "$work/seven.c" ;;
    attr) works "$package" "getfattr listing a file's attributes" getfattr -d "$work/seven.c" ;;
    file) works "$package" "file naming a program's type" \
      sh -c "file --brief --dereference /bin/sh | grep -q ELF" ;;
    dpkg-dev) works "$package" "dpkg-architecture" dpkg-architecture -qDEB_HOST_ARCH ;;
    groff-base) works "$package" "groff reading a manual page" \
      sh -c "printf '.TH T 1\n.SH NAME\nt\n' | groff -man -z -ww" ;;
    ansilove) works "$package" "ansilove rendering a display file" \
      sh -c "printf 'x\r\n' >'$work/a.ans' && ansilove -q -o '$work/a.png' '$work/a.ans' && [ -s '$work/a.png' ]" ;;
    g++-mingw-w64-x86-64) works "$package" "x86_64-w64-mingw32-g++-posix compiling a Windows program" \
      compiles x86_64-w64-mingw32-g++-posix "$work/seven.cpp" "$work/seven64.exe" -static ;;
    g++-mingw-w64-i686) works "$package" "i686-w64-mingw32-g++-posix compiling a Windows program" \
      compiles i686-w64-mingw32-g++-posix "$work/seven.cpp" "$work/seven32.exe" -static ;;
    wine) works "$package" "wine --version" wine --version ;;
    wine64)
      if built x86_64-w64-mingw32-g++-posix "$work/seven64.exe"; then
        works "$package" "Wine starting a 64-bit Windows program" wine_runs "$work/seven64.exe"
      fi
      ;;
    wine32:i386)
      if built i686-w64-mingw32-g++-posix "$work/seven32.exe"; then
        works "$package" "Wine starting a 32-bit Windows program" wine_runs "$work/seven32.exe"
      fi
      ;;
    g++-aarch64-linux-gnu | g++-arm-linux-gnueabihf)
      triple=${package#g++-}
      works "$package" "$triple-gcc compiling a program" compiles "$triple-gcc" "$work/seven.c" "$work/$triple"
      ;;
    g++-i686-linux-gnu)
      if works "$package" "i686-linux-gnu-gcc compiling a program" \
        compiles i686-linux-gnu-gcc "$work/seven.c" "$work/i686"; then
        works "$package" "the i386 loader running an i386 program" \
          exits_7 /usr/i686-linux-gnu/lib/ld-linux.so.2 --library-path /usr/i686-linux-gnu/lib "$work/i686"
      fi
      ;;
    qemu-user)
      for cpu in aarch64:aarch64-linux-gnu arm:arm-linux-gnueabihf; do
        triple=${cpu#*:}
        if built "$triple-gcc" "$work/$triple"; then
          works "$package" "qemu-${cpu%%:*} running an ARM program" \
            exits_7 "qemu-${cpu%%:*}" -L "/usr/$triple" "$work/$triple"
        fi
      done
      ;;
    lintian) works "$package" "lintian --version" lintian --version ;;
    logrotate) works "$package" "logrotate --version" logrotate --version ;;
    systemd) works "$package" "systemd-analyze calendar" systemd-analyze calendar daily ;;
    nodejs) works "$package" "node running a script" exits_7 node -e "process.exit(7)" ;;
    clang) works "$package" "clang compiling a program that runs" runs_7 clang "$work/seven.c" "$work/clang" ;;
    libc++-14-dev) works "$package" "clang++ -stdlib=libc++ compiling a program that runs" \
      runs_7 clang++ "$work/seven.cpp" "$work/libcxx" -std=c++20 -stdlib=libc++ ;;
    googletest) works "$package" "GoogleTest's sources in /usr/src/googletest" \
      test -f /usr/src/googletest/CMakeLists.txt ;;
    libclang-rt-14-dev) works "$package" "clang linking a libFuzzer harness" \
      sh -c "printf '#include <stddef.h>\n#include <stdint.h>\nint LLVMFuzzerTestOneInput(const uint8_t *d, size_t n) { (void)d; (void)n; return 0; }\n' >'$work/f.c' &&
        clang -fsanitize=fuzzer,address '$work/f.c' -o '$work/fuzz'" ;;
  esac
done
exit $failed

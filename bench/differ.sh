#!/bin/sh
# Differential run of two builds of TX_VIEW: over the same logs, both must
# write the same reports (TX_VIEW.ASC and TX_VIEW.ANS, byte for byte), the
# same console text on standard output and standard error, and end with the
# same exit code. For a change that must not change what TX_VIEW makes, such
# as one to how it reads its logs.
#
#   bench/differ.sh [--launcher 'WORDS'] GEN_LOG OLD_TX_VIEW NEW_TX_VIEW
#
# GEN_LOG is bench/gen_log of a build for this machine; the two programs
# may be of any build, run through the launcher's words (wine for a Windows
# build). The logs, in a directory of their own, removed after:
#   gen-*      generated logs of each profile (bench/gen_log): rare, unlike
#              and alike names, as written and copied 4 KiB at a time (which
#              the system keeps in small pages, and TX_VIEW reads instead
#              of mapping once its windows show that);
#   seams      the user's name across each seam of TX_VIEW's 4 MiB windows
#              (where the next window starts at the page of the kept line)
#              and across each line of the 2 MiB grid the windows are
#              mapped from, at each offset from the seam that keeps the line
#              for the next window; the lines that carry it short and past
#              255 bytes (the name then before byte 255 or after it), their
#              line ends CR LF split at the seam, a lone CR, CR LF; around
#              them lines of other users with every line end;
#   seams-z    the same with a Ctrl-Z past the second seam;
#   dense      the name in nearly every line, at every offset, with every
#              line end, so that every seam of a window or a read falls
#              inside a line that carries it or next to one;
#   long       lines longer than a window (4 MiB) and than the read buffer
#              (256 KiB), carrying the name in their first 255 bytes and
#              later, and a Ctrl-Z inside a long line;
# each given as both logs, and in pairs, for two names; then a log that is
# missing, and the usage text.
set -eu
launcher=""
if [ "${1-}" = --launcher ]; then
  launcher="$2"
  shift 2
fi
[ $# -eq 3 ] || {
  echo "usage: bench/differ.sh [--launcher 'WORDS'] GEN_LOG OLD_TX_VIEW NEW_TX_VIEW" >&2
  exit 2
}
gen=$(realpath "$1")
old=$(realpath "$2")
new=$(realpath "$3")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
export LC_ALL=C

for p in "rare 1 0.00002" "unlike 2 0.01" "alike 3 0.01 --alike"; do
  # shellcheck disable=SC2086 # the profile's words: name, seed, share, flag
  set -- $p
  "$gen" --size 48M --seed "$2" --share "$3" ${4-} "gen-$1"
done
"$gen" --size 200M --seed 4 --share 0.01 gen-big
for log in gen-rare gen-big; do dd if="$log" of="$log-small" bs=4k status=none; done

# seams: the windows are simulated as TX_VIEW cuts them (the offsets of
# its maps, under strace, are the seams' here). A window of W bytes starts
# at the page of the line it keeps; the places of the last m - 1 bytes wait
# for the next window, so a name that starts at most 9 bytes before the
# window's end (m = 11) keeps its line, whose start gives the next window.
awk -v size=$((24 * 1024 * 1024)) 'BEGIN {
  name = "Al Vorquist"; W = 4194304; G = 2097152; P = 4096
  split("Bob Smith|Mary Kettle|Al Vorquin|Alan Voss|Al Vorq|Sven Berg", users, "|")
  split("\r\n|\r|\r\n|\r\r\n|\n\r\n", ends, "|")
  pos = 0; seam = W; grid = G; k = 0; n = 0
  while (pos < size) {
    target = seam < grid ? seam : grid
    # The line across target starts r bytes before it: its name then
    # stands well inside its first 255 bytes, at their end, or past them.
    r = k % 7 == 3 ? 500 : (k % 2 ? 60 : 245)
    if (target - pos <= r + 700) {
      # A line of other users up to r bytes before target, then the line
      # whose name starts d bytes before it.
      fill = target - pos - r
      if (fill >= 40) {
        line = sprintf("%02d-Apr-95 11:11 D:\\UP\\PAD.ARJ - Bob Smith", 1 + k % 28)
        printf "%s%" (fill - length(line) - 2) "s\r\n", line, ""
        pos += fill
      }
      d = k % 10
      head = sprintf("%02d-Mar-94 14:%02d C:\\FILES\\S%d.ZIP - ", 1 + k % 28, k % 60, k)
      pad = target - d - pos - length(head)
      if (pad < 0) pad = 0
      line = head sprintf("%" pad "s", "") name
      if (k % 4 == 0) line = line " - see D:\\OLD\\X"
      if (k % 7 == 5) line = line sprintf("%300s", "")
      e = k % 3 == 1 ? "\r" : "\r\n"
      # A CR LF split at the seam: the CR its last byte.
      if (k % 5 == 2 && pos + length(line) < target) {
        line = line sprintf("%" (target - 1 - pos - length(line)) "s", "")
        e = "\r\n"
      }
      printf "%s%s", line, e
      if (target == seam) seam = pos - pos % P + W
      if (target == grid) grid += G
      if (grid <= seam && seam - grid < 1500) grid += G
      pos += length(line) + length(e)
      k++
      continue
    }
    line = sprintf("%02d-Apr-95 %02d:%02d D:\\UP\\F%d.ARJ - %s", 1 + n % 28, n % 24, n % 60,
                   n, users[1 + n % 6])
    if (n % 97 == 5) line = line " - note:\nsecond part"
    if (n % 211 == 7) line = line sprintf("%400s", "") name
    e = ends[1 + n % 5]
    printf "%s%s", line, e
    pos += length(line) + length(e)
    n++
  }
}' > seams
z=$((8 * 1024 * 1024 + 5000))
{ head -c "$z" seams; printf '\032'; tail -c +$((z + 1)) seams; } > seams-z

# dense: the name after a run of letters of every length from 0 to 299, so
# that it stands at every offset of a line, before byte 255 and after it.
awk -v size=$((40 * 1024 * 1024)) 'BEGIN {
  split("\r\n|\r|\r\n|\r\r\n|\n\r\n|\r\n", ends, "|")
  pos = 0; n = 0
  while (pos < size) {
    line = sprintf("%02d-May-96 %02d:%02d E:\\D\\G%d.LZH - ", 1 + n % 28, n % 24, n % 60, n)
    line = line sprintf("%" (n * 7 % 300) "s", "") (n % 13 == 0 ? "Al Vorquin" : "Al Vorquist")
    e = ends[1 + n % 6]
    printf "%s%s", line, e
    pos += length(line) + length(e)
    n++
  }
}' > dense
dd if=dense of=dense-small bs=4k status=none

# long: lines longer than a window and than the read buffer.
awk 'function run(c, n,   s) { s = sprintf("%" n "s", ""); gsub(/ /, c, s); return s }
BEGIN {
  printf "01-Jun-97 10:00 C:\\L\\A.ZIP - Al Vorquist %s\r\n", run("a", 5 * 1024 * 1024)
  for (i = 0; i < 2000; i++) printf "02-Jun-97 10:%02d C:\\L\\B%d.ZIP - Al Vorquist\r\n", i % 60, i
  printf "03-Jun-97 11:00 C:\\L\\C.ZIP - %s Al Vorquist %s\r\n", run("b", 230), run("c", 300 * 1024)
  printf "04-Jun-97 11:00 C:\\L\\D.ZIP - %s Al Vorquist\r\n", run("d", 300 * 1024)
  for (i = 0; i < 2000; i++) printf "05-Jun-97 12:%02d C:\\L\\E%d.ZIP - Al Vorquist\r", i % 60, i
  printf "06-Jun-97 13:00 C:\\L\\F.ZIP - Al Vorquist %s\032%s\r\n", run("e", 1024 * 1024), run("f", 10)
  for (i = 0; i < 100; i++) printf "07-Jun-97 14:%02d C:\\L\\G%d.ZIP - Al Vorquist\r\n", i % 60, i
}' > long

run() {  # run PROGRAM TAG ARGS...: reports and console text into out-TAG/
  prog=$1 tag=$2
  shift 2
  rm -rf "out-$tag" && mkdir -p "out-$tag/txt"
  code=0
  # shellcheck disable=SC2086 # the launcher's words
  $launcher "$prog" "out-$tag/txt" "$@" >"out-$tag/stdout" 2>"out-$tag/stderr" </dev/null ||
    code=$?
  echo "$code" >"out-$tag/code"
}

runs=0
failed=0
compare() {  # compare WHAT ARGS...
  what=$1
  shift
  run "$old" old "$@"
  run "$new" new "$@"
  runs=$((runs + 1))
  if diff -r out-old out-new >/dev/null; then
    # Table lines: the rows and the two column headings.
    lines=$(cat out-new/txt/TX_VIEW.ASC 2>/dev/null | grep -c "$(printf '\263')" || true)
    printf 'same: %s (%s table lines, exit %s)\n' "$what" "$lines" "$(cat out-new/code)"
  else
    failed=$((failed + 1))
    printf 'DIFFERENT: %s\n' "$what"
    diff -r out-old out-new | head -n 5 || true
  fi
}

logs="gen-rare gen-rare-small gen-unlike gen-alike gen-big gen-big-small seams seams-z dense dense-small long"
for name in "Al Vorquist" "Al Vorq"; do
  for log in $logs; do
    compare "$log, $name" "$log" "$log" "$name"
  done
  compare "seams and dense, $name" seams dense-small "$name"
  compare "long and seams-z, $name" long seams-z "$name"
done
compare "a missing log" seams no-such-log "Al Vorquist"
compare "the usage text" seams dense
echo "$runs runs, $failed different"
[ "$failed" -eq 0 ]

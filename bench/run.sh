#!/bin/sh
# Whole-process benchmark: TX_VIEW and TX_CLEAN against the tools a sysop
# would use instead, on generated 1 GiB logs, side by side in one run, with
# standard error not a terminal. Prints each command's median and every
# ratio, then the peak memory of both programs on a 1 MiB and a 4 GiB log.
#
#   bench/run.sh [--runs N] [--no-memory]
#
# Two logs of 99 other users each: one whose names are unlike the user's,
# one whose names start with the user's first letters ("Al Vorquin", "Alan
# Voss", "Al Vorq"). TX_VIEW gets each as both its upload and its download
# log, so it is timed against two runs of the other tools.
#
# Work files go to build/bench/ (about 8 GiB with the memory check).
set -eu
cd "$(dirname "$0")/.."
runs=5
memory=yes
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs="$2"; shift 2 ;;
    --no-memory) memory=no; shift ;;
    *) echo "usage: bench/run.sh [--runs N] [--no-memory]" >&2; exit 2 ;;
  esac
done

scripts/install-deps.sh hyperfine time gawk ripgrep
cmake --preset release >/dev/null
cmake --build --preset release --target TX_VIEW TX_CLEAN gen_log >/dev/null

bin=$(pwd)/build/release
work=build/bench
mkdir -p "$work/txt"
cd "$work"
name="Al Vorquist"
[ -f unlike1g ] || "$bin/bench/gen_log" --size 1G --seed 1 --share 0.01 --name "$name" unlike1g
[ -f alike1g ] || "$bin/bench/gen_log" --size 1G --seed 1 --share 0.01 --name "$name" --alike alike1g
[ -f log100m ] || head -c 104857600 unlike1g > log100m
for log in unlike1g alike1g; do
  echo "$log: $(wc -c < $log) bytes, $(wc -l < $log) lines, $(LC_ALL=C grep -c -F "$name" $log) naming $name"
done

# Two runs of a searcher over one log, its output to files as TX_VIEW's is.
twice() { echo "sh -c '$1 \"$name\" $2 > out1; $1 \"$name\" $2 > out2'"; }
hyperfine -N --warmup 1 --runs "$runs" --export-csv view.csv \
  --command-name TX_VIEW "$bin/viewer/TX_VIEW txt unlike1g unlike1g $name" \
  --command-name "rg --no-mmap twice" "$(twice "rg --no-mmap -F" unlike1g)" \
  --command-name "rg twice" "$(twice "rg -F" unlike1g)" \
  --command-name "grep -F twice" "$(twice "env LC_ALL=C grep -F" unlike1g)" \
  --command-name "awk" "sh -c \"LC_ALL=C awk '/$name/{n++} END{print n}' unlike1g\""
hyperfine -N --warmup 1 --runs "$runs" --export-csv alike.csv \
  --command-name TX_VIEW "$bin/viewer/TX_VIEW txt alike1g alike1g $name" \
  --command-name "rg --no-mmap twice" "$(twice "rg --no-mmap -F" alike1g)" \
  --command-name "rg twice" "$(twice "rg -F" alike1g)"

# TX_CLEAN rewrites its log, so each run gets a fresh copy, already on disk.
clean="$bin/stripper/TX_CLEAN copy.log"
hyperfine -N --warmup 1 --runs "$runs" --export-csv clean.csv \
  --command-name TX_CLEAN --prepare "sh -c 'cp unlike1g copy.log && sync copy.log'" "$clean" \
  --command-name "cp + sync" --prepare "true" "sh -c 'cp unlike1g cp.copy && sync cp.copy'" \
  --command-name "sed 100 MiB" --prepare "true" \
  "sh -c \"LC_ALL=C sed -E 's/^(.{16}).:([^\\\\\\\\]*\\\\\\\\)*/\\\\1/' log100m > sed.out\""

# A log of ordinary size that nothing writes, with and without a line end
# after its last line: each run gets a fresh copy, on disk, that has then
# not been written for 0.3 s (a log written a moment ago may still be
# getting its last line).
[ -f log1m ] || "$bin/bench/gen_log" --size 1M --seed 2 log1m
[ -f log1m.open ] || head -c $(($(wc -c < log1m) - 2)) log1m > log1m.open
hyperfine -N --warmup 2 --runs $((runs * 6)) --export-csv small.csv \
  --command-name "TX_CLEAN 1 MiB" --prepare "sh -c 'cp log1m s.log && sync s.log && sleep 0.3'" \
  "$bin/stripper/TX_CLEAN s.log" \
  --command-name "TX_CLEAN 1 MiB without the last line end" \
  --prepare "sh -c 'cp log1m.open s.log && sync s.log && sleep 0.3'" "$bin/stripper/TX_CLEAN s.log" \
  --command-name "cp + sync 1 MiB" --prepare "true" "sh -c 'cp log1m s.copy && sync s.copy'"

# A log TX_CLEAN has already cleaned: whatever it does with it, against
# counting its lines.
[ -f cleaned.log ] || { cp unlike1g cleaned.log && "$bin/stripper/TX_CLEAN" cleaned.log >/dev/null; }
before=$(stat -c %i:%Y cleaned.log)
"$bin/stripper/TX_CLEAN" cleaned.log >/dev/null
after=$(stat -c %i:%Y cleaned.log)
if [ "$before" = "$after" ]; then replaced=no; else replaced=yes; fi
hyperfine -N --warmup 1 --runs "$runs" --export-csv cleaned.csv \
  --command-name "TX_CLEAN on a clean log" "$bin/stripper/TX_CLEAN cleaned.log" \
  --command-name "wc -l" "sh -c 'wc -l cleaned.log > wc.out'"

median() { awk -F, -v c="$2" '$1 == c { print $4 }' "$1"; }
v=$(median view.csv TX_VIEW)
rn=$(median view.csv "rg --no-mmap twice"); rm=$(median view.csv "rg twice")
g=$(median view.csv "grep -F twice"); a=$(median view.csv awk)
va=$(median alike.csv TX_VIEW)
rna=$(median alike.csv "rg --no-mmap twice"); rma=$(median alike.csv "rg twice")
c=$(median clean.csv TX_CLEAN); p=$(median clean.csv "cp + sync"); s=$(median clean.csv "sed 100 MiB")
cc=$(median cleaned.csv "TX_CLEAN on a clean log"); w=$(median cleaned.csv "wc -l")
c1=$(median small.csv "TX_CLEAN 1 MiB"); c1o=$(median small.csv "TX_CLEAN 1 MiB without the last line end")
p1=$(median small.csv "cp + sync 1 MiB")
echo
echo "medians (s), unlike names: TX_VIEW $v | rg --no-mmap twice $rn | rg twice $rm | grep -F twice $g | awk $a"
echo "medians (s), alike names:  TX_VIEW $va | rg --no-mmap twice $rna | rg twice $rma"
echo "medians (s): TX_CLEAN $c | cp + sync $p | sed on 100 MiB $s"
echo "medians (s): TX_CLEAN on a clean log $cc | wc -l $w; the clean log replaced: $replaced"
echo "medians (s), 1 MiB: TX_CLEAN $c1 | without the last line end $c1o | cp + sync $p1"
awk -v v="$v" -v rn="$rn" -v rm="$rm" -v g="$g" -v a="$a" -v va="$va" -v rna="$rna" -v rma="$rma" \
    -v c="$c" -v p="$p" -v s="$s" -v cc="$cc" -v w="$w" -v c1="$c1" -v c1o="$c1o" -v p1="$p1" 'BEGIN {
  printf "TX_VIEW / (rg --no-mmap -F twice), unlike names = %.2f   (goal at most 1.0)\n", v / rn
  printf "TX_VIEW / (rg --no-mmap -F twice), alike names  = %.2f   (goal at most 1.0)\n", va / rna
  printf "TX_VIEW / (rg -F twice), unlike names           = %.2f   (moonshot at most 1.0)\n", v / rm
  printf "TX_VIEW / (rg -F twice), alike names            = %.2f\n", va / rma
  printf "TX_VIEW / (grep -F twice)                       = %.2f\n", v / g
  printf "TX_VIEW / awk                                   = %.2f\n", v / a
  printf "TX_CLEAN / (cp + sync)                          = %.2f   (goal at most 1.0)\n", c / p
  printf "TX_CLEAN / (cp + sync), 1 MiB                   = %.2f   (goal at most 2.0)\n", c1 / p1
  printf "TX_CLEAN / (cp + sync), 1 MiB, no last line end = %.2f   (goal at most 2.0)\n", c1o / p1
  printf "TX_CLEAN on a clean log / wc -l                 = %.2f   (goal at most 1.5)\n", cc / w
  printf "sed / TX_CLEAN, per byte                        = %.1f\n", (s * 10.24) / c
}'

if [ "$memory" = yes ]; then
  echo
  [ -f log1m ] || "$bin/bench/gen_log" --size 1M --seed 2 log1m
  [ -f log4g ] || "$bin/bench/gen_log" --size 4G --seed 3 log4g
  for log in log1m log4g; do
    vk=$(/usr/bin/time -f %M "$bin/viewer/TX_VIEW" txt "$log" "$log" $name 2>&1 >/dev/null | tail -n 1)
    cp "$log" mem.copy
    ck=$(/usr/bin/time -f %M "$bin/stripper/TX_CLEAN" mem.copy 2>&1 >/dev/null | tail -n 1)
    echo "peak resident memory on $log: TX_VIEW $vk KiB, TX_CLEAN $ck KiB"
  done
  rm -f mem.copy
fi

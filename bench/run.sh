#!/bin/sh
# Whole-process benchmark: TX_VIEW and TX_CLEAN against the tools a sysop
# would use instead, on one generated 1 GiB log, side by side in one run,
# with standard error not a terminal. Prints each command's median and the
# ratios, then the peak memory of both programs on a 1 MiB and a 4 GiB log.
#
#   bench/run.sh [--runs N] [--no-memory]
#
# Work files go to build/bench/ (about 7 GiB with the memory check).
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

scripts/install-deps.sh hyperfine time gawk
cmake --preset release >/dev/null
cmake --build --preset release --target TX_VIEW TX_CLEAN gen_log >/dev/null

bin=$(pwd)/build/release
work=build/bench
mkdir -p "$work/txt"
cd "$work"
name="Al Vorquist"
[ -f log1g ] || "$bin/bench/gen_log" --size 1G --seed 1 --share 0.01 --name "$name" log1g
[ -f log100m ] || head -c 104857600 log1g > log100m
echo "log: $(wc -c < log1g) bytes, $(wc -l < log1g) lines, $(LC_ALL=C grep -c -F "$name" log1g) naming $name"

view="$bin/viewer/TX_VIEW txt log1g log1g $name"
grep2="sh -c 'LC_ALL=C grep -F \"$name\" log1g > grep1.out; LC_ALL=C grep -F \"$name\" log1g > grep2.out'"
awk1="sh -c \"LC_ALL=C awk '/$name/{n++} END{print n}' log1g\""
clean="$bin/stripper/TX_CLEAN copy.log"
cpsync="sh -c 'cp log1g cp.copy && sync cp.copy'"
sed1="sh -c \"LC_ALL=C sed -E 's/^(.{16}).:([^\\\\\\\\]*\\\\\\\\)*/\\\\1/' log100m > sed.out\""

hyperfine -N --warmup 1 --runs "$runs" --export-csv view.csv \
  --command-name TX_VIEW "$view" \
  --command-name "grep -F twice" "$grep2" \
  --command-name "awk" "$awk1"
# TX_CLEAN rewrites its log, so each run gets a fresh copy, already on disk.
hyperfine -N --warmup 1 --runs "$runs" --export-csv clean.csv \
  --command-name TX_CLEAN --prepare "sh -c 'cp log1g copy.log && sync copy.log'" "$clean" \
  --command-name "cp + sync" --prepare "true" "$cpsync" \
  --command-name "sed 100 MiB" --prepare "true" "$sed1"

median() { awk -F, -v c="$2" '$1 == c { print $4 }' "$1"; }
v=$(median view.csv TX_VIEW); g=$(median view.csv "grep -F twice"); a=$(median view.csv awk)
c=$(median clean.csv TX_CLEAN); p=$(median clean.csv "cp + sync"); s=$(median clean.csv "sed 100 MiB")
echo
echo "medians (s): TX_VIEW $v | grep -F twice $g | awk $a"
echo "medians (s): TX_CLEAN $c | cp + sync $p | sed on 100 MiB $s"
awk -v v="$v" -v g="$g" -v a="$a" -v c="$c" -v p="$p" -v s="$s" 'BEGIN {
  printf "TX_VIEW / (grep -F twice)  = %.2f   (target at most 1.30)\n", v / g
  printf "TX_VIEW / awk              = %.2f\n", v / a
  printf "TX_CLEAN / (cp + sync)     = %.2f   (target at most 1.30)\n", c / p
  printf "sed / TX_CLEAN, per byte   = %.1f   (target at least 20)\n", (s * 10.24) / c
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

#!/bin/sh
# Whole-process benchmark: TX_VIEW and TX_CLEAN against the tools a sysop
# would use instead, on generated 1 GiB logs, side by side in one run, with
# standard error not a terminal. Prints each command's median and every
# ratio, then the peak memory of both programs on a 1 MiB and a 4 GiB log.
#
#   bench/run.sh [--runs N] [--no-memory]
#
# TX_VIEW is timed on three profiles of two different 1 GiB logs, given as
# its upload and its download log, against one call of each searcher over
# both files (ripgrep searches them at once, on two threads with mapped
# files; `rg -j1` is the same on one thread):
#   rare    the user on 1 line in 50,000: the scan alone;
#   unlike  99 other users whose names are unlike the user's, the user on
#           1 % of lines;
#   alike   the same, but many names start with the user's first letters
#           ("Al Vorquin", "Alan Voss", "Al Vorq").
# And on two different 1 MiB logs, against grep -F and ripgrep. Then every
# profile once more on one processor core (TX_VIEW is one thread; the core
# is TX_BENCH_CORE, or the last one): TX_VIEW and ripgrep both confined to
# it with taskset, beside the floor of any scan on that core, the lower of
# two programs that read every byte of both logs once (bench/floor.cpp):
# one maps each log and gives its pages back behind the reads, the other
# reads it into one reused buffer. On one core there is one more profile:
#   small   the rare logs copied 4 KiB at a time, which the system then
#           keeps in small pages, as it keeps a log a door appends to.
# The 1 GiB logs are put in the page cache as the system reads a file in
# (in large pages) before they are timed: each is dropped from it and read
# again; the small-page copies are made afresh.
#
# Then the cost of the release build's hardening: the programs as built
# (hardened) against the same sources built without it (-DTX_HARDEN=OFF, in
# build/bench-unhardened), taken in turns, TX_VIEW on the unlike logs and
# TX_CLEAN on a fresh copy of one.
#
# Work files go to build/bench/ (about 14 GiB with the memory check).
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
cmake --build --preset release --target TX_VIEW TX_CLEAN gen_log scan_floor >/dev/null
plain=$(pwd)/build/bench-unhardened
cmake --preset release -B "$plain" -DTX_HARDEN=OFF -DTX_BUILD_TESTS=OFF >/dev/null
cmake --build "$plain" --target TX_VIEW TX_CLEAN >/dev/null

bin=$(pwd)/build/release
work=build/bench
mkdir -p "$work/txt"
cd "$work"
name="Al Vorquist"
gen() { [ -f "$1" ] || "$bin/bench/gen_log" --size "$2" --seed "$3" --name "$name" $4 "$1"; }
gen rare1g 1G 3 "--share 0.00002"; gen rare1g_b 1G 4 "--share 0.00002"
gen unlike1g 1G 1 "--share 0.01"; gen unlike1g_b 1G 2 "--share 0.01"
gen alike1g 1G 1 "--share 0.01 --alike"; gen alike1g_b 1G 2 "--share 0.01 --alike"
gen log1m 1M 2 ""; gen log1m_b 1M 6 ""
[ -f log100m ] || head -c 104857600 unlike1g > log100m
for log in rare1g rare1g_b unlike1g unlike1g_b alike1g alike1g_b; do
  echo "$log: $(wc -c < $log) bytes, $(wc -l < $log) lines, $(LC_ALL=C grep -c -F "$name" $log) naming $name"
done
# The logs as the system reads a file in, in large pages of its page cache
# (a log just written may be kept in pages of any size), and the small-page
# copies, written 4 KiB at a time.
for log in rare1g rare1g_b unlike1g unlike1g_b alike1g alike1g_b; do
  sync "$log"
  dd if="$log" iflag=nocache count=0 status=none
  cat "$log" > /dev/null
done
for log in rare1g rare1g_b; do
  dd if="$log" of="small_$log" bs=4k status=none
  sync "small_$log"
done

# One profile: TX_VIEW over logs A and B against one call of each searcher
# over both, its output to a file as TX_VIEW's is.
view_profile() {
  hyperfine -N --warmup 2 --runs "$4" --export-csv "$1.csv" \
    --command-name TX_VIEW "$bin/viewer/TX_VIEW txt $2 $3 $name" \
    --command-name "rg" "sh -c 'rg -F \"$name\" $2 $3 > out1'" \
    --command-name "rg -j1" "sh -c 'rg -j1 -F \"$name\" $2 $3 > out1'" \
    --command-name "grep -F" "sh -c 'LC_ALL=C grep -F \"$name\" $2 $3 > out1'"
}
# The same profile on one processor core (TX_VIEW is one thread), with
# ripgrep confined to the same core, against the floor of any scan there: a
# program that maps both logs and reads every byte once (bench/floor.cpp).
core=${TX_BENCH_CORE:-$(($(nproc) - 1))}
one="taskset -c $core"
core_profile() {
  hyperfine -N --warmup 2 --runs "$4" --export-csv "$1-core.csv" \
    --command-name TX_VIEW "$one $bin/viewer/TX_VIEW txt $2 $3 $name" \
    --command-name "rg" "$one sh -c 'rg -F \"$name\" $2 $3 > out1'" \
    --command-name "floor" "$one $bin/bench/scan_floor $2 $3" \
    --command-name "floor (read)" "$one $bin/bench/scan_floor --read $2 $3"
}
for profile in "rare rare1g rare1g_b $runs" "unlike unlike1g unlike1g_b $runs" \
               "alike alike1g alike1g_b $runs" "view1m log1m log1m_b $((runs * 6))"; do
  # shellcheck disable=SC2086 # the profile's words: name, two logs, runs
  view_profile $profile
  # shellcheck disable=SC2086
  core_profile $profile
done
core_profile small small_rare1g small_rare1g_b "$runs"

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

# The hardened programs against the unhardened ones.
hyperfine -N --warmup 2 --runs "$runs" --export-csv hardening.csv \
  --command-name "TX_VIEW hardened" "$bin/viewer/TX_VIEW txt unlike1g unlike1g_b $name" \
  --command-name "TX_VIEW unhardened" "$plain/viewer/TX_VIEW txt unlike1g unlike1g_b $name"
hyperfine -N --warmup 1 --runs "$runs" --export-csv hardening_clean.csv \
  --prepare "sh -c 'cp unlike1g copy.log && sync copy.log'" \
  --command-name "TX_CLEAN hardened" "$bin/stripper/TX_CLEAN copy.log" \
  --command-name "TX_CLEAN unhardened" "$plain/stripper/TX_CLEAN copy.log"

median() { awk -F, -v c="$2" '$1 == c { print $4 }' "$1"; }
c=$(median clean.csv TX_CLEAN); p=$(median clean.csv "cp + sync"); s=$(median clean.csv "sed 100 MiB")
cc=$(median cleaned.csv "TX_CLEAN on a clean log"); w=$(median cleaned.csv "wc -l")
c1=$(median small.csv "TX_CLEAN 1 MiB"); c1o=$(median small.csv "TX_CLEAN 1 MiB without the last line end")
p1=$(median small.csv "cp + sync 1 MiB")
echo
for profile in rare unlike alike view1m; do
  echo "medians (s), TX_VIEW $profile: TX_VIEW $(median $profile.csv TX_VIEW) | rg $(median $profile.csv rg)" \
    "| rg -j1 $(median $profile.csv "rg -j1") | grep -F $(median $profile.csv "grep -F")"
  awk -v p="$profile" -v v="$(median $profile.csv TX_VIEW)" -v r="$(median $profile.csv rg)" \
      -v r1="$(median $profile.csv "rg -j1")" -v g="$(median $profile.csv "grep -F")" 'BEGIN {
    printf "TX_VIEW / rg, %-6s = %.2f   / rg -j1 = %.2f   / grep -F = %.2f%s\n",
           p, v / r, v / r1, v / g, p == "view1m" ? "   (goal at most 0.6)" : ""
  }'
done
for profile in rare unlike alike view1m small; do
  v=$(median $profile-core.csv TX_VIEW); r=$(median $profile-core.csv rg)
  fm=$(median $profile-core.csv floor); fr=$(median $profile-core.csv "floor (read)")
  echo "medians (s), one core ($core), TX_VIEW $profile: TX_VIEW $v | rg $r | floor: mapped $fm, read $fr"
  awk -v p="$profile" -v v="$v" -v r="$r" -v fm="$fm" -v fr="$fr" 'BEGIN {
    f = fm < fr ? fm : fr
    goal = p == "rare" ? "   (goal at most 1.10)" : (p == "small" ? "   (goal at most 1.15)" : "")
    printf "one core: TX_VIEW / rg, %-6s = %.2f   (goal at most 0.85)   TX_VIEW / floor = %.2f%s\n",
           p, v / r, v / f, goal
  }'
done
echo "medians (s): TX_CLEAN $c | cp + sync $p | sed on 100 MiB $s"
echo "medians (s): TX_CLEAN on a clean log $cc | wc -l $w; the clean log replaced: $replaced"
echo "medians (s), 1 MiB: TX_CLEAN $c1 | without the last line end $c1o | cp + sync $p1"
awk -v c="$c" -v p="$p" -v s="$s" -v cc="$cc" -v w="$w" -v c1="$c1" -v c1o="$c1o" -v p1="$p1" 'BEGIN {
  printf "TX_CLEAN / (cp + sync)                          = %.2f   (goal at most 1.0)\n", c / p
  printf "TX_CLEAN / (cp + sync), 1 MiB                   = %.2f   (goal at most 1.5)\n", c1 / p1
  printf "TX_CLEAN / (cp + sync), 1 MiB, no last line end = %.2f   (goal at most 1.5)\n", c1o / p1
  printf "TX_CLEAN on a clean log / wc -l                 = %.2f   (goal at most 1.5)\n", cc / w
  printf "sed / TX_CLEAN, per byte                        = %.1f\n", (s * 10.24) / c
}'
hv=$(median hardening.csv "TX_VIEW hardened"); uv=$(median hardening.csv "TX_VIEW unhardened")
hc=$(median hardening_clean.csv "TX_CLEAN hardened"); uc=$(median hardening_clean.csv "TX_CLEAN unhardened")
echo "medians (s), hardened | unhardened: TX_VIEW $hv | $uv, TX_CLEAN $hc | $uc"
awk -v hv="$hv" -v uv="$uv" -v hc="$hc" -v uc="$uc" 'BEGIN {
  printf "hardened / unhardened: TX_VIEW = %.3f, TX_CLEAN = %.3f   (goal about 1.0)\n", hv / uv, hc / uc
}'

if [ "$memory" = yes ]; then
  echo
  [ -f log1m ] || "$bin/bench/gen_log" --size 1M --seed 2 log1m
  [ -f log4g ] || "$bin/bench/gen_log" --size 4G --seed 3 log4g
  for log in log1m log4g; do
    vk=$(/usr/bin/time -f %M "$bin/viewer/TX_VIEW" txt "$log" "$log" $name 2>&1 >/dev/null | tail -n 1)
    cp "$log" mem.copy
    ck=$(/usr/bin/time -f %M "$bin/stripper/TX_CLEAN" mem.copy 2>&1 >/dev/null | tail -n 1)
    echo "peak resident memory on $log: TX_VIEW $vk KiB, TX_CLEAN $ck KiB   (goal at most 16384 KiB)"
  done
  rm -f mem.copy
fi

#!/bin/sh
# Compares the project's MD5 with md5sum over the same 64 MiB file.
#   bench/md5_vs_md5sum.sh [BUILD_DIR]
# Prints both throughputs (MiB/s, fastest of five rounds each) and the ratio;
# exits 1 when the digests differ or the ratio is below 0.9.
set -eu

build=${1:-build}
bench="$build/bin/md5_bench"
[ -x "$bench" ] || { echo "no $bench: build the md5_bench target first" >&2; exit 2; }

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
data="$dir/data.bin"
head -c 67108864 /dev/urandom > "$data"
rounds=5

# md5sum: the fastest of the rounds, timed around the whole run.
best_ns=0
for _ in $(seq "$rounds"); do
    t0=$(date +%s%N)
    sum=$(md5sum "$data" | cut -d' ' -f1)
    t1=$(date +%s%N)
    ns=$((t1 - t0))
    if [ "$best_ns" -eq 0 ] || [ "$ns" -lt "$best_ns" ]; then best_ns=$ns; fi
done
md5sum_mibs=$(awk -v ns="$best_ns" 'BEGIN { printf "%.1f", 64 / (ns / 1e9) }')

out=$("$bench" "$data" "$rounds")
ours=$(echo "$out" | cut -d' ' -f1)
ours_mibs=$(echo "$out" | awk '{ print $2 }')

ratio=$(awk -v a="$ours_mibs" -v b="$md5sum_mibs" 'BEGIN { printf "%.2f", a / b }')
echo "md5sum:      $md5sum_mibs MiB/s"
echo "lanvora md5: $ours_mibs MiB/s"
echo "ratio:       $ratio"

if [ "$sum" != "$ours" ]; then
    echo "digests differ: md5sum $sum, lanvora $ours" >&2
    exit 1
fi
awk -v r="$ratio" 'BEGIN { exit (r >= 0.9) ? 0 : 1 }' || { echo "below 0.9 of md5sum" >&2; exit 1; }

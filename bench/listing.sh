#!/bin/sh
# Times the port listing on simulated hosts of 64 and 128 ports.
#   bench/listing.sh [BUILD_DIR]
# In one run: `lanvora -i` over 64 ports against `lanvora -v` (start-up and
# version only) on the same host, `lanvora -i` over 128 ports against 64, and
# the peak resident memory of the 128-port listing. Each time is the fastest
# of five rounds. Exits 1 when a goal is missed: the 64-port listing within
# 3 times `-v`, 128 ports within 2.2 times 64 ports, peak memory under 16 MB.
set -eu

build=$(cd "${1:-build}" && pwd)
lanvora="$build/bin/lanvora"
simhost="$build/bin/lanvora-simhost"
for p in "$lanvora" "$simhost"; do
    [ -x "$p" ] || { echo "no $p: build the lanvora and lanvora-simhost targets first" >&2; exit 2; }
done

dir=$(mktemp -d)
# The hosts' semaphore sets (their keys are listed in each host) go with them.
cleanup() {
    for keys in "$dir"/*/sim/sem_keys; do
        [ -f "$keys" ] || continue
        while read -r key; do ipcrm -S "$key" 2>/dev/null || true; done < "$keys"
    done
    rm -rf "$dir"
}
trap cleanup EXIT
"$simhost" --adapters kestra:32 "$dir/h64"
"$simhost" --adapters kestra:64 "$dir/h128"
. "$(dirname "$0")/best_ns.sh"
rounds=5
expect_ports "$dir" "$dir/h128" 128 "the 128-port host"

v64=$(best_ns "$dir" "$dir/h64" -v)
i64=$(best_ns "$dir" "$dir/h64" -i)
i128=$(best_ns "$dir" "$dir/h128" -i)
rss_kb=$( (cd "$dir" && LANVORA_SIM_ROOT="$dir/h128" /usr/bin/time -f '%M' "$lanvora" -i >/dev/null 2>"$dir/rss") || true; tail -n 1 "$dir/rss")

ms() { awk -v ns="$1" 'BEGIN { printf "%.1f", ns / 1e6 }'; }
r_v=$(awk -v a="$i64" -v b="$v64" 'BEGIN { printf "%.2f", a / b }')
r_128=$(awk -v a="$i128" -v b="$i64" 'BEGIN { printf "%.2f", a / b }')
rss_mb=$(awk -v k="$rss_kb" 'BEGIN { printf "%.1f", k / 1024 }')
echo "lanvora -v,  64 ports:  $(ms "$v64") ms"
echo "lanvora -i,  64 ports:  $(ms "$i64") ms  ($r_v x -v; goal <= 3)"
echo "lanvora -i, 128 ports:  $(ms "$i128") ms  ($r_128 x 64 ports; goal <= 2.2)"
echo "peak resident, 128-port listing: $rss_mb MB (goal < 16)"

awk -v a="$r_v" -v b="$r_128" -v m="$rss_mb" 'BEGIN { exit !(a <= 3 && b <= 2.2 && m < 16) }' || {
    echo "a goal was missed" >&2
    exit 1
}

#!/bin/sh
# Times `lanvora -minidump` taking live dumps of 1, 8 and 64 MiB.
#   bench/live_dump.sh [BUILD_DIR] [ROUNDS]
# One simulated host of an R4V adapter (whose driver hands its dump out
# through its dump attribute, 4 KiB a read) and a Kestra adapter (one ethtool
# request for the whole dump). For each size both adapters' dumps are
# replaced by that many random bytes, and each round takes each dump once
# (`-minidump PORT FILE noforce`, ports 1 and 3), checking that the file
# holds the dump. Prints min/median/max of ROUNDS (default 5) wall times per
# size and kind, and the median per MiB. A run is given 120 s.
# Exits 1 when the goal is missed: for each kind, the median time per MiB of
# the 64 MiB dump at most 3 times that of the 8 MiB dump (a time that grows
# with the size, not faster), and every dump taken whole.
set -eu

rounds=${2:-5}
. "$(dirname "$0")/sim_hosts.sh"

"$simhost" --adapters r4v,kestra "$dir/host" >/dev/null
: >"$dir/times"
missed=0

# One taking of the dump of port $1 into $dir/out.bin; its wall time in
# nanoseconds, or "over" when the run did not end within its time. A dump
# whose read has begun is read to its end whatever signal asks the run to
# end, so the bound is kept by SIGKILL.
take() {
    rm -f "$dir/out.bin"
    t0=$(date +%s%N)
    rc=0
    (cd "$dir" && LANVORA_SIM_ROOT="$dir/host" timeout -s KILL 120 "$lanvora" -minidump "$1" out.bin noforce \
        >/dev/null 2>&1) 2>/dev/null || rc=$?
    t1=$(date +%s%N)
    if [ "$rc" -eq 124 ] || [ "$rc" -eq 137 ]; then echo over; else echo $((t1 - t0)); fi
}

for mib in 1 8 64; do
    head -c $((mib * 1048576)) /dev/urandom >"$dir/dump"
    for a in r4v0 kestra0; do cp "$dir/dump" "$dir/host/sim/adapters/$a/fwdump.bin"; done
    for _ in $(seq "$rounds"); do
        for kind in attribute:1 ethtool:3; do
            ns=$(take "${kind#*:}")
            if [ "$ns" != over ] && ! cmp -s "$dir/out.bin" "$dir/dump"; then
                echo "the ${kind%:*} dump of $mib MiB was not taken whole" >&2
                missed=1
            fi
            echo "${kind%:*} $mib $ns" >>"$dir/times"
        done
    done
done

# min / median / max in ms, and the median per MiB, of kind $1 at size $2.
spread() {
    awk -v k="$1" -v m="$2" '$1 == k && $2 == m { print $3 }' "$dir/times" | sort -g | awk -v m="$2" '
$1 == "over" { over = 1; next }
{ v[++n] = $1 / 1e6 }
END {
  if (over || n == 0) { print "over 120 s"; exit }
  med = v[int((n + 1) / 2)]
  printf "%9.1f / %9.1f / %9.1f ms   %7.1f ms per MiB\n", v[1], med, v[n], med / m
}'
}
per_mib() { spread "$1" "$2" | awk '{ print ($1 == "over") ? -1 : $(NF - 3) }'; }

echo "lanvora -minidump, live dump, wall min / median / max of $rounds:"
for kind in attribute ethtool; do
    for mib in 1 8 64; do
        printf "%-9s %2d MiB: %s\n" "$kind" "$mib" "$(spread "$kind" "$mib")"
    done
    p8=$(per_mib "$kind" 8)
    p64=$(per_mib "$kind" 64)
    awk -v a="$p64" -v b="$p8" 'BEGIN { exit !(a >= 0 && b > 0 && a <= 3 * b) }' || missed=1
done

if [ "$missed" -ne 0 ]; then
    echo "the goal was missed" >&2
    exit 1
fi

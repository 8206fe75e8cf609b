#!/bin/sh
# Times the start-up's read of zvqtool.cfg: `lanvora -v` on a simulated host
# without the file against the same run with a 64 GiB sparse one.
#   bench/zvqtool_cfg.sh [BUILD_DIR] [ROUNDS]
# Two hosts are made alike, the second with install/zvqtool.cfg truncated to
# 64 GiB (no disk used). Each round runs `-v` on both, one after the other,
# so that a ratio is taken of two runs made moments apart; min, median and
# max of ROUNDS (default 15) rounds are printed for each time and for the
# ratio, and what one run of each asked of the simulated host (platform
# calls, docs/simulator.md). A run is given 60 s: the file read to its end
# would take minutes.
# Exits 1 when the goal is missed: the median ratio at most 1.5, and at most
# 400 platform calls more with the file.
set -eu

rounds=${2:-15}
. "$(dirname "$0")/sim_hosts.sh"

"$simhost" "$dir/none" >/dev/null
"$simhost" "$dir/large" >/dev/null
rm -f "$dir/none/install/zvqtool.cfg"
truncate -s 64G "$dir/large/install/zvqtool.cfg" || {
    echo "this file system keeps no sparse file of 64 GiB" >&2
    exit 2
}

# Wall time in nanoseconds of one `lanvora -v` on host $1.
wall_ns() {
    t0=$(date +%s%N)
    (cd "$dir" && LANVORA_SIM_ROOT="$1" timeout 60 "$lanvora" -v >/dev/null 2>&1) || true
    t1=$(date +%s%N)
    echo $((t1 - t0))
}

: >"$dir/times"
for _ in $(seq "$rounds"); do
    a=$(wall_ns "$dir/none")
    b=$(wall_ns "$dir/large")
    echo "$a $b" >>"$dir/times"
done

# min/median/max of column $1 of the times (a ratio for column 3).
spread() {
    awk -v c="$1" '{ v = c == 3 ? $2 / $1 : $c / 1e6; print v }' "$dir/times" | sort -g | awk '
{ v[NR] = $1 }
END { printf "%.2f / %.2f / %.2f", v[1], v[int((NR + 1) / 2)], v[NR] }'
}

calls() {
    : >"$1/sim/counters"
    (cd "$dir" && LANVORA_SIM_ROOT="$1" timeout 60 "$lanvora" -v >/dev/null 2>&1) || true
    sed -n 's/^seam_calls=//p' "$1/sim/counters"
}

c_none=$(calls "$dir/none")
c_large=$(calls "$dir/large")
echo "lanvora -v, no zvqtool.cfg:           $(spread 1) ms (min / median / max of $rounds)"
echo "lanvora -v, 64 GiB sparse zvqtool.cfg: $(spread 2) ms"
echo "ratio, round by round:                $(spread 3)"
echo "platform calls of one run:            $c_none without, $c_large with the file"

median=$(spread 3 | awk -F' / ' '{ print $2 }')
awk -v r="$median" -v a="$c_none" -v b="$c_large" 'BEGIN { exit !(r <= 1.5 && b - a <= 400) }' || {
    echo "the goal was missed" >&2
    exit 1
}

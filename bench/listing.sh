#!/bin/sh
# Times the port listing on simulated hosts of every family and a mixed host.
#   bench/listing.sh [BUILD_DIR] [ROUNDS] [KINDS]
# For each host kind (r4v, kestra, vintra, tazmir, and the four mixed in
# turn) three hosts are made, of 64, 128 and 256 listed ports. Each round
# runs, one after the other, `lanvora -v` and `lanvora -i` on the 64-port
# host and `lanvora -i` on the 128-port host, so that a ratio is taken of
# two runs made moments apart; min, median and max of ROUNDS (default 7)
# rounds are printed for each ratio. KINDS (default all five, e.g. "kestra
# vintra") times only those host kinds. Times are CPU time (user and system)
# of the run, which other work on the machine disturbs less than wall time.
# Then the peak resident memory of the listing over 256 ports, and what the
# simulated host was asked for by one 64-port listing: register reads and
# writes, calls of the platform layer, flash bytes read (on a real host each
# of these is a system call or more).
# Exits 1 when a goal is missed: the median of the 64-port listing against
# `-v` at most 3 times (Kestra, Vintra), 4 (Tazmir) or 10 (R4V, mixed);
# 128 ports within 2.1 times 64 ports; peak memory at most 12 MB; at most
# 2 MB of flash read by a 64-port listing, and for R4V at most 1.5 million
# register reads and writes.
set -eu

rounds=${2:-7}
kinds=${3:-r4v kestra vintra tazmir mixed}
. "$(dirname "$0")/sim_hosts.sh"

listed() { (cd "$dir" && LANVORA_SIM_ROOT="$1" "$lanvora" -i 2>/dev/null | grep -c ' CNA: ' || true); }

# Writes host $1 of adapter list $2 (Vintra ports are listed only when the
# tool library is asked to).
make_host() {
    "$simhost" --adapters "$2" "$1" >/dev/null
    case $2 in
    *vintra*) printf 'net.cli.trace.param.vntools.mask.1.bit.4 = L64-1\n' >>"$1/install/lanvora.cfg" ;;
    esac
}

# An adapter list of kind $1 (a family, or "mixed") with $2 listed ports;
# $3 is the ports one round of the kind lists.
adapters_for() {
    n=$(($2 / $3))
    if [ "$1" = mixed ]; then
        list=""
        for _ in $(seq "$n"); do list="$list,r4v,kestra,vintra,tazmir"; done
        echo "${list#,}"
    else
        echo "$1:$n"
    fi
}

# CPU time in microseconds (user and system) of `lanvora ARGS` on host $1,
# as bash's `times` gives it for its children (from getrusage: the shell's
# own `times` may count in clock ticks of 10 ms).
cpu_us() {
    host=$1
    shift
    bash -c 'cd "$1" && LANVORA_SIM_ROOT="$2" "$3" "${@:4}" >/dev/null 2>&1; times' _ "$dir" "$host" "$lanvora" "$@" |
        awk 'NR == 2 {
            split($1, u, /[ms]/)
            split($2, s, /[ms]/)
            printf "%.0f\n", ((u[1] * 60 + u[2]) + (s[1] * 60 + s[2])) * 1000000
        }'
}

# min, median and max of the numbers on stdin.
stats() { sort -g | awk '{ v[NR] = $1 } END { printf "%.2f %.2f %.2f", v[1], v[int((NR + 1) / 2)], v[NR] }'; }

missed=0
note=""
printf '%-7s %-18s %-18s %-8s %-9s %-9s %-9s %s\n' host "-i/-v 64 ports" "128/64 ports" "RSS MB" "reg rd" "reg wr" "calls" "flash KB"
for kind in $kinds; do
    # Listed ports of one adapter (four, one of each family, when mixed).
    if [ "$kind" = mixed ]; then unit_list=r4v,kestra,vintra,tazmir; else unit_list=$kind; fi
    make_host "$dir/$kind-1" "$unit_list"
    unit=$(listed "$dir/$kind-1")
    if [ "$unit" -lt 1 ]; then
        echo "$kind: no port listed" >&2
        exit 1
    fi
    for ports in 64 128 256; do make_host "$dir/$kind-$ports" "$(adapters_for "$kind" "$ports" "$unit")"; done
    # The storage library serves only so many adapters: a family it
    # serves cannot make the larger hosts alone (it is timed in the mixed
    # host), and the mixed host of "128" ports lists somewhat fewer.
    got=$(listed "$dir/$kind-128")
    got64=$(listed "$dir/$kind-64")
    if [ "$got" -le "$got64" ]; then
        printf '%-7s (hosts of 64 and 128 ports list %s and %s: not timed alone)\n' "$kind" "$got64" "$got"
        continue
    fi
    [ "$got" -eq 128 ] || note="$note $kind: the 128-port host lists $got ports."
    : >"$dir/r_v" && : >"$dir/r_128"
    for _ in $(seq "$rounds"); do
        v=$(cpu_us "$dir/$kind-64" -v)
        i64=$(cpu_us "$dir/$kind-64" -i)
        i128=$(cpu_us "$dir/$kind-128" -i)
        awk -v a="$i64" -v b="$v" 'BEGIN { print a / b }' >>"$dir/r_v"
        awk -v a="$i128" -v b="$i64" 'BEGIN { print a / b }' >>"$dir/r_128"
    done
    r_v=$(stats <"$dir/r_v")
    r_128=$(stats <"$dir/r_128")
    rss_kb=$( (cd "$dir" && LANVORA_SIM_ROOT="$dir/$kind-256" /usr/bin/time -f '%M' "$lanvora" -i >/dev/null 2>"$dir/rss") || true
        tail -n 1 "$dir/rss")
    rss=$(awk -v k="$rss_kb" 'BEGIN { printf "%.1f", k / 1024 }')
    # The simulator writes what one run asked of it into this file, when present.
    : >"$dir/$kind-64/sim/counters"
    (cd "$dir" && LANVORA_SIM_ROOT="$dir/$kind-64" "$lanvora" -i >/dev/null 2>&1) || true
    count() { sed -n "s/^$1=//p" "$dir/$kind-64/sim/counters"; }
    flash_kb=$(awk -v b="$(count flash_bytes_read)" 'BEGIN { printf "%.0f", b / 1024 }')
    # shellcheck disable=SC2086
    set -- $r_v $r_128
    printf '%-7s %-18s %-18s %-8s %-9s %-9s %-9s %s\n' "$kind" "$1/$2/$3" "$4/$5/$6" "$rss" \
        "$(count register_reads)" "$(count register_writes)" "$(count seam_calls)" "$flash_kb"
    case $kind in
    kestra | vintra) goal=3 ;;
    tazmir) goal=4 ;;
    *) goal=10 ;;
    esac
    regs=$(($(count register_reads) + $(count register_writes)))
    reg_goal=0
    [ "$kind" = r4v ] && reg_goal=1500000
    awk -v a="$2" -v g="$goal" -v b="$5" -v m="$rss" -v f="$flash_kb" -v r="$regs" -v rg="$reg_goal" \
        'BEGIN { exit !(a <= g && b <= 2.1 && m <= 12 && f <= 2048 && (rg == 0 || r <= rg)) }' || {
        echo "$kind: a goal was missed" >&2
        missed=1
    }
done
echo "(CPU-time ratios min/median/max of $rounds rounds; goals: median -i/-v <= 3 Kestra and Vintra, 4 Tazmir,"
echo " 10 R4V and mixed, 128/64 <= 2.1, RSS at 256 ports <= 12 MB, flash <= 2048 KB, R4V registers <= 1.5 million;"
echo " counts of one 64-port listing)$note"
if [ "$missed" -ne 0 ]; then
    echo "a goal was missed" >&2
    exit 1
fi

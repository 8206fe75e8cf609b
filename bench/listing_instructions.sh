#!/bin/sh
# Counts the instructions of one mixed listing under callgrind.
#   bench/listing_instructions.sh [BUILD_DIR]
# A simulated host of 32 adapters (8 of each family) is written and
# `lanvora -i` lists it, then lists it again under valgrind's callgrind, in
# an empty folder (a store there would be listed instead). Prints the instructions of the
# run and the share of them spent deciding whether a write is a change's
# (plat::setting_fd, which every register write asks). A count, not a time:
# it does not move with the machine's load, but it does with the compiler
# and the C library.
# Exits 1 when a goal is missed: at most 146 million instructions, at most
# 2 % of them in the write check.
set -eu

build=$(cd "${1:-build}" && pwd)
lanvora="$build/bin/lanvora"
simhost="$build/bin/lanvora-simhost"
for p in "$lanvora" "$simhost"; do
    [ -x "$p" ] || { echo "no $p: build the lanvora and lanvora-simhost targets first" >&2; exit 2; }
done
command -v valgrind >/dev/null || { echo "valgrind is not installed" >&2; exit 2; }

dir=$(mktemp -d)
cleanup() {
    if [ -f "$dir/host/sim/sem_keys" ]; then
        while read -r key; do ipcrm -S "$key" 2>/dev/null || true; done <"$dir/host/sim/sem_keys"
    fi
    rm -rf "$dir"
}
trap cleanup EXIT

"$simhost" --adapters r4v:8,kestra:8,vintra:8,tazmir:8 "$dir/host" >/dev/null
mkdir "$dir/run"
# A host's first listing keeps what later ones find (the simulator's caches):
# the later one is counted.
(cd "$dir/run" && LANVORA_SIM_ROOT="$dir/host" "$lanvora" -i >/dev/null 2>&1) || true
(cd "$dir/run" && LANVORA_SIM_ROOT="$dir/host" valgrind --tool=callgrind --callgrind-out-file="$dir/out" \
    "$lanvora" -i >/dev/null 2>"$dir/log") || true
total=$(sed -n 's/.*Collected : *\([0-9]*\).*/\1/p' "$dir/log")
[ -n "$total" ] || { echo "callgrind gave no count (see valgrind's log)" >&2; cat "$dir/log" >&2; exit 1; }
check=$(callgrind_annotate --inclusive=yes "$dir/out" 2>/dev/null |
    awk '/:plat::setting_fd\(int\) \[/ { gsub(/,/, "", $1); print $1 + 0; exit }')
awk -v t="$total" -v c="$check" 'BEGIN {
    printf "mixed 32 adapters, lanvora -i: %.1f million instructions, %.2f million (%.2f %%) in the write check\n",
        t / 1e6, c / 1e6, 100 * c / t
    printf "(goals: at most 146 million, at most 2 %% in the write check)\n"
    exit !(t <= 146e6 && c <= 0.02 * t)
}' || { echo "a goal was missed" >&2; exit 1; }

#!/bin/sh
# Counts the instructions of one mixed listing under callgrind.
#   bench/listing_instructions.sh [BUILD_DIR]
# A simulated host of 32 adapters (8 of each family) is written and
# `lanvora -i` lists it, then lists it again under valgrind's callgrind, in
# an empty folder (a store there would be listed instead). Prints the
# instructions of the run, which every register write's check whether it is
# a change's adds to. A count, not a time:
# it does not move with the machine's load, but it does with the compiler
# and the C library.
# Exits 1 when the goal is missed: at most 146 million instructions.
set -eu

command -v valgrind >/dev/null || { echo "valgrind is not installed" >&2; exit 2; }
. "$(dirname "$0")/sim_hosts.sh"

"$simhost" --adapters r4v:8,kestra:8,vintra:8,tazmir:8 "$dir/host" >/dev/null
mkdir "$dir/run"
# A host's first listing keeps what later ones find (the simulator's caches):
# the later one is counted.
(cd "$dir/run" && LANVORA_SIM_ROOT="$dir/host" "$lanvora" -i >/dev/null 2>&1) || true
(cd "$dir/run" && LANVORA_SIM_ROOT="$dir/host" valgrind --tool=callgrind --callgrind-out-file="$dir/out" \
    "$lanvora" -i >/dev/null 2>"$dir/log") || true
total=$(sed -n 's/.*Collected : *\([0-9]*\).*/\1/p' "$dir/log")
[ -n "$total" ] || { echo "callgrind gave no count (see valgrind's log)" >&2; cat "$dir/log" >&2; exit 1; }
awk -v t="$total" 'BEGIN {
    printf "mixed 32 adapters, lanvora -i: %.1f million instructions (goal: at most 146 million)\n", t / 1e6
    exit !(t <= 146e6)
}' || { echo "a goal was missed" >&2; exit 1; }

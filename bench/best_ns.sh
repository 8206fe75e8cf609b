# Sourced by the benchmark scripts; they set $lanvora and $rounds.
# best_ns FOLDER SIM_ROOT ARGS...: the fastest wall time in nanoseconds of
# `lanvora ARGS` run in FOLDER on the simulated host SIM_ROOT.
best_ns() {
    folder=$1
    root=$2
    shift 2
    best=0
    for _ in $(seq "$rounds"); do
        t0=$(date +%s%N)
        (cd "$folder" && LANVORA_SIM_ROOT="$root" "$lanvora" "$@" >/dev/null 2>&1) || true
        t1=$(date +%s%N)
        ns=$((t1 - t0))
        if [ "$best" -eq 0 ] || [ "$ns" -lt "$best" ]; then best=$ns; fi
    done
    echo "$best"
}

# expect_ports FOLDER SIM_ROOT COUNT WHAT: ends the run unless `lanvora -i`
# there lists COUNT ports; else the times mean nothing.
expect_ports() {
    ports=$(cd "$1" && LANVORA_SIM_ROOT="$2" "$lanvora" -i 2>/dev/null | grep -c ' CNA: ' || true)
    if [ "$ports" -ne "$3" ]; then
        echo "$4 lists $ports ports" >&2
        exit 1
    fi
}

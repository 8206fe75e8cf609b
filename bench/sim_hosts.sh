# Sourced by the benchmark scripts that run lanvora on simulated hosts, with
# the build folder in $1 (default build): sets $build, $lanvora and $simhost
# (exit 2 when they are not built) and $dir, an empty folder for the hosts,
# which goes at the end together with every host's semaphore sets (their
# keys are listed in each host).
build=$(cd "${1:-build}" && pwd)
lanvora="$build/bin/lanvora"
simhost="$build/bin/lanvora-simhost"
for p in "$lanvora" "$simhost"; do
    [ -x "$p" ] || { echo "no $p: build the lanvora and lanvora-simhost targets first" >&2; exit 2; }
done

dir=$(mktemp -d)
cleanup() {
    for keys in "$dir"/*/sim/sem_keys; do
        [ -f "$keys" ] || continue
        while read -r key; do ipcrm -S "$key" 2>/dev/null || true; done <"$keys"
    done
    rm -rf "$dir"
}
trap cleanup EXIT

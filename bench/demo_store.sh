#!/bin/sh
# Times the port listing of demo stores of 8 and 32 adapters of 4 full ports.
#   bench/demo_store.sh [BUILD_DIR]
# The stores repeat the first port of the shipped demo file (demo/) with
# their own serial numbers, addresses and names; the 32-adapter store is
# about 800 KB. `lanvora -i` in each store's folder against `lanvora -v` in
# the large one (start-up and version only), on a host without adapters.
# Each time is the fastest of five rounds. Exits 1 when the goal is missed:
# the 800 KB listing within 10 times `-v`.
set -eu

build=$(cd "${1:-build}" && pwd)
src=$(cd "$(dirname "$0")/.." && pwd)
lanvora="$build/bin/lanvora"
[ -x "$lanvora" ] || { echo "no $lanvora: build the lanvora target first" >&2; exit 2; }

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir "$dir/host" "$dir/s8" "$dir/s32"

# store ADAPTERS PORTS: the demo file's adapter 0 and its port 0, repeated.
store() {
    awk -v A="$1" -v P="$2" '
/hba\.0\.port\.0\./ { port[np++] = $0; next }
/^host\.cna\.ethernet\.hba\.0\./ && !/port\./ && !/mac\.address\./ { adapter[na++] = $0; next }
END {
  print "host.demomode=1"
  print "host.cna.ethernet.hba.count=" A
  for (a = 0; a < A; a++) {
    for (i = 0; i < na; i++) { l = adapter[i]; sub(/hba\.0\./, "hba." a ".", l); print l }
    print "host.cna.ethernet.hba." a ".port.count=" P
    for (p = 0; p < P; p++) {
      n = a * 64 + p
      for (i = 0; i < np; i++) {
        l = port[i]; sub(/hba\.0\.port\.0\./, "hba." a ".port." p ".", l)
        gsub(/024c56a10010/, sprintf("024c56%06x", n), l)
        sub(/VN4CA21830017/, sprintf("VN4CA2183%04d", a), l)
        if (l ~ /\.ifindex=/) sub(/=.*/, "=" (3 + n), l)
        if (l ~ /\.port\.alias=|\.Name=/) sub(/=.*/, "=eth" n, l)
        print l
      }
    }
  }
}' "$src/demo/agent.properties"
}
store 8 4 >"$dir/s8/agent.properties"
store 32 4 >"$dir/s32/agent.properties"
. "$(dirname "$0")/best_ns.sh"
rounds=5
expect_ports "$dir/s32" "$dir/host" 128 "the 32-adapter store"

kb=$(( $(wc -c <"$dir/s32/agent.properties") / 1024 ))
v=$(best_ns "$dir/s32" "$dir/host" -v)
i8=$(best_ns "$dir/s8" "$dir/host" -i)
i32=$(best_ns "$dir/s32" "$dir/host" -i)

ms() { awk -v ns="$1" 'BEGIN { printf "%.1f", ns / 1e6 }'; }
r=$(awk -v a="$i32" -v b="$v" 'BEGIN { printf "%.2f", a / b }')
r8=$(awk -v a="$i32" -v b="$i8" 'BEGIN { printf "%.2f", a / b }')
echo "lanvora -v:                         $(ms "$v") ms"
echo "lanvora -i,  8 adapters x 4 ports:  $(ms "$i8") ms"
echo "lanvora -i, 32 adapters x 4 ports:  $(ms "$i32") ms  ($kb KB; $r x -v, goal < 10; $r8 x 8 adapters)"

awk -v a="$r" 'BEGIN { exit !(a < 10) }' || {
    echo "the goal was missed" >&2
    exit 1
}

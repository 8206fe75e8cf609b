#!/usr/bin/env bash
# Shows that lanvora with the simulator left out holds none of it: no
# simulator symbol, no LANVORA_SIM_ROOT switch, and a state directory named
# in LANVORA_SIM_ROOT changes nothing. With PRODUCT_BIN naming the
# lanvora-product of a build with the simulator (the same program, linked
# from that build's objects), that program is checked and a build with
# LANVORA_SIMULATOR=OFF is only configured; else such a build is made.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${BUILD_DIR:-build-nosim}
cmake -S . -B "$build" -G Ninja -DLANVORA_SIMULATOR=OFF >/dev/null
if [ -n "${PRODUCT_BIN:-}" ]; then
  bin=$PRODUCT_BIN
else
  cmake --build "$build" --target lanvora -j"$(nproc)" >/dev/null
  bin="$build/bin/lanvora"
fi
if nm -C "$bin" | grep -E 'plat::sim::|make_sim_backend|SimBackend|gen_flash|nor::'; then
  echo "FAIL: simulator code in $bin" >&2
  exit 1
fi
if grep -qa LANVORA_SIM_ROOT "$bin"; then
  echo "FAIL: the LANVORA_SIM_ROOT switch is in $bin" >&2
  exit 1
fi
# The same run with and without a state directory named: same output, same code.
host=$(mktemp -d)
trap 'rm -rf "$host"' EXIT
set +e
plain=$(env -u LANVORA_SIM_ROOT "$bin" -v 2>&1 </dev/null); plain_rc=$?
named=$(LANVORA_SIM_ROOT="$host" "$bin" -v 2>&1 </dev/null); named_rc=$?
set -e
if [ "$plain" != "$named" ] || [ "$plain_rc" != "$named_rc" ]; then
  echo "FAIL: LANVORA_SIM_ROOT changed what lanvora does" >&2
  exit 1
fi
echo "lanvora without the simulator: no simulator symbol, LANVORA_SIM_ROOT has no effect"

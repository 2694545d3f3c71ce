#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# A sweep of a /16 at the default probe rate against the simulator playing DEVICES devices spread over
# it (one every 13 addresses from 127.1.0.1, each answering from its own loopback address): how many
# answers the CLI and the window listed, the wall time against what the rate implies, the CLI's CPU
# and the window's longest stall. A benchmark, not a test: it takes about nine minutes.
#
# usage: scripts/bench-sweep.sh [BUILD_DIR] [DEVICES]
set -euo pipefail
build=${1:-build}
devices=${2:-5000}
port=47123
addresses=65534 # the host addresses of 127.1.0.0/16
rate=250        # the default
"$build/src/devsim/linkvane-devsim" --port $port --devices "$devices" --first-address 127.1.0.1 \
    --address-step 13 >/dev/null 2>&1 &
sim=$!
trap 'kill $sim 2>/dev/null' EXIT
sleep 1
echo "the rate implies $((addresses * 1000 / rate)) ms of probes, then the 1,000 ms wait"
/usr/bin/time -f 'cli: wall %e s, cpu %U s user + %S s system, peak %M KB' \
    "$build/src/cli/linkvane-cli" --port $port --target 127.1.0.0/16 --json search >/tmp/bench-sweep.json
echo "cli: listed $(grep -c '"mac"' /tmp/bench-sweep.json) of $devices"
QT_QPA_PLATFORM=offscreen "$build/bench/bench_discovery" --role gui --port $port --expect "$devices" \
    --target 127.1.0.0/16 --deadline-ms 300000 |
    python3 -c 'import json,sys; r=json.loads(sys.stdin.read().strip().splitlines()[-1]); print("window: listed %(listed)d, last answer at %(lastAnswerMs).0f ms, longest stall %(longestStallMs).1f ms, cpu %(searchCpuS).2f s" % r)'

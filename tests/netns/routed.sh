#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Devices behind a router. An operator's PC on a near LAN (10.207.0.0/24, default route via the
# router at 10.207.0.1) with a host of four simulated devices beside it; the router forwards to two
# far LANs, A (10.208.1.0/24: six devices at 10.208.1.10 to .15) and B (10.208.2.0/24: five devices
# two apart, at 10.208.2.20, .22, ... .28), each device at an address of its own on its host's card. A search without
# targets finds the near LAN only; a directed broadcast to a far LAN goes no further than the router;
# sweeps of the far networks find every far device, and show, set, apply and set-mac reach a far
# device at its own address through the router.
#
# usage: routed.sh CLI DEVSIM [GUI_TEST_BINARY]
# The third argument is taken for the window's part of this test and not used yet.
# Exits 77 (skipped) where namespaces cannot be made (not root, no iproute2): twocards.sh.
set -uo pipefail

cli=$1
devsim=$2
gui_tests=${3:-}
tag=lo$$
source "$(dirname "$0")/twocards.sh"
# $op is the PC, $dev the near devices' host, $dev2 and $dev3 the hosts of far LANs A and B.
rt=$tag-rt dev3=$tag-dv3
more_ns="$rt $dev3"

set -e
for ns in "$op" "$dev" "$dev2" "$dev3" "$rt"; do ip netns add "$ns"; done
for bridge in br0 br1 br2; do
    ip -n "$br" link add "$bridge" type bridge
    ip -n "$br" link set "$bridge" up
done
plug "$rt" eth0 br0 10.207.0.1
plug "$rt" eth1 br1 10.208.1.1
plug "$rt" eth2 br2 10.208.2.1
plug "$op" eth0 br0 10.207.0.2
plug "$dev" eth0 br0 10.207.0.3
plug "$dev2" eth0 br1 10.208.1.2
plug "$dev3" eth0 br2 10.208.2.2
ip netns exec "$rt" sh -c 'echo 1 >/proc/sys/net/ipv4/ip_forward'
ip -n "$op" route add default via 10.207.0.1
ip -n "$dev" route add default via 10.207.0.1
ip -n "$dev2" route add default via 10.208.1.1
ip -n "$dev3" route add default via 10.208.2.1
for n in $(seq 10 15); do ip -n "$dev2" addr add "10.208.1.$n/24" dev eth0; done
for n in $(seq 20 2 28); do ip -n "$dev3" addr add "10.208.2.$n/24" dev eth0; done
set +e

run() { ip netns exec "$op" "$cli" --timeout 1500 --wait 1000 "$@"; }
macs() { grep -o '"mac": *"[0-9A-F-]*"' <<<"$1" | grep -o '[0-9A-F-]\{17\}' | sort | tr '\n' ' '; }

ip netns exec "$dev" "$devsim" --bind 0.0.0.0 --devices 4 >"$work/near.log" 2>&1 &
sim=$!
ip netns exec "$dev2" "$devsim" --bind 0.0.0.0 --devices 6 --first-address 10.208.1.10 \
    --first-mac 00-50-C2-00-10-01 >"$work/far-a.log" 2>&1 &
sim2=$!
ip netns exec "$dev3" "$devsim" --bind 0.0.0.0 --devices 5 --first-address 10.208.2.20 --address-step 2 \
    --first-mac 00-50-C2-00-20-01 >"$work/far-b.log" 2>&1 &
sim3=$!
await_listening "$work/near.log" "$sim"
await_listening "$work/far-a.log" "$sim2"
await_listening "$work/far-b.log" "$sim3"

near="00-50-C2-00-00-01 00-50-C2-00-00-02 00-50-C2-00-00-03 00-50-C2-00-00-04 "
far_a="00-50-C2-00-10-01 00-50-C2-00-10-02 00-50-C2-00-10-03 00-50-C2-00-10-04 00-50-C2-00-10-05 00-50-C2-00-10-06 "
far_b="00-50-C2-00-20-01 00-50-C2-00-20-02 00-50-C2-00-20-03 00-50-C2-00-20-04 00-50-C2-00-20-05 "

# The network and the simulators, with the probe sent to one address (--broadcast takes any).
out=$(run --json --broadcast 10.208.1.12 search)
check "a probe to 10.208.1.12 through the router is answered by that device alone ($(macs "$out"))" \
    test "$(macs "$out")" = "00-50-C2-00-10-03 "
check "the device answers with its own address" grep -q '"ip": *"10.208.1.12"' <<<"$out"
out=$(run --json --broadcast 10.208.1.2 search)
check "a probe to the far host's address that no device holds is not answered ($(macs "$out"))" \
    test -z "$(macs "$out")"
out=$(ip netns exec "$rt" "$cli" --wait 1000 --json --broadcast 10.208.1.255 search)
check "the router's broadcast on far LAN A is answered by its six devices" test "$(macs "$out")" = "$far_a"
out=$(run --json --broadcast 10.208.2.255 search)
check "the PC's directed broadcast to far LAN B goes no further than the router" test -z "$(macs "$out")"
out=$(run --json --broadcast 10.208.2.28 search)
check "the last device of far LAN B, two apart, answers at 10.208.2.28" test "$(macs "$out")" = "00-50-C2-00-20-05 "

# A search without targets: the near LAN only.
out=$(run --json search)
check "a search without targets finds the near LAN's four devices ($(macs "$out"))" test "$(macs "$out")" = "$near"

# A directed broadcast to a far LAN, which the router drops.
out=$(run --json search --target 10.208.1.255)
code=$?
check "a search of 10.208.1.255 exits 0 and finds nothing: the router drops it (exit $code: $(macs "$out"))" \
    test "$code" -eq 0 -a -z "$(macs "$out")"
json=$(run --json diagnose --target 10.208.1.255)
check "diagnose names the target 10.208.1.255" grep -q '"target": *"10.208.1.255"' <<<"$json"
check "with no device answering it" grep -q '"devices": *0' <<<"$json"
check "and says a router drops it, to sweep 10.208.1.0/24 instead" \
    grep -q '"finding": *"No device answered the directed broadcast 10.208.1.255: routers do not forward.*--target 10.208.1.0/24' <<<"$json"
# From the router, which has no default route, a probe to an address no route leads to cannot leave.
json=$(ip netns exec "$rt" "$cli" --wait 300 --json diagnose --target 192.0.2.1 --target 10.208.1.12)
check "diagnose tells a target no route leads to from one that answered" \
    grep -q '"failed": *1,.*"sendError": *"Network is unreachable"' <<<"$(tr -d '\n' <<<"$json")"
check "and names the route to check" grep -q 'Nothing could be sent to 192.0.2.1 (Network is unreachable)' <<<"$json"

# Sweeps of both far networks find all eleven far devices.
out=$(run --json --rate 2000 search --target 10.208.1.0/24 --target 10.208.2.0/24)
code=$?
check "the sweeps of both far LANs exit 0 (exit $code)" test "$code" -eq 0
check "and find the eleven far devices ($(macs "$out"))" test "$(macs "$out")" = "$far_a$far_b"

# Commands that name a far device reach it at its own address through the router.
shown=$(run --verbose show 00-50-C2-00-10-03 --target 10.208.1.0/24 2>&1)
check "show reaches 00-50-C2-00-10-03 behind the router" grep -q 'frmSetup' <<<"$shown"
# sent_to LOG ADDRESS COMMAND: the --verbose log shows COMMAND sent to ADDRESS:65535, and every command
# (G, S, U, M) went there: the log names the address of every datagram not sent to the LAN broadcast.
sent_to() {
    local commands
    commands=$(grep ' TX ' <<<"$1" | grep -E ' bytes: [GSUM] ')
    grep -F "to $2:65535 " <<<"$commands" | grep -qF "$3" && ! grep -vqF "to $2:65535 " <<<"$commands"
}
check "its request went to the device's address 10.208.1.12:65535, nothing to 255.255.255.255" \
    sent_to "$shown" 10.208.1.12 "G 0.80.194.0.16.3/"

set_out=$(run set 00-50-C2-00-10-04 --verify --target 10.208.1.0/24 DeviceID=Routed-04 2>&1)
code=$?
check "set --verify updates 00-50-C2-00-10-04 behind the router (exit $code: $set_out)" test "$code" -eq 0
out=$(run --json --broadcast 10.208.1.13 search)
check "the device at 10.208.1.13 took its new ID" grep -q '"deviceId": *"Routed-04"' <<<"$out"

plan=$work/plan.json
echo '{"devices": [{"device": "00-50-C2-00-20-02", "set": {"DeviceID": "Routed-B2"}}]}' >"$plan"
applied=$(run --json apply "$plan" --target 10.208.2.0/24)
code=$?
check "apply updates 00-50-C2-00-20-02 behind the router (exit $code)" test "$code" -eq 0
check "apply reports it updated" grep -q '"result": *"updated"' <<<"$applied"
out=$(run --json --broadcast 10.208.2.22 search)
check "the device at 10.208.2.22 took its new ID" grep -q '"deviceId": *"Routed-B2"' <<<"$out"

changed=$(run --verbose set-mac --access-code QuartzmoonTEST --target 10.208.1.0/24 00-50-C2-00-10-05 \
    00-50-C2-00-11-05 2>&1)
code=$?
check "set-mac reaches 00-50-C2-00-10-05 behind the router (exit $code)" test "$code" -eq 0
check "the MAC change went to the device's address 10.208.1.14:65535, nothing to 255.255.255.255" \
    sent_to "$changed" 10.208.1.14 "M 0.80.194.0.16.5/"
out=$(run --json --broadcast 10.208.1.14 search)
check "the device at 10.208.1.14 answers under its new MAC" grep -q '"mac": *"00-50-C2-00-11-05"' <<<"$out"

# The main window sweeps far LAN A, opens its first device and updates it through the router.
if [ -n "$gui_tests" ]; then
    gui=$(ip netns exec "$op" env QT_QPA_PLATFORM=offscreen LINKVANE_ROUTED_TARGET=10.208.1.0/24 \
        LINKVANE_ROUTED_DEVICES=6 "$gui_tests" --gtest_filter='SweptFlowTest.*' 2>&1)
    check "the main window sweeps far LAN A and updates a device there" grep -q '^\[  PASSED  \] 1 test' <<<"$gui"
    [ $fail -ne 0 ] && echo "$gui" | grep -E 'Failure|Expected|Which is|FAILED|SKIPPED' | head
fi

if [ $fail -ne 0 ]; then
    echo "--- simulator logs"; tail -n 20 "$work/near.log" "$work/far-a.log" "$work/far-b.log"
fi
exit $fail

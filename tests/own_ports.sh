#!/bin/sh
# Runs a test program that opens the game's fixed ports (5200-5202) where those ports are its
# own: in a network namespace of its own (loopback only), so that another suite on the machine
# (another checkout's, or this one's other net tests) never holds them. Where no namespace can
# be made, it runs under a lock on the ports that every checkout on the machine shares.
set -u
if command -v unshare >/dev/null 2>&1 && command -v ip >/dev/null 2>&1; then
  # Root makes a network namespace; anyone else a user namespace with one.
  if [ "$(id -u)" -eq 0 ]; then ns="unshare -n"; else ns="unshare -rn"; fi
  if $ns sh -c 'ip link set lo up' >/dev/null 2>&1; then
    exec $ns sh -c 'ip link set lo up && exec "$@"' own_ports "$@"
  fi
  echo "own_ports: no network namespace could be made; taking the machine's port lock" >&2
fi
lock=/tmp/ot2-net-ports.lock
if command -v flock >/dev/null 2>&1; then
  exec flock "$lock" "$@"
fi
echo "own_ports: neither a network namespace nor flock: the ports may be taken by another suite" >&2
exec "$@"

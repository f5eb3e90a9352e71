#!/usr/bin/env bash
# Other work that uses memory as a build does, for as long as given: half of
# the machine's cores (or as many as given), each copying a 50 MB buffer over
# and over (dd reading /dev/zero into it), so that the caches and the memory
# bus are shared the way they are on a busy machine. Busy loops alone barely
# move f's times. Ends by itself after the time, or when stopped.
# Usage: bench/load.sh SECONDS [PROCESSES]
set -euo pipefail
seconds=${1:?usage: bench/load.sh SECONDS [PROCESSES]}
processes=${2:-$(($(nproc) / 2))}
pids=()
trap 'kill "${pids[@]}" 2>/dev/null || true' EXIT INT TERM
for ((i = 0; i < processes; ++i)); do
  timeout "$seconds" dd if=/dev/zero of=/dev/null bs=50M status=none &
  pids+=($!)
done
wait

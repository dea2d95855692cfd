#!/usr/bin/env bash
# Builds the program and starts it on the simulated bench with the Test connector.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/deps.sh
ensure_packages "${BUILD_PACKAGES[@]}"
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
# The desktop program on the simulated bench, with the Test connector plugged in. Without a
# display there is nothing to show it on: run the same Quick Test in the terminal instead.
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  cmake --build build/release -j "$(jobs_for_build)" --target ostrel
  exec build/release/ostrel --simulate test
fi
cmake --build build/release -j "$(jobs_for_build)" --target ostrel-cli
echo "No display (DISPLAY and WAYLAND_DISPLAY are not set): running the terminal Quick Test instead."
exec build/release/ostrel-cli --simulate test quicktest

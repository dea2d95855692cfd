#!/usr/bin/env bash
# Builds the program and runs the Quick Test on the simulated bench.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/deps.sh
ensure_packages "${BUILD_PACKAGES[@]}"
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j "$(jobs_for_build)" --target ostrel-cli
exec build/release/ostrel-cli --simulate test quicktest

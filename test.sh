#!/usr/bin/env bash
# Builds everything with warnings as errors under AddressSanitizer and
# UndefinedBehaviorSanitizer and runs every test; then runs the worker-framework
# tests again under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/deps.sh
ensure_packages "${BUILD_PACKAGES[@]}" "${FUZZ_PACKAGES[@]}"
JOBS=$(jobs_for_build)

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Settings written by tests go to a scratch home, never the user's own.
export XDG_CONFIG_HOME="$(mktemp -d)"
trap 'rm -rf "$XDG_CONFIG_HOME"' EXIT

echo "== ASan + UBSan build =="
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DOSTREL_WERROR=ON -DOSTREL_SANITIZE=address,undefined >/dev/null
cmake --build build/asan -j "$JOBS"
ctest --test-dir build/asan --output-on-failure -j "$JOBS" --timeout 600

echo "== ThreadSanitizer: worker framework =="
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DOSTREL_WERROR=ON -DOSTREL_SANITIZE=thread -DOSTREL_GUI=OFF -DOSTREL_BENCH=OFF >/dev/null
tsan_tests=()
for f in tests/unit/Ops*Test.cpp; do tsan_tests+=("$(basename "$f" .cpp)"); done
cmake --build build/tsan -j "$JOBS" --target "${tsan_tests[@]}"
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
for t in "${tsan_tests[@]}"; do
  echo "-- $t"
  "build/tsan/$t"
done
echo "== Fuzz targets, short form (their seed corpora and a few thousand mutations) =="
./fuzz.sh --short all

echo "== Fault suite (bounded: seeded signal runs, small mounts, low memory on Release) =="
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DOSTREL_WERROR=ON >/dev/null
cmake --build build/release -j "$JOBS" --target ostrel-cli
desktop=()
[ -x build/asan/ostrel ] && desktop=(build/asan/ostrel)
tests/faults/run.sh build/asan/ostrel-cli build/release/ostrel-cli "${desktop[@]}" | tee build/faults.log | grep -E "^(LOST|SKIP)|^Fault suite"
[ "${PIPESTATUS[0]}" = 0 ]

echo "All tests passed."

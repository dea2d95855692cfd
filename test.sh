#!/usr/bin/env bash
# Builds everything with warnings as errors under AddressSanitizer and
# UndefinedBehaviorSanitizer and runs every test; then runs the worker-framework
# tests again under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/deps.sh
ensure_packages "${BUILD_PACKAGES[@]}" "${DISPLAY_TEST_PACKAGES[@]}" "${FUZZ_PACKAGES[@]}" "${PACKAGING_PACKAGES[@]}"
JOBS=$(jobs_for_build)
# No test reads the terminal: a question a test forgot to answer gets end of input,
# not a wait for a key nobody sees.
exec </dev/null

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Settings written by tests go to a scratch home, never the user's own.
export XDG_CONFIG_HOME="$(mktemp -d)"
# Battery-RAM backups made by tests go to a scratch data folder, too, and the
# default DAT folder is an empty one there, whatever the user keeps.
export XDG_DATA_HOME="$(mktemp -d)"
trap 'rm -rf "$XDG_CONFIG_HOME" "$XDG_DATA_HOME"' EXIT

echo "== ASan + UBSan build =="
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DOSTREL_WERROR=ON -DOSTREL_SANITIZE=address,undefined >/dev/null
cmake --build build/asan -j "$JOBS"
ctest --test-dir build/asan --output-on-failure -j "$JOBS" --timeout 600

echo "== Real display: Xvfb, Openbox, xdotool =="
# Bounded: every wait in the suite has its own limit, and the whole suite gets five minutes.
# 77 is its skip (no X server could start), which CI never sees since the packages are there.
display_status=0
timeout 300 tests/display/run.sh build/asan build/asan/display-shots || display_status=$?
if [ "$display_status" -eq 77 ]; then
  echo "Real-display suite skipped: no X server could be started here."
elif [ "$display_status" -ne 0 ]; then
  echo "Real-display suite failed (status $display_status); pictures in build/asan/display-shots" >&2
  exit 1
fi

echo "== ThreadSanitizer: worker framework =="
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DOSTREL_WERROR=ON -DOSTREL_SANITIZE=thread -DOSTREL_GUI=OFF -DOSTREL_BENCH=OFF >/dev/null
tsan_tests=()
for f in tests/unit/Ops*Test.cpp; do tsan_tests+=("$(basename "$f" .cpp)"); done
tsan_tests+=(DumpReportTest)  # the digests' own thread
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
FAULT_ATOMIC=1 tests/faults/run.sh build/asan/ostrel-cli build/release/ostrel-cli "${desktop[@]}" | tee build/faults.log | grep -E "^(LOST|SKIP)|^Fault suite"
[ "${PIPESTATUS[0]}" = 0 ]

echo "== Debian package: cpack -G DEB, dpkg -i, the opt-in real-card access, dpkg -r =="
# It installs into this machine, so it runs only as root and where dpkg is (CI); it says why
# it skips anywhere else.
cmake --build build/release -j "$JOBS" --target ostrel ostrel-cli ostrel_data
deb_status=0
tests/install/deb.sh build/release || deb_status=$?
if [ "$deb_status" -eq 77 ]; then
  echo "Debian package test skipped (see the SKIP line above)."
elif [ "$deb_status" -ne 0 ]; then
  echo "Debian package test failed (status $deb_status)" >&2
  exit 1
fi

echo "All tests passed."

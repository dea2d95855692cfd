#!/usr/bin/env bash
# Runs the libFuzzer targets in fuzz/ for a bounded time each.
#   ./fuzz.sh all            every target, 300 s each
#   ./fuzz.sh loader 60      one target, 60 s
#   ./fuzz.sh --list         the target names
#   ./fuzz.sh --short all    every target over its seed corpus only (what test.sh runs)
# New inputs found go to build/fuzz/corpus/NAME (the seeds in fuzz/corpus stay as
# they are); a finding is written to build/fuzz/findings/ and fails the run.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/deps.sh
ensure_packages "${BUILD_PACKAGES[@]}" "${FUZZ_PACKAGES[@]}"

short=0
if [ "${1:-}" = "--short" ]; then
  short=1
  shift
fi
target=${1:-all}
seconds=${2:-300}
build=build/fuzz

cmake -S fuzz -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++-14 >/dev/null
names=()
for f in fuzz/*Fuzz.cpp; do
  n=$(basename "$f" Fuzz.cpp | sed -E 's/([a-z])([A-Z])/\1_\2/g' | tr '[:upper:]' '[:lower:]')
  names+=("$n")
done
if [ "$target" = "--list" ]; then
  printf '%s\n' "${names[@]}"
  exit 0
fi
if [ "$target" != all ]; then
  found=0
  for n in "${names[@]}"; do [ "$n" = "$target" ] && found=1; done
  [ $found = 1 ] || { echo "unknown fuzz target '$target' (known: ${names[*]})" >&2; exit 2; }
  names=("$target")
fi
cmake --build "$build" -j "$(jobs_for_build)" --target "${names[@]/#/fuzz_}"

export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1:allocator_may_return_null=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
mkdir -p "$build/findings"
# The targets' scratch files (inputs written out as files) go here and away; one
# folder per run, so runs side by side never remove each other's.
export TMPDIR
TMPDIR=$(mktemp -d "$PWD/$build/tmp.XXXXXX")
trap 'rm -rf "$TMPDIR"' EXIT
status=0
for n in "${names[@]}"; do
  seeds=fuzz/corpus/$n
  [ -d "$seeds" ] || { echo "fuzz target $n has no seeds in $seeds" >&2; exit 2; }
  args=(-rss_limit_mb=2048 -timeout=10 -max_len=70000 "-artifact_prefix=$build/findings/$n-")
  if [ $short = 1 ]; then
    # Every seed once, plus a few thousand mutations of them: quick, repeatable.
    # Inputs it finds go to a scratch folder, never into the seeds.
    echo "-- fuzz_$n (short)"
    rm -rf "$TMPDIR/found-$n"
    mkdir -p "$TMPDIR/found-$n"
    "$build/fuzz_$n" "${args[@]}" -runs=3000 -seed=15 -max_total_time=10 "$TMPDIR/found-$n" "$seeds" \
      >"$build/$n.log" 2>&1 || { tail -40 "$build/$n.log"; status=1; }
  else
    echo "-- fuzz_$n for ${seconds} s"
    mkdir -p "$build/corpus/$n"
    "$build/fuzz_$n" "${args[@]}" -max_total_time="$seconds" -print_final_stats=1 \
      "$build/corpus/$n" "$seeds" >"$build/$n.log" 2>&1 || { tail -40 "$build/$n.log"; status=1; }
    grep -E "stat::number_of_executed_units|Done" "$build/$n.log" | tail -2 || true
  fi
done
[ $status = 0 ] && echo "No finding."
exit $status

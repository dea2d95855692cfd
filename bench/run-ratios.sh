#!/usr/bin/env bash
# The dump benchmarks in one go: the ratio table (wall time, bare replay / headless job /
# dialog), the peak-memory rows (one process each, so every row starts clean) and, with
# --instructions, the instruction counts of the same three parts under callgrind.
#
#   bench/run-ratios.sh [--build DIR] [--cpus LIST] [--rounds N] [--instructions]
#
#   --build DIR      the Release build to use (build/release; configured and built here)
#   --cpus LIST      run pinned to these cores (taskset -c LIST), e.g. 2-5
#   --rounds N       counted rounds of the ratio table (15)
#   --instructions   also count instructions (needs valgrind; several minutes)
set -euo pipefail
cd "$(dirname "$0")/.."

build=build/release
cpus=""
rounds=15
instructions=0
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$2; shift 2 ;;
    --cpus) cpus=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    --instructions) instructions=1; shift ;;
    *) echo "usage: $0 [--build DIR] [--cpus LIST] [--rounds N] [--instructions]" >&2; exit 2 ;;
  esac
done

[ -f "$build/build.ninja" ] || cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DOSTREL_WERROR=ON >/dev/null
cmake --build "$build" --target DumpRatioBench >/dev/null
bin="$build/DumpRatioBench"
pin=()
[ -n "$cpus" ] && pin=(taskset -c "$cpus")
# A benchmark's name as a filter that matches it alone ("256+128kB" has a "+").
only() { printf '^%s$' "$(printf '%s' "$1" | sed 's/[][\.*^$+?(){}|]/\\&/g')"; }

echo "cores: $(nproc) ($(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ //'))${cpus:+, pinned to $cpus}"
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
echo
echo "== wall time, $rounds rounds (b/a, c/b: medians of the per-round ratios; _best: fastest rounds) =="
OSTREL_BENCH_ROUNDS=$rounds "${pin[@]}" "$bin" --benchmark_filter='^BM_Ratio' 2>&1 | grep -E '^BM_|^-|^Benchmark'
echo
echo "== peak memory of a headless dump, one process each (files_kB: library pages mapped in; own_kB: the rest) =="
for t in $("$bin" --benchmark_list_tests --benchmark_filter='^BM_PeakRss' 2>/dev/null); do
  "${pin[@]}" "$bin" --benchmark_filter="$(only "$t")" 2>&1 | grep '^BM_'
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"

[ "$instructions" = 1 ] || exit 0
command -v valgrind >/dev/null || { echo "--instructions needs valgrind (apt-get install valgrind)" >&2; exit 1; }
echo
echo "== instructions of all threads under callgrind (one round) =="
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
printf '%-36s %14s %14s %14s %7s %7s\n' case floor headless dialog b/a c/b
for t in $("$bin" --benchmark_list_tests --benchmark_filter='^BM_Ratio' 2>/dev/null); do
  rm -f "$out"/cg.*
  valgrind --tool=callgrind --callgrind-out-file="$out/cg.%p" "$bin" --benchmark_filter="$(only "$t")" >/dev/null 2>&1
  # Each part is one dump of the counts: "desc: Trigger: Client Request: PART", "totals: N".
  name=${t#BM_Ratio/}
  awk -v name="${name%/iterations*}" '
    /^desc: Trigger: Client Request:/ { part = $NF }
    /^totals:/ { if (part != "") n[part] = $2; part = "" }
    END {
      a = n["floor"]; b = n["headless"]; c = n["dialog"]
      printf "%-36s %14.0f %14.0f %14.0f %7.3f %7s\n", name, a, b, c, (a ? b / a : 0), (c && b ? sprintf("%.3f", c / b) : "-")
    }' "$out"/cg.*
done

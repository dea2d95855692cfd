#!/bin/sh
# Writes pictures of the program's windows, at 100 % and 200 % scale, into DIR (default:
# screenshots/ in the build directory), by running the dialog tests that take pictures.
#   tests/gui/screenshots.sh [BUILD_DIR] [DIR]
# The tests read the directory from OSTREL_SCREENSHOTS or OSTREL_SCREENSHOT_DIR; both are set.
# A test program that fails is named at the end (and the script fails), but the others still
# take their pictures.
build=${1:-build}
dir=${2:-$build/screenshots}
here=$(dirname "$0")
export QT_QPA_PLATFORM=offscreen
failed=""
for scale in 1 2; do
  out=$dir
  [ "$scale" = 1 ] || out=$dir/200
  mkdir -p "$out" || exit 1
  for src in $(grep -l "OSTREL_SCREENSHOT" "$here"/*Test.cpp); do
    t=$(basename "$src" .cpp)
    if [ ! -x "$build/$t" ]; then
      echo "screenshots: $build/$t is not built" >&2
      failed="$failed $t(missing)"
      continue
    fi
    OSTREL_SCREENSHOTS="$out" OSTREL_SCREENSHOT_DIR="$out" QT_SCALE_FACTOR=$scale \
      "$build/$t" >"$out/$t.log" 2>&1 || failed="$failed $t(x$scale)"
  done
done
echo "screenshots in $dir: $(find "$dir" -name '*.png' | wc -l) pictures"
if [ -n "$failed" ]; then
  echo "screenshots: failed:$failed (see the .log files)" >&2
  exit 1
fi

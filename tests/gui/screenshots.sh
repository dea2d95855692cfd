#!/bin/sh
# Writes pictures of the program's windows, at 100 % and 200 % scale, into DIR (default:
# screenshots/ in the build directory), by running the dialog tests that take pictures.
#   tests/gui/screenshots.sh [BUILD_DIR] [DIR]
set -e
build=${1:-build}
dir=${2:-$build/screenshots}
here=$(dirname "$0")
export QT_QPA_PLATFORM=offscreen
for scale in 1 2; do
  out=$dir
  [ "$scale" = 1 ] || out=$dir/200
  mkdir -p "$out"
  for src in $(grep -l "OSTREL_SCREENSHOT" "$here"/*Test.cpp); do
    t=$(basename "$src" .cpp)
    [ -x "$build/$t" ] || continue
    OSTREL_SCREENSHOTS="$out" OSTREL_SCREENSHOT_DIR="$out" QT_SCALE_FACTOR=$scale "$build/$t" >/dev/null
  done
done
echo "screenshots in $dir"

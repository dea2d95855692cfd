#!/bin/sh
# Writes pictures of the desktop shell's windows, at 100 % and 200 % scale, into DIR
# (default: screenshots/ in the build directory).
#   tests/gui/screenshots.sh [BUILD_DIR] [DIR]
set -e
build=${1:-build}
dir=${2:-$build/screenshots}
export QT_QPA_PLATFORM=offscreen
OSTREL_SCREENSHOTS="$dir" "$build/ShellScreenshotTest"
OSTREL_SCREENSHOTS="$dir/200" QT_SCALE_FACTOR=2 "$build/ShellScreenshotTest"
echo "screenshots in $dir"

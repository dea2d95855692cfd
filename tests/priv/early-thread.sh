#!/usr/bin/env bash
# A thread started before main() keeps its capabilities: both programs must notice it in their
# check of every thread and stop with a message, before anything runs.
#   early-thread.sh EARLY_THREAD_LIBRARY OSTREL_CLI [OSTREL]
set -u
. "$(dirname "$0")/common.sh"
early=$1 cli=$2 gui=${3:-}
[ "$(id -u)" -eq 0 ] || skip "needs root, so that the process starts with capabilities"
grep -q '^CapEff:[[:space:]]*0*$' /proc/self/status && skip "this root holds no capability"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export XDG_CONFIG_HOME="$tmp/config"
# The sanitizer runtime wants to come first; the preloaded library is put before it here.
export ASAN_OPTIONS="${ASAN_OPTIONS:-}${ASAN_OPTIONS:+:}verify_asan_link_order=0"

check() {
  local name=$1 status
  shift
  LD_PRELOAD="$early" timeout 60 "$@" >"$tmp/out" 2>"$tmp/err"
  status=$?
  [ $status -eq 3 ] || fail "$name: exit 3 when a thread kept capabilities (got $status: $(cat "$tmp/err"))"
  grep -q 'still holds capabilities' "$tmp/err" || fail "$name: the message says which thread: $(cat "$tmp/err")"
  grep -q 'The program stops here' "$tmp/err" || fail "$name: the message says the program stops"
  [ ! -s "$tmp/out" ] || fail "$name: nothing ran: $(cat "$tmp/out")"
}
check ostrel-cli "$cli" --simulate test quicktest
check "ostrel-cli (real card)" "$cli" quicktest
if [ -n "$gui" ]; then
  check ostrel env QT_QPA_PLATFORM=offscreen "$gui" --simulate test
fi
# The drop comes before the command line is read: --help and --version go through it too.
check "ostrel-cli --help" "$cli" --help
check "ostrel-cli --version" "$cli" --version
if [ -n "$gui" ]; then
  check "ostrel --help" env -u DISPLAY "$gui" --help
  check "ostrel --version" env -u DISPLAY "$gui" --version
fi
# Without the early thread the same runs start.
"$cli" --simulate test quicktest >"$tmp/out" 2>&1 || fail "without the early thread the run works: $(cat "$tmp/out")"
echo "1 passed, 0 failed"

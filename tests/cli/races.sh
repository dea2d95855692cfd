#!/usr/bin/env bash
# ostrel-cli runs at the same time: battery-RAM backups and output files never collide.
set -u
cli="$1"
fail() { echo "FAIL: $*"; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export XDG_CONFIG_HOME="$tmp/config"
export XDG_DATA_HOME="$tmp/data"  # battery-RAM backups
cd "$tmp" || exit 1

# Fifty clears of cartridges with one title at once: fifty backups, none replaced.
pids=()
for i in $(seq 50); do
  "$cli" --simulate gb:demo:mbc1,ram=8 --yes gb sram-clear >"clear$i.out" 2>"clear$i.err" &
  pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid" || fail "a clear failed: $(cat clear*.err)"; done
[ "$(grep -h '^Static RAM backed up to ' clear*.out | sort -u | wc -l)" -eq 50 ] || fail "fifty backup names printed"
[ "$(find "$XDG_DATA_HOME/ostrel/backups" -type f -name 'gb-OSTREL_DEMO-*.grm' -size 8k | wc -l)" -eq 50 ] ||
  fail "fifty whole backups: $(ls -a "$XDG_DATA_HOME/ostrel/backups")"
[ "$(ls -A "$XDG_DATA_HOME/ostrel/backups" | wc -l)" -eq 50 ] || fail "nothing else in the backup folder"

exit 0

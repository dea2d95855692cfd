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

# Two dumps onto one new name, without --overwrite: one finishes, the other is refused,
# and the file is the finished one's, whole. The loser either found the file there at
# its start (the question, answered No) or finished its dump after the winner had
# taken the name (refused, its dump kept beside it).
for round in 1 2 3; do
  rm -f race.gb race.gb.partial
  "$cli" --simulate gb:demo:mbc1,rom=512 gb save race </dev/null >small.out 2>small.err &
  small=$!
  "$cli" --simulate gb:demo:mbc1,rom=1024 gb save race </dev/null >large.out 2>large.err &
  large=$!
  wait $small; small_status=$?
  wait $large; large_status=$?
  case "$small_status $large_status" in
    "0 4") won=512 lost=large ;;
    "4 0") won=1024 lost=small ;;
    *) fail "round $round: exit statuses $small_status and $large_status, not one 0 and one 4" ;;
  esac
  [ "$(stat -c %s race.gb)" -eq $((won * 1024)) ] || fail "round $round: the winner's file, whole"
  if grep -q 'created by someone else while this job ran; nothing was replaced' $lost.err; then
    [ -s race.gb.partial ] || fail "round $round: the refused dump is kept beside the file"
    [ "$(stat -c %s race.gb.partial)" -eq $(( (1536 - won) * 1024)) ] || fail "round $round: the loser's whole dump"
    grep -q '^What was read so far is kept in "race.gb.partial"' $lost.out || fail "round $round: the pane says so"
  else
    grep -q 'already exists' $lost.err || fail "round $round: the loser says why: $(cat $lost.err)"
  fi
done

exit 0

#!/usr/bin/env bash
# The terminal Quick Test: output, exit statuses, the trace and the jumper.
set -u
# A question no case answers gets end of input, never a wait for the terminal.
exec </dev/null
cli="$1"
fail() { echo "FAIL: $*"; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export XDG_CONFIG_HOME="$tmp/config"

out=$("$cli" --simulate test quicktest) || fail "a passing run exits 0"
[ "$(grep -c '^Test [0-9]* passed!$' <<<"$out")" -eq 10 ] || fail "ten passed lines"
grep -qx 'The card passed the Quick Test: every line of both 8255s and the latch answered.' <<<"$out" ||
  fail "the closing pass line"
grep -q $'\r' <<<"$out" && fail "pane line ends are printed as plain line ends"

out=$("$cli" --simulate "test,stuck0=PPI_A_PORT_A.0" quicktest)
[ $? -eq 5 ] || fail "a run with errors finishes doubtful"
grep -qx 'The card failed the Quick Test with 2 errors (is the Test connector attached?).' <<<"$out" ||
  fail "the closing error line"
grep -q 'The card passed' <<<"$out" && fail "no pass line after errors"
[ "$(grep '^ERROR' <<<"$out")" = $'ERROR --> Expected: 0x01 - Got: 0x00\nERROR --> Expected: 0x80 - Got: 0x00' ] ||
  fail "the shorted strap's two error lines"
grep -qx 'Test 3 had 1 error.' <<<"$out" || fail "Test 3 summary"
grep -qx 'Test 8 had 1 error.' <<<"$out" || fail "Test 8 summary"

out=$("$cli" --simulate none quicktest)
[ $? -eq 5 ] || fail "nothing plugged finishes doubtful"
[ "$(grep -c '^Test [0-9]* had' <<<"$out")" -eq 10 ] || fail "every test fails with nothing plugged"

"$cli" --simulate test --card-address 1 --trace "$tmp/trace" quicktest >"$tmp/out"
[ $? -eq 5 ] || fail "address 1 runs, with errors"
grep -q '^W 0x318 0x01$' "$tmp/trace" || fail "latch writes go to 0x318"
grep -q '^W 0x308' "$tmp/trace" && fail "nothing at 0x300 when the card is at 0x310"
grep -q '^R 0x314 0xFF$' "$tmp/trace" || fail "reads come from 0x31x"
[ "$(grep -c '^Test [0-9]* had' "$tmp/out")" -eq 10 ] || fail "a bench jumpered at 0x300 fails every test"

"$cli" --simulate test,base=0x310 --card-address 1 quicktest | grep -q 'Test 10 passed!' ||
  fail "the card found at 0x310 when jumpered there"

# The stored settings are read, an option overrides them for the run, and nothing is written back.
conf="$XDG_CONFIG_HOME/Tessaly Software/ostrel.conf"
mkdir -p "$(dirname "$conf")"
printf '[Preferences]\nCardAddress=1\nPulsateDelay=0\nWarnings=1\n' >"$conf"
cp "$conf" "$tmp/conf.before"
"$cli" --simulate test,base=0x310 --trace "$tmp/stored" quicktest | grep -q 'Test 10 passed!' ||
  fail "the stored card address is used"
grep -q '^W 0x318 0x01$' "$tmp/stored" || fail "the stored address 1 puts the latch at 0x318"
"$cli" --simulate test --card-address 0 --trace "$tmp/override" quicktest >/dev/null
grep -q '^W 0x308 0x01$' "$tmp/override" || fail "--card-address overrides the stored address"
cmp -s "$conf" "$tmp/conf.before" || fail "the stored settings are never written"
rm -f "$conf"

"$cli" --simulate bogus quicktest 2>/dev/null; [ $? -eq 2 ] || fail "a bad preset is bad usage"
"$cli" --simulate test nonsense 2>/dev/null; [ $? -eq 2 ] || fail "an unknown command is bad usage"
"$cli" --simulate test --card-address 2 quicktest 2>/dev/null; [ $? -eq 2 ] || fail "address 2 refused"
"$cli" 2>/dev/null; [ $? -eq 2 ] || fail "no command is bad usage"

# A reader that stops early does not cut the run short.
"$cli" --simulate test --trace "$tmp/piped" quicktest | head -n 1 >/dev/null
[ "$(grep -c '^R ' "$tmp/piped")" -eq 64 ] || fail "the run goes on when stdout's reader has gone"

# Ctrl-C, SIGTERM and SIGHUP are Stop: the terminated line, exit 1.
for sig in INT TERM HUP; do
  rm -f "$tmp/stopped"
  "$cli" --simulate test --pulsate-delay 200 quicktest >"$tmp/stopped" &
  pid=$!
  # Signal only once the run is under way (its handler is installed by then), however slow
  # the machine is.
  for _ in $(seq 1 600); do
    grep -q 'Performing Test 1' "$tmp/stopped" 2>/dev/null && break
    sleep 0.1
  done
  kill -$sig $pid
  wait $pid
  status=$?
  [ $status -eq 1 ] || fail "a run stopped by SIG$sig exits 1 (got $status)"
  tail -n 2 "$tmp/stopped" | grep -q -- '-------- Quick Test terminated at' || fail "terminated line after SIG$sig"
  grep -q 'Summary' "$tmp/stopped" && fail "no summary after Stop"
done

# --help lists the exit statuses.
"$cli" --help | grep -q '^  5 finished but doubtful' || fail "--help lists the exit statuses"
echo "1 passed, 0 failed"

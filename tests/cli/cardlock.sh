#!/usr/bin/env bash
# One program per card: while another program holds the card lock "@ostrel-card-0x300",
# ostrel-cli on the real card names it and exits 3 before it touches a port; the other base,
# the bench and a lock freed by SIGKILL are not held against it.
set -u
cli="$1"
fail() { echo "FAIL: $*"; exit 1; }
tmp=$(mktemp -d)
holder=
trap '[ -n "$holder" ] && kill -9 "$holder" 2>/dev/null; rm -rf "$tmp"' EXIT
export XDG_CONFIG_HOME="$tmp/config"

# The other program: a listening socket of that name in the abstract namespace, as ours holds it.
python3 -c '
import signal, socket
s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
s.bind("\0ostrel-card-0x300")
s.listen()
print("ready", flush=True)
signal.pause()
' >"$tmp/holder.out" 2>"$tmp/holder.err" &
holder=$!
for _ in $(seq 1 200); do
  grep -q ready "$tmp/holder.out" 2>/dev/null && break
  kill -0 "$holder" 2>/dev/null || fail "the helper holds the lock: $(cat "$tmp/holder.err") (is a program on the card running?)"
  sleep 0.05
done
grep -q ready "$tmp/holder.out" || fail "the helper holds the lock"

# A run on the real card. The trace file cannot be created, so a run that gets past the lock
# stops there, before any port is touched.
real() { "$cli" --trace "$tmp/no/such/dir/trace" "$@" quicktest >"$tmp/out" 2>"$tmp/err"; }

real
status=$?
[ $status -eq 3 ] || fail "the card in use exits 3, not $status: $(cat "$tmp/err")"
[ "$(head -1 "$tmp/err")" = "ostrel-cli: The Ostrel card at 0x300 is in use by python3 (process $holder). Only one program can drive the card at a time; end that one first." ] ||
  fail "the message names the holder: $(cat "$tmp/err")"
grep -q -- '--simulate' "$tmp/err" || fail "the message points to --simulate"
[ -s "$tmp/out" ] && fail "nothing on stdout"
# The stored address as much as the option.
mkdir -p "$tmp/config/Tessaly Software"
printf '[Preferences]\nCardAddress=1\n' >"$tmp/config/Tessaly Software/ostrel.conf"
real --card-address 0
[ $? -eq 3 ] && grep -q "in use by python3" "$tmp/err" || fail "--card-address 0 is the card at 0x300: $(cat "$tmp/err")"

# The card at 0x310 has a lock of its own (the run then fails for access or the trace file).
real
grep -q "in use" "$tmp/err" && fail "the stored address 1 is not held: $(cat "$tmp/err")"
rm "$tmp/config/Tessaly Software/ostrel.conf"
real --card-address 1
grep -q "in use" "$tmp/err" && fail "the card at 0x310 is not held: $(cat "$tmp/err")"

# The bench takes no lock.
"$cli" --simulate test quicktest >"$tmp/out" 2>"$tmp/err" || fail "the bench runs beside the holder: $(cat "$tmp/err")"

# SIGKILL: the kernel frees the lock with the holder.
kill -9 "$holder"
wait "$holder" 2>/dev/null
holder=
real
grep -q "in use" "$tmp/err" && fail "a killed holder leaves no lock: $(cat "$tmp/err")"
echo "cardlock: ok"

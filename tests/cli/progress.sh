#!/usr/bin/env bash
# ostrel-cli's progress line: on stderr only when it is a terminal (here a pty made by
# script), naming each pass with that pass's own total, reaching 100 %, never mixed into
# the pane text, ending a stopped run without a time left, and the final path of the
# file written printed with the pane text.
set -u
# A question no case answers gets end of input, never a wait for the terminal.
exec </dev/null
cli=$(realpath "$1")
fail() { echo "FAIL: $*"; exit 1; }
command -v script >/dev/null || { echo "SKIP: no script(1) to make a terminal"; exit 0; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export XDG_CONFIG_HOME="$tmp/config"
export XDG_DATA_HOME="$tmp/data"
mkdir -p "$tmp/plain" "$tmp/tty" "$tmp/redirected"
preset=snes:demo,rom=1024,ram=8
# Pane text with the times of day taken out, so runs can be compared.
untimed() { sed -E 's/ at [0-9]{2}:[0-9]{2}:[0-9]{2} / at TIME /'; }

# Not a terminal: nothing on stderr, and the final path among the pane lines.
cd "$tmp/plain" || exit 1
"$cli" --simulate "$preset" snes save Game >out 2>err || fail "the plain dump exits 0"
[ -s err ] && fail "nothing on stderr when it is not a terminal: $(head -c 200 err)"
grep -q $'\033' out && fail "no terminal codes in the pane text"
grep -qx "Written: $PWD/game.smc" out || fail "the final path is printed"
# Just before the finished line, after the dump report.
tail -n 3 out | head -n 1 | grep -qx "Written: $PWD/game.smc" || fail "the path comes just before the finished line"

# stdout and stderr on the same terminal.
cd "$tmp/tty" || exit 1
script -qfec "'$cli' --simulate '$preset' snes save Game" typescript </dev/null >/dev/null ||
  fail "the dump on a terminal exits 0"
cmp -s game.smc "$tmp/plain/game.smc" || fail "the dump on a terminal equals the plain one"
# (The rate shows once a quarter of a second has passed: a Release build may be done sooner.)
# Each pass is told of the ROM's own 1024 KB, never of both passes together.
tr -d '\r' <typescript | grep -qE '100 %  Verifying 1024 of 1024 KB, ([0-9.]+ KB/s, )?done in [0-9]+:[0-9]{2}' ||
  fail "the progress line ends at 100 % of the verifying pass"
grep -aqE '[ 0-9]{3} %  Reading [0-9]+ of 1024 KB' typescript || fail "the reading pass is shown with its own total"
grep -aq ' of 2048 KB' typescript && fail "no figure counts both passes together"
# Its shares only grow.
shares=$(grep -aoE '[ 0-9]{3} %  [A-Za-z ]*[0-9]+ of' typescript | sed -E 's/^ *([0-9]+) %.*/\1/')
[ "$(wc -l <<<"$shares")" -ge 2 ] || fail "the progress line is updated as the dump goes"
sort -n -c <<<"$shares" 2>/dev/null || fail "the share never goes back"
# Every drawing starts a line of its own (or redraws the line just drawn), and pane text
# follows a drawn line only after it was cleared.
perl -ne 'exit 1 if /(?<!\e\[K)(?<=.)\r(?:[ 0-9]{3} %|  [|\/\\-]  )/ ||
  /\r(?:[ 0-9]{3} %|  [|\/\\-]  )[^\r\n]*\e\[K(?!\r)/' typescript ||
  fail "the progress line is drawn into pane text"
# With every drawing and clearing of the progress line taken out, what is left is the
# pane text exactly: the two never mix.
perl -pe 's/\r[^\r\n]*\e\[K//g; s/\r$//' typescript | grep -v '^Script \(started\|done\)' |
  sed "s|$tmp/tty|DIR|" | untimed >"$tmp/screen"
sed "s|$tmp/plain|DIR|" "$tmp/plain/out" | untimed >"$tmp/want"
# The final progress line stays on the screen, below the pane text: it leaves an
# empty line here.
perl -0pi -e 's/\n+\z/\n/' "$tmp/screen" "$tmp/want"
diff "$tmp/screen" "$tmp/want" >/dev/null || fail "pane text and progress line mixed: $(diff "$tmp/screen" "$tmp/want" | head -5)"

# stdout to a file, stderr on the terminal: the file gets the plain pane text.
cd "$tmp/redirected" || exit 1
script -qfec "'$cli' --simulate '$preset' snes save Game >out" typescript </dev/null >/dev/null ||
  fail "the redirected dump exits 0"
grep -qa '100 %  Verifying 1024 of 1024 KB' typescript || fail "the progress line on the terminal"
diff <(sed "s|$tmp/redirected|DIR|" out | untimed) "$tmp/want" >/dev/null || fail "the redirected pane text is unchanged"
# Stopped (SIGTERM is Stop, as Ctrl-C is) while its time left shows: the last line says
# so and tells no time left. Verify x2 waits a millisecond a byte, so the run lasts.
mkdir -p "$tmp/stopped" && cd "$tmp/stopped" || exit 1
script -qfec "echo \$\$ >pid; exec '$cli' --simulate gb:demo:mbc1,rom=512 --pulsate-delay 1 gb save Slow --verify x2" \
  typescript </dev/null >/dev/null &
runner=$!
for _ in $(seq 600); do grep -aq ' left' typescript 2>/dev/null && break; sleep 0.1; done
grep -aq ' left' typescript || fail "the slow dump shows its time left"
kill -TERM "$(cat pid)"
wait "$runner"
[ $? -eq 1 ] || fail "the stopped dump exits 1"
last=$(tr '\r' '\n' <typescript | grep -aE '^[ 0-9]{3} %  ' | tail -n 1)
grep -qE '^ *[0-9]+ %  Reading [0-9]+ of 512 KB, ([0-9.]+ KB/s, )?stopped' <<<"$last" ||
  fail "the stopped run's last progress line: '$last'"
grep -q ' left' <<<"$last" && fail "no time left after the stop: '$last'"
echo "progress: ok"

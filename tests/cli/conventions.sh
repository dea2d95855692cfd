#!/usr/bin/env bash
# The command line as shell users expect it: --help and --version, one-line usage errors,
# options before or after the command, --option=value.
set -u
# A question no case answers gets end of input, never a wait for the terminal.
exec </dev/null
cli=$(realpath "$1")
fail() { echo "FAIL: $*"; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export XDG_CONFIG_HOME="$tmp/config"
cd "$tmp" || exit 1

# --help and --version: stdout, status 0, no display and no card needed, wherever they stand.
for args in "--help" "-h" "--simulate test --help" "nes save x.nes --help"; do
  # shellcheck disable=SC2086
  env -u DISPLAY -u WAYLAND_DISPLAY "$cli" $args >out 2>err || fail "'$args' exits 0"
  head -1 out | grep -q '^usage: ostrel-cli ' || fail "'$args' prints the usage"
  [ -s err ] && fail "'$args' writes nothing to stderr"
done
[ -e x.nes ] && fail "--help runs no command"
version=$(env -u DISPLAY "$cli" --version) || fail "--version exits 0"
[[ "$version" =~ ^ostrel-cli\ [0-9]+\.[0-9]+ ]] || fail "--version prints the name and version: $version"
grep -q -- '--version' <<<"$("$cli" --help)" || fail "--help names --version"

# Every usage error: status 2, nothing on stdout, exactly the fault and the pointer to --help.
while IFS='|' read -r args message; do
  # shellcheck disable=SC2086
  "$cli" $args >out 2>err </dev/null
  status=$?
  [ $status -eq 2 ] || fail "'$args' exits 2, not $status"
  [ -s out ] && fail "'$args' prints nothing on stdout"
  expected=$(printf 'ostrel-cli: %s\nTry '\''ostrel-cli --help'\'' for more information.' "$message")
  [ "$(cat err)" = "$expected" ] || fail "'$args' says: $(cat err)"
done <<'CASES'
|no command given
--simulate|--simulate needs a value
--simulate test --trace|--trace needs a value
--bogus quicktest|unknown option --bogus
--simulate test nonsense|unknown command 'nonsense'
--simulate test --card-address 2 quicktest|--card-address takes 0 or 1
--simulate nes:demo nes analyze --foo|nes: unknown option --foo
--simulate nes:demo nes analyze --mapper|nes: --mapper needs a value
--simulate nes:demo nes analyze --trainer=1|nes: --trainer takes no value
--simulate nes:demo nes read prg|nes read: wrong number of arguments
CASES

# The global options stand before or after the command, with a space or an equals sign; a
# command's options likewise, and the last of a repeated option counts.
"$cli" quicktest --simulate test >out || fail "--simulate after the command"
grep -q '^Test 10 passed!$' out || fail "the Quick Test ran on the bench"
"$cli" --simulate=test quicktest --trace=trace >/dev/null || fail "--simulate=PRESET and --trace=FILE"
grep -q '^W 0x303 ' trace || fail "the trace was written"
"$cli" --simulate nes:demo nes save-bank prg --length 5 --length=8 bank.bnk >/dev/null ||
  fail "a repeated option: the last counts"
[ "$(stat -c %s bank.bnk)" -eq 8192 ] || fail "the bank is 8 kB long"
echo "conventions: ok"

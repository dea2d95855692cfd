#!/usr/bin/env bash
# The help texts: the global --help explains every global option, every command and every
# operation has its own --help with its usage and only its options, every line of every help
# fits 80 columns, and a command without its operation is a usage error found before the card
# is reached.
set -u
exec </dev/null
cli=$(realpath "$1")
root=$(cd "$(dirname "$0")/../.." && pwd)
fail() { echo "FAIL: $*"; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export XDG_CONFIG_HOME="$tmp/config"
cd "$tmp" || exit 1

# The help of ARGS...: status 0, nothing on stderr.
help_of() {
  "$cli" "$@" >out 2>err || fail "'$*' exits 0"
  [ -s err ] && fail "'$*' writes nothing to stderr: $(cat err)"
  cat out
}
fits() {  # every line of the help of ARGS... fits 80 columns
  local long
  long=$(help_of "$@" | awk 'length($0) > 80 { print length($0) ": " $0 }')
  [ -z "$long" ] || fail "'$*' has lines over 80 columns: $long"
}

# The operations the global help lists, as "COMMAND OPERATION" ("quicktest" alone).
global=$(help_of --help)
operations=$(sed -n '/^commands:/,/^$/p' <<<"$global" | awk '/^  [a-z]/ { print ($1 == "quicktest" ? $1 : $1 " " $2) }')
[ "$(wc -l <<<"$operations")" -eq 26 ] || fail "the global help lists every operation: $operations"
commands=$(awk '{ print $1 }' <<<"$operations" | sort -u | tr '\n' ' ')
[ "$commands" = "gb nes quicktest snes " ] || fail "the commands: $commands"

# Every line of every help fits 80 columns.
fits --help
fits --help presets
fits --help all
for c in $commands; do fits "$c" --help; done
while read -r c op; do
  # shellcheck disable=SC2086
  fits $c $op --help
done <<<"$operations"

# Every global option of the manual's synopsis is explained in the global help, on a line of
# its own with what it does, and the parser takes it.
synopsis=$(sed -n '/^\.SH SYNOPSIS/,/^\.SH DESCRIPTION/p' "$root/packaging/man/ostrel-cli.1" | grep -o '\\-\\-[a-z\\-]*' |
  sed 's/\\//g' | sort -u)
[ "$(wc -l <<<"$synopsis")" -ge 10 ] || fail "the synopsis names the options: $synopsis"
for o in $synopsis; do
  line=$(grep -E -- "^  (-h, )?$o( |$)" <<<"$global") || fail "--help explains $o"
  [ "$(wc -w <<<"$line")" -ge 3 ] || fail "--help says what $o does: $line"
done
while read -r o value; do
  [ -n "$value" ] && [ "${value:0:1}" != "-" ] || value=""
  case $o in --help | --version) continue ;; --dat) value=. ;; --simulate) value="test" ;; --card-address) value=0 ;;
    --pulsate-delay) value=0 ;; --trace) value=trace ;; esac
  # shellcheck disable=SC2086
  "$cli" --simulate test $o $value quicktest >/dev/null 2>err
  grep -q "unknown option" err && fail "--help explains $o, which the program does not take"
done < <(sed -n '1,/^$/p' <<<"$global" | grep -E '^  --' | awk '{ print $1, $2 }')

# A command's help: its usage, its operations, its options and nothing of the others'.
while IFS=';' read -r args usage has hasnt; do
  # shellcheck disable=SC2086
  text=$(help_of $args)
  [ "$(head -1 <<<"$text")" = "usage: ostrel-cli [GLOBAL OPTIONS] $usage" ] ||
    fail "'$args' starts with its usage: $(head -1 <<<"$text")"
  for w in $has; do grep -qe "$w" <<<"$text" || fail "'$args' names $w"; done
  for w in $hasnt; do grep -qe "$w" <<<"$text" && fail "'$args' does not name $w"; done
done <<'CASES'
nes save --help;nes save FILE [OPTIONS];--mapper --submapper --prg-bank-kb --mirroring --trainer --nes2 --verify;--length sram-save --simulate --yes ^commands: Exit
nes save-bank prg x.bnk --help;nes save-bank prg|chr FILE [OPTIONS];--length --verify;--mapper --nes2 --trainer analyze
nes --mapper 4 read --help;nes read prg|chr ADDR;byte;--mapper --verify ^options:
nes sram-clear --help;nes sram-clear [OPTIONS];--mapper --submapper;--verify --length --format
nes --help;nes OPERATION [ARGS...] [OPTIONS];analyze save-bank sram-clear --mapper --length --nes2;snes gb rtc --simulate
gb save x.gb --help;gb save FILE [OPTIONS];--verify;sram-save nes --mapper
gb --help;gb OPERATION [ARGS...] [OPTIONS];analyze save sram-save sram-restore sram-test sram-clear rtc --verify;--mapper snes
snes set-address --help;snes set-address HEX;24-bit;^options: --verify
snes --help;snes OPERATION [ARGS...] [OPTIONS];set-command-bit RD|WR|RAME|POE --verify;--mapper rtc
quicktest --help;quicktest;loopback;^options: nes
CASES
# Every operation's own help begins with its usage.
while read -r c op; do
  # shellcheck disable=SC2086
  first=$(help_of $c $op --help | head -1)
  [[ "$first" == "usage: ostrel-cli [GLOBAL OPTIONS] $c${op:+ $op}"* ]] || fail "'$c $op --help': $first"
done <<<"$operations"
# The presets, and what a help cannot be asked for.
presets=$(help_of --help presets)
for p in none test nes:demo nes:none snes:demo snes:empty gb:demo gb:empty ,base=0x310 ,dstuck0; do
  grep -qF -- "$p" <<<"$presets" || fail "--help presets names $p"
done
grep -q '^  nes:demo' <<<"$global" && fail "the global help leaves the presets to --help presets"
while IFS=';' read -r args message; do
  # shellcheck disable=SC2086
  "$cli" $args >out 2>err
  [ $? -eq 2 ] || fail "'$args' is a usage error"
  grep -qF "ostrel-cli: $message" err || fail "'$args' says: $(cat err)"
done <<'CASES'
--help bogus;unknown command 'bogus'
nes bogus --help;nes: unknown operation 'bogus'
CASES
# A command without its operation, or with words it does not take, is a usage error, found
# before anything is reached: no card (this would be status 3 without card access) and no
# trace file (made as soon as the card is).
while IFS=';' read -r args message; do
  rm -f trace
  # shellcheck disable=SC2086
  "$cli" --trace trace $args >out 2>err
  status=$?
  [ $status -eq 2 ] || fail "'$args' exits 2, not $status: $(cat err)"
  [ "$(head -1 err)" = "ostrel-cli: $message" ] || fail "'$args' says: $(cat err)"
  [ -e trace ] && fail "'$args' reached the card (the trace file was made)"
done <<'CASES'
gb;gb: which operation?
nes;nes: which operation?
snes;snes: which operation?
gb bogus;gb: unknown operation 'bogus'
gb save;gb save: takes one FILE
gb analyze --verify x2;gb analyze: --verify is for save
snes set-command-bit XX;snes set-command-bit: the line is RD, WR, RAME or POE, not 'XX'
nes write prg 8000 1FF;nes write: VALUE takes one byte in hex (00 to FF), not 1FF
nes save-bank prg x.bnk --length 5;nes: --length takes 16|32|4|8
quicktest now;quicktest takes no arguments
CASES
echo "help: ok"

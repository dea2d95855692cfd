#!/usr/bin/env bash
# ostrel-cli and the cartridge's own evidence: empty slots end with exit status 4, a
# doubtful result is kept as NAME.partial with exit status 5 (unless --keep-doubtful),
# the Contacts section names the line, --require-match wants a DAT verdict.
set -u
# A question no case answers gets end of input, never a wait for the terminal.
exec </dev/null
cli="$1"
fail() { echo "FAIL: $*"; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export XDG_CONFIG_HOME="$tmp/config" XDG_DATA_HOME="$tmp/data"
cd "$tmp" || exit 1
printf '\x11%.0s' $(seq 8192) >in.sav
cp in.sav in.srm

# Every operation that reads the cartridge, on every empty slot.
while read -r preset words; do
  # shellcheck disable=SC2086
  out=$("$cli" --yes --simulate "$preset" $words </dev/null)
  [ $? -eq 4 ] || fail "$preset $words: exit status 4"
  grep -qE '^No cartridge answers on the (NES|SNES|Game Boy) extension \(empty slot, or dirty contacts\?\)$' <<<"$out" ||
    grep -qE '^No (battery|static) RAM answers' <<<"$out" || fail "$preset $words: the line"
done <<'EOF'
nes:none nes analyze
nes:none nes save x.nes --mapper 0
nes:none nes save x.nes --mapper 4
nes:none nes sram-save x.sav --mapper 1
nes:none nes sram-restore in.sav --mapper 1
nes:none nes checksum prg
nes:none nes read prg 8000
nes:none nes save-bank prg x.bnk
snes:empty snes analyze
snes:empty snes save x.smc
snes:empty snes sram-save x.srm
snes:empty snes sram-restore in.srm
gb:empty gb analyze
gb:empty gb save x.gb
gb:empty gb sram-save x.grm
gb:empty gb sram-restore in.sav
gb:empty gb rtc
EOF
[ -e x.nes ] || [ -e x.smc ] || [ -e x.gb ] || [ -e x.sav ] || [ -e x.srm ] || [ -e x.grm ] && fail "an empty slot left a file"
ls ./*.partial >/dev/null 2>&1 && fail "an empty slot left a partial file"

# A stuck data line garbles the header: refused (exit status 4), no file, and the
# Contacts section still names the line.
out=$("$cli" --simulate gb:demo:mbc1,rom=64,dstuck1=4 gb save stuck)
[ $? -eq 4 ] || fail "a header a stuck line garbled is refused"
[ -e stuck.gb ] && fail "a refused dump left a file"
grep -qx 'Contacts:' <<<"$out" || fail "the Contacts section of a refused run"
grep -q '^  D4 (pin 26 of the 32-pin edge): ' <<<"$out" || fail "D4 and its pin named"

# An open address line: the dump is doubtful, kept aside, and the line is named.
out=$("$cli" --simulate gb:demo:mbc1,rom=64,aopen=13 gb save open)
[ $? -eq 5 ] || fail "an open line is doubtful (exit status 5)"
[ -e open.gb ] && fail "a doubtful dump took the target's name"
[ -s open.gb.partial ] || fail "the doubtful dump is kept as open.gb.partial"
grep -q '^  A13 (pin 19 of the 32-pin edge): ' <<<"$out" || fail "A13 and its pin named"
grep -qx "Kept as: $PWD/open.gb.partial (doubtful: its own name was left as it was)" <<<"$out" ||
  fail "the summary names the partial file"
out=$("$cli" --keep-doubtful --simulate gb:demo:mbc1,rom=64,aopen=13 gb save kept)
[ $? -eq 5 ] || fail "--keep-doubtful still exits 5"
[ -s kept.gb ] || fail "--keep-doubtful keeps the target's name"
[ -e kept.gb.partial ] && fail "--keep-doubtful leaves no partial file"

# An NES board whose reset vector points below the ROM: doubtful.
out=$("$cli" --simulate nes:demo:0,prg=32,chr=8,dstuck0=7 nes save novec.nes --mapper 0)
[ $? -eq 5 ] || fail "a stuck CPU D7 is doubtful"
grep -q '^  CPU D7 (pin 42 of the 72-pin edge): ' <<<"$out" || fail "CPU D7 named"

# A clean dump says so in one line and exits 0.
out=$("$cli" --simulate snes:demo:hirom,rom=256 snes save clean) || fail "a clean dump exits 0"
grep -qx 'Contacts: no fault seen' <<<"$out" || fail "no fault seen"
[ -s clean.smc ] || fail "the clean dump under its name"

# --require-match: no DAT entry is a doubt of its own.
mkdir -p nodats
out=$("$cli" --require-match --dat nodats --simulate snes:demo:hirom,rom=256 snes save wanted)
[ $? -eq 5 ] || fail "--require-match without a match exits 5"
grep -qx 'No DAT file is loaded, and a DAT match was required (--require-match).' <<<"$out" ||
  fail "the --require-match line"
[ -s wanted.smc.partial ] || fail "kept aside without a match"
exit 0

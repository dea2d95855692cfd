#!/usr/bin/env bash
# ostrel-cli snes: analysis, images (saved, plugged back in, saved again), the
# battery RAM across runs, the warnings, the two line controls and exit statuses.
set -u
# A question no case answers gets end of input, never a wait for the terminal.
exec </dev/null
cli="$1"
fail() { echo "FAIL: $*"; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export XDG_CONFIG_HOME="$tmp/config"
export XDG_DATA_HOME="$tmp/data"  # battery-RAM backups
cd "$tmp" || exit 1

out=$("$cli" --simulate snes:demo:hirom,rom=256,ram=2 snes analyze) || fail "analyze exits 0"
grep -qx 'OSTREL DEMO HIROM *' <<<"$out" || fail "the cartridge name"
grep -qx 'Bank size: HiROM (64 kB banks)' <<<"$out" || fail "the bank size line"
grep -qx 'ROM size: 8 (256 kB)' <<<"$out" || fail "the ROM size line"
grep -qx 'SRAM size: 1 (2 kB)' <<<"$out" || fail "the SRAM size line"
grep -qx 'SRAM addr: 206000' <<<"$out" || fail "the HiROM static RAM address"
grep -q $'\r' <<<"$out" && fail "pane line ends are printed as plain line ends"

# An empty slot reads all ones, whether the ROM is selected or not: no cartridge
# answers, and no operation that reads one goes on.
for op in analyze "save empty" "sram-save empty" sram-test; do
  out=$("$cli" --simulate snes:empty --yes snes $op </dev/null)
  [ $? -eq 4 ] || fail "snes $op of an empty slot fails"
  grep -qx 'No cartridge answers on the SNES extension (empty slot, or dirty contacts?)' <<<"$out" ||
    fail "the empty slot's line ($op)"
  grep -q 'Cartridge name' <<<"$out" && fail "no analysis of an empty slot ($op)"
done
[ -e empty.smc ] || [ -e empty.srm ] && fail "nothing is saved"

# A saved image plugged back in as a cartridge file saves the same bytes again.
out=$("$cli" --simulate snes:demo:lorom,rom=1024,ram=8 snes save First) || fail "save exits 0"
[ "$(stat -c %s first.smc)" -eq 1048576 ] || fail "1 MB image, name completed in lower case"
[ "$(grep -c '^Reading chunk' <<<"$out")" -eq 2 ] || fail "two chunks"
grep -qx 'Reading chunk 1' <<<"$out" || fail "chunks counted from 0"
[ "$(grep -c '^\.\{128\}$' <<<"$out")" -eq 4 ] || fail "128 dots a chunk, read and verified"
grep -qx 'Checksum OK!' <<<"$out" || fail "checksum verdict"
"$cli" --simulate snes:first.smc snes save second.smc >/dev/null || fail "saving the file cartridge"
cmp -s first.smc second.smc || fail "the image of the image is the image"

# A two-chip ROM: the real size is written, and the file plugged back in gives it again.
out=$("$cli" --simulate snes:demo:lorom,rom=1536,ram=0 snes save --verify none twochip) || fail "two-chip save"
[ "$(stat -c %s twochip.smc)" -eq 1572864 ] || fail "1.5 MB image"
grep -q '^Two ROM chips: the upper 1024 kB repeat a 512 kB chip' <<<"$out" || fail "the two-chip line"
grep -qx 'Checksum OK!' <<<"$out" || fail "two-chip checksum"
"$cli" --simulate snes:twochip.smc snes save --verify none twochip2 >/dev/null || fail "saving the two-chip file"
cmp -s twochip.smc twochip2.smc || fail "the two-chip image of the image is the image"

# ExHiROM: the map comes from the bus, the static RAM sits in its own window.
out=$("$cli" --simulate snes:demo:exhirom,rom=6144,ram=8 snes analyze) || fail "ExHiROM analyze"
grep -q '^Map: ExHiROM, by score' <<<"$out" || fail "the map line"
grep -qx 'SRAM addr: A06000' <<<"$out" || fail "the ExHiROM static RAM address"
grep -qx 'Bank size: Unknown' <<<"$out" || fail "the bank size line keeps its texts"
"$cli" --simulate snes:demo,rom=8192 snes analyze >/dev/null 2>err && fail "8 MB on a LoROM demo board"
grep -q 'demo sizes' err || fail "the demo size refusal"

# The battery RAM survives between runs in the save file; the warnings need a Yes.
head -c 8192 /dev/urandom >mine.srm
cart="snes:demo:lorom,rom=64,ram=8,save=battery.sav"
"$cli" --simulate "$cart" snes sram-save before >/dev/null || fail "sram-save"
[ "$(stat -c %s before.srm)" -eq 8192 ] || fail "an 8 kB save file"
for op in "sram-restore mine" sram-clear sram-test; do
  # shellcheck disable=SC2086
  "$cli" --simulate "$cart" snes $op </dev/null >out 2>err
  [ $? -eq 1 ] || fail "snes $op without --yes is not confirmed"
  grep -q 'Ostrel SNES Warning!' err || fail "snes $op asks first"
  grep -q 'started at' out && fail "snes $op does nothing without a Yes"
done
"$cli" --simulate "$cart" snes sram-save unchanged >/dev/null || fail "sram-save again"
cmp -s before.srm unchanged.srm || fail "the refused operations left the RAM alone"
out=$("$cli" --simulate "$cart" --yes snes sram-restore mine 2>/dev/null) || fail "restore"
grep -qx 'Restoring SRAM' <<<"$out" || fail "the restore line"
"$cli" --simulate "$cart" snes sram-save back >/dev/null || fail "sram-save after the restore"
cmp -s back.srm mine.srm || fail "the saved RAM equals the restored file in a later run"

# A restore file that is too short leaves the RAM as it was.
head -c 8191 /dev/urandom >short.srm
out=$("$cli" --simulate "$cart" --yes snes sram-restore short 2>err)
[ $? -eq 4 ] || fail "a short file fails the restore"
grep -qx 'Unexpected End Of File!' <<<"$out" || fail "end-of-file line"
grep -q 'Ostrel SNES Static RAM File Error!' err || fail "the read failure box"
"$cli" --simulate "$cart" snes sram-save after >/dev/null || fail "sram-save after the short file"
cmp -s after.srm mine.srm || fail "the short file wrote nothing"

out=$("$cli" --simulate "$cart" --yes snes sram-test 2>/dev/null) || fail "sram-test exits 0"
grep -qx 'OK!' <<<"$out" || fail "test passes"
"$cli" --simulate "$cart" snes sram-save tested >/dev/null || fail "sram-save after the test"
cmp -s tested.srm <(head -c 8192 /dev/zero) || fail "the test leaves zeros"
out=$("$cli" --simulate snes:demo,ram=8,stuck0=0x10.2 --yes snes sram-test 2>/dev/null)
[ $? -eq 4 ] || fail "a failing test fails"
grep -qx 'Error at address 0x700010' <<<"$out" || fail "the bad cell's address"
grep -q "Writing 0x00's" <<<"$out" && fail "the test stops at the first mismatch"

echo stale >none.srm
# An existing file is replaced only with --overwrite (or a Yes typed on a terminal).
"$cli" --simulate snes:demo,ram=0 --yes snes sram-save none.srm </dev/null >out 2>err
[ $? -eq 4 ] || fail "a declined overwrite exits with status 4, not replaced"
[ "$(cat none.srm)" = stale ] || fail "the refused save left the file as it was"
grep -q 'pass --overwrite' err || fail "the refusal says how to replace it"
out=$("$cli" --simulate snes:demo,ram=0 --overwrite snes sram-save none.srm) || fail "no save RAM still finishes"
grep -qx "Written: $PWD/none.srm" <<<"$out" || fail "the final path is printed"
grep -qx 'No save-RAM' <<<"$out" || fail "no-save-RAM line"
[ -s none.srm ] && fail "the file is emptied"
out=$("$cli" --simulate snes:demo,ram=0 --yes snes sram-clear 2>/dev/null) || fail "clear without RAM finishes"
grep -qx 'No Static RAM!' <<<"$out" || fail "no-static-RAM line"

# The line controls write exactly their registers.
out=$("$cli" --simulate snes:demo --trace trace snes set-command-bit RAME) || fail "set-command-bit exits 0"
grep -qx 'Command Bit RAME Set' <<<"$out" || fail "the command bit line"
[ "$(cat trace)" = "W 0x302 0xF4" ] || fail "RAME alone high: 0xF4"
out=$("$cli" --simulate snes:demo --trace trace snes set-address ffc0) || fail "set-address exits 0"
grep -qx 'Address Set To 00FFC0' <<<"$out" || fail "the address line, zero filled"
[ "$(tr '\n' ' ' <trace)" = "W 0x305 0xFF W 0x306 0x05 W 0x300 0x00 " ] || fail "the three address registers"

"$cli" --simulate snes:empty snes 2>/dev/null; [ $? -eq 2 ] || fail "snes alone is bad usage"
"$cli" --simulate snes:empty snes save 2>/dev/null; [ $? -eq 2 ] || fail "save needs a file"
"$cli" --simulate snes:empty snes sram-test extra 2>/dev/null; [ $? -eq 2 ] || fail "sram-test takes nothing"
"$cli" --simulate snes:empty snes dump x 2>/dev/null; [ $? -eq 2 ] || fail "unknown operation"
"$cli" --simulate snes:empty snes set-command-bit CS 2>/dev/null; [ $? -eq 2 ] || fail "unknown line"
"$cli" --simulate snes:demo:midrom snes analyze 2>/dev/null; [ $? -eq 2 ] || fail "unknown demo board"
# Backups before the RAM is overwritten: the file equals the RAM as it was.
rm -rf "$tmp/data"
"$cli" --simulate snes:demo,ram=8,save=kept.srm snes sram-save before-clear.srm >/dev/null || fail "save before clear"
out=$("$cli" --simulate snes:demo,ram=8,save=kept.srm --yes snes sram-clear 2>/dev/null) || fail "clear with a backup"
backup=$(sed -n 's/^Static RAM backed up to "\(.*\)"$/\1/p' <<<"$out")
[ -n "$backup" ] || fail "the pane names the backup"
case "$backup" in "$tmp/data/ostrel/backups/snes-OSTREL_DEMO_LOROM-"*.srm) ;; *) fail "backup name $backup" ;; esac
cmp -s "$backup" before-clear.srm || fail "the backup equals the RAM before the clear"
out=$("$cli" --simulate snes:demo,ram=8 --yes --no-backup snes sram-clear 2>/dev/null) || fail "clear without a backup"
grep -q 'backed up' <<<"$out" && fail "--no-backup makes none"
[ "$(ls "$tmp/data/ostrel/backups" | wc -l)" -eq 1 ] || fail "exactly one backup"
"$cli" --help | grep -q -- '--overwrite' || fail "--help names --overwrite"
"$cli" --help | grep -q -- '--no-backup' || fail "--help names --no-backup"
# --verify: the terminal verifies by default; none reads once and says so; a flaky
# contact still gives the clean image; a bad value is bad usage.
out=$("$cli" --simulate snes:demo:lorom,rom=256 snes save vclean) || fail "verified save"
grep -qx 'Verifying chunk 0' <<<"$out" || fail "the terminal verifies by default"
out=$("$cli" --simulate snes:demo:lorom,rom=256 snes save vonce --verify none) || fail "--verify none exits 0"
grep -qx 'The dump was read once and not verified (Verify: None).' <<<"$out" || fail "the None report"
grep -q '^Verifying' <<<"$out" && fail "None reads once"
out=$("$cli" --simulate snes:demo:lorom,rom=256,flaky=0.001,seed=4 snes save vflaky --verify x2) || fail "flaky x2 save"
cmp -s vflaky.smc vclean.smc || fail "the flaky save equals the clean one"
"$cli" --simulate snes:demo:lorom,rom=256 snes save x --verify twice 2>/dev/null; [ $? -eq 2 ] || fail "bad --verify value"
"$cli" --simulate snes:demo:lorom,rom=256 snes analyze --verify x2 2>/dev/null; [ $? -eq 2 ] || fail "--verify is for save"
echo "1 passed, 0 failed"

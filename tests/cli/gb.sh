#!/usr/bin/env bash
# ostrel-cli gb: the six operations, their warnings, exit statuses and files.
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

out=$("$cli" --simulate gb:demo:mbc2 gb analyze) || fail "analyze exits 0"
grep -qx 'OSTREL DEMO' <<<"$out" || fail "the game name"
grep -qx '(ROM+MBC2+BATTERY)' <<<"$out" || fail "the cartridge type name"
grep -qx 'RAM size: 256 B' <<<"$out" || fail "the MBC2 RAM line"

# A saved image plugged back in as a cartridge file saves the same bytes again.
out=$("$cli" --simulate gb:demo:mbc1,rom=256 gb save First) || fail "save exits 0"
[ "$(stat -c %s first.gb)" -eq 262144 ] || fail "256 kB image, name completed in lower case"
grep -qx 'Checksum OK!' <<<"$out" || fail "checksum verdict"
[ "$(grep -c '^Reading bank' <<<"$out")" -eq 16 ] || fail "sixteen banks"
"$cli" --simulate gb:first.gb gb save second.gb >/dev/null || fail "saving the file cartridge"
cmp -s first.gb second.gb || fail "the image of the image is the image"

# Battery RAM survives between runs in the save file.
head -c 32768 /dev/urandom >mine.grm
"$cli" --simulate gb:demo:mbc1,ram=32,save=battery.sav gb sram-restore mine </dev/null >out 2>&1
[ $? -eq 1 ] || fail "a restore without --yes is not confirmed"
[ -e battery.sav ] && cmp -s battery.sav mine.grm && fail "nothing restored without confirmation"
"$cli" --simulate gb:demo:mbc1,ram=32,save=battery.sav --yes gb sram-restore mine >out 2>/dev/null || fail "restore"
[ "$(grep -c '^Restoring bank' out)" -eq 4 ] || fail "four banks restored"
"$cli" --simulate gb:demo:mbc1,ram=32,save=battery.sav gb sram-save back >/dev/null || fail "sram-save"
cmp -s back.grm mine.grm || fail "the saved RAM equals the restored file"

out=$("$cli" --simulate gb:demo:mbc1,ram=8 --yes gb sram-test 2>/dev/null) || fail "sram-test exits 0"
grep -qx 'OK!' <<<"$out" || fail "test passes"
out=$("$cli" --simulate gb:demo:mbc1,ram=8 --yes gb sram-clear 2>/dev/null) || fail "sram-clear exits 0"
grep -qx 'Clearing bank 0' <<<"$out" || fail "clear bank line"

# A worn cell in the second bank: the test reaches it and stops there.
out=$("$cli" --simulate gb:demo:mbc1,ram=32,stuck1=0x2005.7 --yes gb sram-test 2>/dev/null)
[ $? -eq 4 ] || fail "a failing test fails"
grep -qx 'Error at address 0xA005 of bank 1' <<<"$out" || fail "the bad cell's address"
[ "$(grep '^Testing bank' <<<"$out" | tail -n 1)" = "Testing bank 1" ] || fail "failed in bank 1"

head -c 100 /dev/urandom >short.grm
out=$("$cli" --simulate gb:demo:mbc1,ram=8 --yes gb sram-restore short.grm 2>"$tmp/err")
[ $? -eq 4 ] || fail "a short file fails the restore"
grep -qx 'Unexpected End Of File!' <<<"$out" || fail "end-of-file line"
grep -q 'Ostrel Gameboy Static RAM File Error!' "$tmp/err" || fail "the read failure box"

echo stale >none.grm
"$cli" --simulate gb:demo:rom gb sram-save none.grm </dev/null >/dev/null 2>&1
[ $? -eq 4 ] || fail "a declined overwrite exits with status 4"
[ "$(cat none.grm)" = stale ] || fail "the refused save left the file as it was"
out=$("$cli" --simulate gb:demo:rom --overwrite gb sram-save none.grm) || fail "no save RAM still finishes"
grep -qx 'No save-RAM!' <<<"$out" || fail "no-save-RAM line"
[ -s none.grm ] && fail "the file is emptied"

"$cli" --simulate gb:empty gb 2>/dev/null; [ $? -eq 2 ] || fail "gb alone is bad usage"
"$cli" --simulate gb:empty gb save 2>/dev/null; [ $? -eq 2 ] || fail "save needs a file"
"$cli" --simulate gb:empty gb sram-test extra 2>/dev/null; [ $? -eq 2 ] || fail "sram-test takes nothing"
"$cli" --simulate gb:empty gb dump x 2>/dev/null; [ $? -eq 2 ] || fail "unknown operation"
"$cli" --simulate gb:demo:mbc4 gb analyze 2>/dev/null; [ $? -eq 2 ] || fail "unknown demo board"
# --verify: the terminal verifies by default; none reads once and says so; a flaky
# contact still gives the clean image; a bad value is bad usage.
out=$("$cli" --simulate gb:demo:mbc1,rom=64 gb save vclean) || fail "verified save"
grep -qx 'Verifying bank 0' <<<"$out" || fail "the terminal verifies by default"
out=$("$cli" --simulate gb:demo:mbc1,rom=64 gb save vonce --verify none) || fail "--verify none exits 0"
grep -qx 'The dump was read once and not verified (Verify: None).' <<<"$out" || fail "the None report"
grep -q '^Verifying' <<<"$out" && fail "None reads once"
out=$("$cli" --simulate gb:demo:mbc1,rom=64,flaky=0.001,seed=4 gb save vflaky --verify x2) || fail "flaky x2 save"
cmp -s vflaky.gb vclean.gb || fail "the flaky save equals the clean one"
"$cli" --simulate gb:demo:mbc1,rom=64 gb save x --verify twice 2>/dev/null; [ $? -eq 2 ] || fail "bad --verify value"
"$cli" --simulate gb:demo:mbc1,rom=64 gb analyze --verify x2 2>/dev/null; [ $? -eq 2 ] || fail "--verify is for save"
# The later boards: the analysis lines, a dump of the file cartridge equal to the
# demo's, the clock and emulator-named saves with the clock footer.
out=$("$cli" --simulate gb:demo:mbc5 gb analyze) || fail "mbc5 analyze"
grep -qx '(ROM+MBC5+RAM+BATTERY)' <<<"$out" || fail "the MBC5 type name"
grep -qx 'RAM size: 4 (128 kB)' <<<"$out" || fail "the 128 kB RAM line"
grep -qx 'Color: no' <<<"$out" || fail "the Color line"
grep -qx 'Header checksum: OK' <<<"$out" || fail "the header checksum line"
"$cli" --simulate gb:demo:mbc5,rom=2048 gb save m5 --verify none >/dev/null || fail "mbc5 save"
[ "$(stat -c %s m5.gb)" -eq 2097152 ] || fail "2 MB MBC5 image"
"$cli" --simulate gb:m5.gb gb save m5again --verify none >/dev/null || fail "saving the MBC5 file cartridge"
cmp -s m5.gb m5again.gb || fail "the MBC5 image of the image is the image"
out=$("$cli" --simulate gb:demo:mbc3rtc gb rtc) || fail "gb rtc exits 0"
grep -q '^Clock: day 0, 00:00:0' <<<"$out" || fail "the clock line"
out=$("$cli" --simulate gb:demo:mbc5 gb rtc) || fail "gb rtc without a clock exits 0"
grep -qx 'Cartridge type 27 (ROM+MBC5+RAM+BATTERY) has no clock.' <<<"$out" || fail "no clock line"
"$cli" --simulate gb:demo:mbc3rtc gb sram-save Pokemon.SAV >/dev/null || fail "sram-save to .sav"
[ "$(stat -c %s pokemon.sav)" -eq 32816 ] || fail "RAM plus the 48-byte clock footer"
[ -e pokemon.sav.grm ] && fail ".sav is a complete name"
"$cli" --simulate gb:demo:mbc3rtc,save=kept.sav --yes gb sram-restore pokemon.sav >out 2>/dev/null || fail "restore .sav"
grep -q '^Clock set to day 0, 00:00:' out || fail "the clock set from the footer"
[ "$(stat -c %s kept.sav)" -eq 32816 ] || fail "the bench keeps RAM and clock"
cmp -s <(head -c 32768 kept.sav) <(head -c 32768 pokemon.sav) || fail "the restored RAM is kept"
"$cli" --simulate gb:demo:mbc3rtc gb rtc >/dev/null || fail "rtc again"
out=$("$cli" --simulate gb:demo:mbc1m gb save multi --verify none) || fail "multicart save"
grep -q '^MBC1 multicart: bank 0x10 holds a second game' <<<"$out" || fail "the multicart line"
[ "$(stat -c %s multi.gb)" -eq 1048576 ] || fail "1 MB multicart image"
out=$("$cli" --simulate gb:multi.gb gb save multiagain --verify none) || fail "saving the multicart file"
grep -q '^MBC1 multicart:' <<<"$out" || fail "the multicart file gets the multicart wiring"
cmp -s multi.gb multiagain.gb || fail "the multicart image of the image is the image"
echo "1 passed, 0 failed"

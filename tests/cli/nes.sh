#!/usr/bin/env bash
# ostrel-cli nes: analysis, images (saved, plugged back in, saved again), the
# advanced tools, failures and exit statuses.
set -u
# A question no case answers gets end of input, never a wait for the terminal.
exec </dev/null
cli="$1"
fail() { echo "FAIL: $*"; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export XDG_CONFIG_HOME="$tmp/config"
cd "$tmp" || exit 1

out=$("$cli" --simulate nes:demo:4,prg=64,chr=32 nes analyze --mapper 4) || fail "analyze exits 0"
grep -qx 'Number Of Program Banks: 4' <<<"$out" || fail "four program banks"
grep -qx 'Number Of Character Banks: 4' <<<"$out" || fail "four character banks"
grep -qx 'Type Of Character Banks: VROM' <<<"$out" || fail "character ROM"
grep -q $'\r' <<<"$out" && fail "pane line ends are printed as plain line ends"

out=$("$cli" --simulate nes:demo:1,prg=64,chr=16 nes save First --verify verify --battery) || fail "save exits 0"
[ "$(stat -c %s first.nes)" -eq $((16 + 65536 + 16384)) ] || fail "iNES image, name completed in lower case"
[ "$(grep -c '^Verifying bank' <<<"$out")" -eq 8 ] || fail "every bank verified"
"$cli" --simulate nes:first.nes nes save second.nes --battery >/dev/null || fail "saving the file cartridge"
cmp -s first.nes second.nes || fail "the image of the image is the image"
"$cli" --simulate nes:first.nes nes save third --format raw >/dev/null || fail "raw save"
cmp -s <(tail -c +17 first.nes) third.nes || fail "raw is the image without its header"

out=$("$cli" --simulate nes:demo:2,prg=64,chr=ram nes save ux --mapper 2 --mirroring vertical --video-memory '??') || fail "UxROM save"
grep -qx '00C001 <- 1' <<<"$out" || fail "bus-conflict write line"
grep -q 'Reading CHR' <<<"$out" && fail "no character banks with VRAM"
[ "$(od -An -tx1 -j4 -N3 ux.nes | tr -d ' ')" = "040021" ] || fail "header: 4 x 16 kB, no CHR, mapper 2 vertical"

# A flaky contact: every byte whose reads differ is read again until three agree,
# so the file still equals the cartridge.
"$cli" --simulate nes:demo:0 nes save clean --mapper 0 --verify none >"$tmp/clean.out" || fail "clean save"
grep -qx 'The dump was read once and not verified (Verify: None).' "$tmp/clean.out" || fail "the None report"
out=$("$cli" --simulate nes:demo:0,flaky=0.01,seed=3 nes save flaky --mapper 0 --verify x2) ||
  fail "a flaky bench still saves"
grep -q 'needed re-reads; each settled on three equal reads.$' <<<"$out" || fail "the re-read count"
grep -q 'Error' <<<"$out" && fail "no byte failed to settle"
cmp -s flaky.nes clean.nes || fail "the flaky save equals the clean one"
# The terminal verifies by default.
out=$("$cli" --simulate nes:demo:0 nes save dflt --mapper 0) || fail "default save"
grep -q '^Verifying bank 000' <<<"$out" || fail "the terminal verifies unless told otherwise"

# A contact so bad that bytes never settle: the save and the bank save end with the
# address and fail (exit 4), never "finished".
out=$("$cli" --simulate nes:demo:0,flaky=0.9,seed=1 nes save worn --mapper 0 --prg-banks 1 --prg-bank-kb 16)
[ $? -eq 4 ] || fail "a byte that never settles fails the save"
grep -q '^Error reading address 0x' <<<"$out" || fail "the address of the byte"
grep -q 'Saving finished' <<<"$out" && fail "no finished line"
out=$("$cli" --simulate nes:demo:0,flaky=0.9,seed=1 nes save-bank prg wornbank --verify x2)
[ $? -eq 4 ] || fail "a byte that never settles fails the bank save"
grep -qx 'The bank save stopped: a byte never read the same.' <<<"$out" || fail "the bank save's line"

out=$("$cli" --simulate nes:demo nes analyze --mapper 6)
[ $? -eq 4 ] || fail "an unsupported mapper is refused"
grep -qx 'iNES Memory Mapper #6 Not Supported Yet!' <<<"$out" || fail "the refusal line"

out=$("$cli" --simulate nes:demo:0,prg=32,chr=8 nes checksum prg) || fail "checksum exits 0"
grep -qE '^[0-9A-F]{6} [0-9A-F]{6} [0-9A-F]{6} [0-9A-F]{6} \(4x8kb\)$' <<<"$out" || fail "the checksum line"
out=$("$cli" --simulate nes:none nes checksum prg)
[ $? -eq 4 ] || fail "an empty slot sums nothing"
grep -qx 'No cartridge answers on the NES extension (empty slot, or dirty contacts?)' <<<"$out" || fail "the empty slot's line"
out=$("$cli" --simulate nes:demo:7 --trace trace nes write prg 8002 2) || fail "write exits 0"
grep -qx 'Write To PRG Memory: 02h --> (8002)' <<<"$out" || fail "the write line"
grep -q '^W 0x302 0x02$' trace || fail "the value on the program data port"
out=$("$cli" --simulate nes:demo:0 nes read chr 1fff) || fail "read exits 0"
grep -qE '^Read From CHR Memory: \(1FFF\) --> [0-9A-F]{2}h $' <<<"$out" || fail "the read line"
"$cli" --simulate nes:none nes read chr 1fff >/dev/null
[ $? -eq 4 ] || fail "a read of an empty slot fails"

out=$("$cli" --simulate nes:demo:3 nes save-bank chr Bank --length 8) || fail "save-bank exits 0"
[ "$(stat -c %s bank.bnk)" -eq 8192 ] || fail "an 8 kB bank file"
grep -q 'Saving 8kb of CHR memory to "bank.bnk" \.' <<<"$out" || fail "the bank save line"

"$cli" --simulate nes:demo nes save-bank prg x --length 5 >/dev/null 2>&1
[ $? -eq 2 ] || fail "a bad length is a usage error"
"$cli" --simulate nes:demo nes read prg >/dev/null 2>&1
[ $? -eq 2 ] || fail "a missing address is a usage error"
"$cli" --simulate nes:demo nes analyze --mapper 14 >/dev/null 2>&1
[ $? -eq 2 ] || fail "a mapper outside the list is a usage error"

# Boards beyond the first six: the mapper's high four bits in flags 7, the file
# plugged back in saves the same again.
"$cli" --simulate nes:demo:206 nes save dxrom --mapper 206 >/dev/null || fail "Namco 118 save"
[ "$(od -An -tx1 -j0 -N8 dxrom.nes | tr -d ' ')" = "4e45531a0404e0c0" ] || fail "header of mapper 206"
"$cli" --simulate nes:dxrom.nes nes save dxrom2 --mapper 206 --verify x2 >/dev/null || fail "saved again"
cmp -s dxrom.nes dxrom2.nes || fail "the image saves the same from its own file"
out=$("$cli" --simulate nes:demo:23,sub=2 nes save vrc4e --mapper 23) || fail "VRC4e save, wiring probed"
grep -q 'Testing board wiring... submapper 2' <<<"$out" || fail "the wiring probe line"
grep -q 'Submapper (Wiring): 2' <<<"$out" || fail "the wiring in the statistics"
"$cli" --simulate nes:demo:23,sub=2 nes save vrc4e2 --mapper 23 --submapper 2 >/dev/null || fail "VRC4e, wiring given"
cmp -s vrc4e.nes vrc4e2.nes || fail "probed and given wiring save the same"
"$cli" --simulate nes:demo:23 nes analyze --mapper 23 --submapper 16 >/dev/null 2>&1
[ $? -eq 2 ] || fail "a submapper beyond 15 is a usage error"
out=$("$cli" --simulate nes:demo:66 nes save gx --mapper 66 --prg-banks 8 --prg-bank-kb 32)
[ $? -eq 4 ] || fail "GxROM cannot reach 8 banks of 32 kB"
grep -q 'Mapper 66 reaches at most 128 kB of PRG, not 8 banks of 32 kB' <<<"$out" || fail "the reach refusal"
[ ! -e gx.nes ] || fail "a refused save leaves no image"
# The boards with registers below the ROM, and a NES 2.0 header.
out=$("$cli" --simulate nes:demo:5 nes save castle --mapper 5 --nes2 --battery --verify none) || fail "MMC5 save"
[ "$(od -An -tx1 -N12 castle.nes | tr -d ' ')" = "4e45531a0810520800007000" ] ||
  fail "NES 2.0 header: 8 x 16 kB, 16 x 8 kB, mapper 5, battery RAM 8 kB"
"$cli" --simulate nes:castle.nes nes save castle2 --mapper 5 --nes2 --battery --verify none >/dev/null ||
  fail "saving the MMC5 file cartridge"
cmp -s castle.nes castle2.nes || fail "the MMC5 image of the image is the image"
out=$("$cli" --simulate nes:demo:9 nes analyze --mapper 9) || fail "MMC2 analyze"
grep -qx 'Size Of Program Banks: 8' <<<"$out" || fail "MMC2 has 8 kB program banks"
"$cli" --simulate nes:demo:9 nes save p --mapper 9 --prg-bank-kb 16 --prg-banks 8 >/dev/null
[ $? -eq 4 ] || fail "16 kB program banks on MMC2 are refused"

# Battery RAM: saved, restored, tested and cleared, the overwriting ones asking first.
"$cli" --simulate nes:demo:69,wram=8 nes sram-save keep --mapper 69 >/dev/null || fail "sram-save exits 0"
[ "$(stat -c %s keep.sav)" -eq 8192 ] || fail "an 8 kB battery RAM file"
export XDG_DATA_HOME="$tmp/data"
"$cli" --simulate nes:demo:69,wram=8 nes sram-clear --mapper 69 </dev/null >/dev/null 2>&1
[ $? -eq 1 ] || fail "sram-clear unconfirmed is terminated"
out=$("$cli" --yes --simulate nes:demo:69,wram=8 nes sram-restore keep.sav --mapper 69 2>/dev/null) ||
  fail "sram-restore exits 0"
grep -q '^Battery RAM backed up to ' <<<"$out" || fail "a backup before the restore"
out=$("$cli" --yes --simulate nes:demo:4,wram=8 nes sram-test --mapper 4 2>/dev/null) || fail "sram-test exits 0"
grep -qx 'OK!' <<<"$out" || fail "the test's OK line"
out=$("$cli" --yes --simulate nes:demo:2 nes sram-clear --mapper 2 2>/dev/null) || fail "no battery RAM ends normally"
grep -qx 'Mapper 2 has no battery RAM the program can reach.' <<<"$out" || fail "the no-RAM line"

# The board by --submapper, or recognised: SOROM's battery-backed chip either way.
"$cli" --simulate nes:demo:1,sub=2 nes sram-save sorom --mapper 1 --submapper 2 >/dev/null || fail "SOROM by its submapper"
out=$("$cli" --simulate nes:demo:1,sub=2 nes sram-save sorom2 --mapper 1) || fail "SOROM recognised"
grep -qx 'The board reads as MMC1 (SxROM), SOROM.' <<<"$out" || fail "the board it was recognised as"
cmp -s sorom.sav sorom2.sav || fail "the same chip saved"
"$cli" --simulate nes:demo:1,sub=4 nes sram-save sxrom --mapper 1 --submapper 4 >/dev/null || fail "SXROM"
[ "$(stat -c %s sxrom.sav)" -eq 32768 ] || fail "SXROM's 32 kB"
"$cli" --simulate nes:demo:19 nes sram-save chip --mapper 19 --submapper 1 >/dev/null || fail "the Namco 163's chip RAM"
[ "$(stat -c %s chip.sav)" -eq 128 ] || fail "128 bytes of chip RAM"

# Character RAM is found by default: the image holds no character banks.
"$cli" --simulate nes:demo:2,prg=128,chr=ram nes save unrom --mapper 2 >/dev/null || fail "UxROM save"
[ "$(stat -c %s unrom.nes)" -eq $((16 + 131072)) ] || fail "no character RAM saved as ROM"
# A byte is two hex digits; no program banks is no image.
"$cli" --simulate nes:demo:7 nes write prg 8002 1FF >/dev/null 2>&1
[ $? -eq 2 ] || fail "a value of more than a byte is a usage error"
out=$("$cli" --simulate nes:demo:1 nes save none --prg-banks 0)
[ $? -eq 4 ] || fail "zero program banks are refused"
grep -qx '0 program banks were given: an image holds at least one, so nothing was saved.' <<<"$out" ||
  fail "the zero-banks line"
[ -e none.nes ] && fail "zero program banks left a file"
exit 0

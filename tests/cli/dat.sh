#!/usr/bin/env bash
# ostrel-cli dump reports and DATs: the digests against Python's, --dat FILE|DIR, the
# default DAT folder, a missing and a malformed DAT.
set -u
# A question no case answers gets end of input, never a wait for the terminal.
exec </dev/null
cli="$1"
fail() { echo "FAIL: $*"; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export XDG_CONFIG_HOME="$tmp/config" XDG_DATA_HOME="$tmp/data"
cd "$tmp" || exit 1

# Whether stdin holds TEXT, line ends and all.
holds() { python3 -c 'import sys; sys.exit(0 if sys.argv[1] in sys.stdin.read() else 1)' "$1"; }
# The summary lines Python gives for FILE after SKIP bytes; FIRST is the size line's text.
report() {
  python3 - "$1" "$2" "$3" <<'PY'
import sys, zlib, hashlib
d = open(sys.argv[1], "rb").read()[int(sys.argv[2]):]
print(sys.argv[3] % len(d))
print("CRC32: %08x" % (zlib.crc32(d) & 0xffffffff))
print("MD5: " + hashlib.md5(d).hexdigest())
print("SHA-1: " + hashlib.sha1(d).hexdigest())
print("SHA-256: " + hashlib.sha256(d).hexdigest())
PY
}
# A Logiqx DAT called NAME listing GAME for FILE after SKIP bytes.
dat() {
  python3 - "$@" <<'PY'
import sys, zlib, hashlib
out, name, game, path, skip = sys.argv[1:6]
d = open(path, "rb").read()[int(skip):]
open(out, "w").write('<?xml version="1.0"?>\n<datafile><header><name>%s</name></header>\n'
    '<game name="%s"><rom name="x" size="%d" crc="%08x" sha1="%s"/></game>\n</datafile>\n'
    % (name, game, len(d), zlib.crc32(d) & 0xffffffff, hashlib.sha1(d).hexdigest()))
PY
}

"$cli" --help | grep -q -- '--dat FILE|DIR' || fail "--help names --dat"

# No DAT anywhere: the digests, and the summary says where DATs would come from.
out=$("$cli" --simulate gb:demo:mbc1,rom=64 gb save ref) || fail "save exits 0"
holds "$(report ref.gb 0 '; %d bytes')" <<<"$out" || fail "Game Boy digests equal Python's"
grep -q 'matches\|not in the loaded databases' <<<"$out" && fail "no DAT, no DAT lookup"
grep -qx 'Verdict: unconfirmed: every check passed, but no database is loaded to confirm the dump' <<<"$out" ||
  fail "the verdict without a DAT"
grep -qx "Database: none loaded; Logiqx XML DATs such as No-Intro's are read from $tmp/data/ostrel/dat/ (or --dat FILE|DIR)" \
  <<<"$out" || fail "the summary says where DATs come from"

# --dat DIR: the folder's DAT names the game.
mkdir dats && dat dats/gb.dat "Bench - GB" "Pocket Demo (Europe)" ref.gb 0
out=$("$cli" --simulate gb:demo:mbc1,rom=64 --dat dats gb save again) || fail "save with --dat exits 0"
grep -qx 'matches: Pocket Demo (Europe) (Bench - GB)' <<<"$out" || fail "the folder's DAT matches"
grep -qx 'Verdict: good: matches Pocket Demo (Europe) (Bench - GB)' <<<"$out" || fail "the summary's verdict names it"
# --dat FILE, and a different cartridge is not in it.
out=$("$cli" --simulate gb:demo:mbc1,rom=128 --dat dats/gb.dat gb save other) || fail "other save exits 0"
grep -qx 'not in the loaded databases (1 entries in 1 DAT): a bad dump or an unknown cartridge' <<<"$out" \
  || fail "another cartridge is not in the DAT"

# NES: the headerless digests, and the default folder found without --dat.
out=$("$cli" --simulate nes:demo:0,prg=32,chr=8 nes save cart --mapper 0) || fail "nes save exits 0"
holds "$(report cart.nes 0 '; %d bytes')
$(report cart.nes 16 'Without the 16-byte header: %d bytes')" <<<"$out" || fail "NES digests, headed and headerless, equal Python's"
mkdir -p data/ostrel/dat && dat data/ostrel/dat/nes.xml "Bench - NES" "Demo (USA)" cart.nes 16
out=$("$cli" --simulate nes:demo:0,prg=32,chr=8 nes save cart2 --mapper 0) || fail "nes save exits 0"
grep -qx 'matches: Demo (USA) (Bench - NES)' <<<"$out" || fail "the default folder's DAT matches"

# Static RAM: digests, never a verdict.
out=$("$cli" --simulate snes:demo:lorom,rom=256,ram=8 --dat dats snes sram-save game) || fail "sram-save"
holds "$(report game.srm 0 '; %d bytes')" <<<"$out" || fail "static RAM digests equal Python's"
grep -q 'databases\|matches\|^Database:' <<<"$out" && fail "a static RAM save has no DAT verdict"

# A missing DAT is bad usage; a malformed one is reported and the dump goes on.
"$cli" --simulate gb:demo --dat nowhere.dat gb save x >/dev/null 2>err
[ $? -eq 2 ] || fail "a missing --dat is bad usage"
grep -q 'no such DAT file or folder: nowhere.dat' err || fail "the missing DAT is named"
printf '<datafile><game name="A"><rom' >broken.dat
out=$("$cli" --simulate gb:demo:mbc1,rom=64 --dat broken.dat gb save y) || fail "a broken DAT never stops a dump"
cmp -s y.gb ref.gb || fail "the dump is whole"
grep -q '^DAT "broken.dat" not loaded: not well-formed XML at line 1' <<<"$out" || fail "the broken DAT is reported"
grep -qx 'Checksum OK!' <<<"$out" || fail "the dump's own checks still run"
echo "dat: all passed"

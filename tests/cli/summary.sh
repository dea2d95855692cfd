#!/usr/bin/env bash
# ostrel-cli --quiet and --json: every system's save prints its summary block alone (at
# most 15 lines), the JSON file holds the same hashes, verdict and path, a DAT match and
# no DAT give their two verdicts, a wrong NES mapper is doubtful, and a failure leaves
# stdout empty and says why on stderr.
set -u
# A question no case answers gets end of input, never a wait for the terminal.
exec </dev/null
cli="$1"
fail() { echo "FAIL: $*"; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export XDG_CONFIG_HOME="$tmp/config" XDG_DATA_HOME="$tmp/data"
cd "$tmp" || exit 1

"$cli" --help | grep -q -- '--quiet' || fail "--help names --quiet"
"$cli" --help | grep -q -- '--json FILE' || fail "--help names --json"

# Checks that out.json holds what the summary on stdout (file out) says, and that the
# exit status in it is STATUS.
same_facts() {
  python3 - "$1" <<'PY' || fail "$2: the JSON file disagrees with the summary"
import json, sys
j = json.load(open("out.json"))
lines = open("out").read().splitlines()
def line(prefix, nth=0):
    found = [l[len(prefix):] for l in lines if l.startswith(prefix)]
    return found[nth]
assert j["exit_status"] == int(sys.argv[1]), j["exit_status"]
assert line("exit status ").startswith("%d: %s" % (j["exit_status"], j["exit_meaning"])), j["exit_meaning"]
h = j["hashes"]
assert line("CRC32: ") == h["crc32"] and line("MD5: ") == h["md5"], h
assert line("SHA-1: ") == h["sha1"] and line("SHA-256: ") == h["sha256"], h
assert lines[0].endswith("; %d bytes" % j["size"]), j["size"]
if j["headerless"] is not None:
    assert line("CRC32: ", 1) == j["headerless"]["crc32"] and line("SHA-1: ", 1) == j["headerless"]["sha1"]
v = j["verdict"]
assert line("Verdict: ") == v["tone"] + ": " + v["text"], v
assert line("Contacts: ") == j["contacts"][len("Contacts: "):], j["contacts"]
last = lines[-1]
assert last == ("Kept as: %s (doubtful: its own name was left as it was)" % j["path"] if j["kept_as_partial"]
                else "Written: " + j["path"]), last
PY
}

# Every system: the block alone, and the JSON of the same facts.
while read -r system preset name ext board; do
  "$cli" --quiet --json out.json --simulate "$preset" $system save "$name" $board >out 2>err
  rc=$?
  [ $rc -eq 0 ] || fail "$system: exit status $rc ($(cat err))"
  [ -s err ] && fail "$system: stderr is empty with --quiet: $(cat err)"
  n=$(wc -l <out)
  [ "$n" -le 15 ] || fail "$system: the summary has $n lines"
  head -n 1 out | grep -q '^Summary: ' || fail "$system: stdout starts with the summary: $(head -n 1 out)"
  grep -q 'started at\|finished at\|Reading' out && fail "$system: only the summary with --quiet"
  tail -n 1 out | grep -qx "Written: $PWD/$name.$ext" || fail "$system: the summary ends with the path"
  grep -qx 'Verdict: unconfirmed: every check passed, but no database is loaded to confirm the dump' out ||
    fail "$system: the verdict without a DAT"
  grep -qx "Database: none loaded; Logiqx XML DATs such as No-Intro's are read from $tmp/data/ostrel/dat/ (or --dat FILE|DIR)" out ||
    fail "$system: where the DATs come from"
  same_facts 0 "$system"
done <<'EOF'
nes nes:demo:4 mmc3 nes --mapper=4
snes snes:demo:lorom,rom=256,ram=8 super smc
gb gb:demo:mbc1,rom=64 pocket gb
EOF
python3 -c 'import json,sys; json.load(open(sys.argv[1]))' out.json || fail "the JSON parses"

# The battery RAM's save: its summary, never a database's word.
"$cli" --quiet --json out.json --simulate snes:demo:lorom,rom=256,ram=8 snes sram-save game >out 2>err ||
  fail "sram-save exits 0"
grep -qx 'Verdict: good: the two reads agreed and every check passed' out || fail "the battery save's verdict"
grep -q '^Database:' out && fail "a battery save is not looked up"
same_facts 0 "sram-save"

# A DAT that lists the Game Boy dump: the verdict names it.
python3 - <<'PY'
import zlib, hashlib
d = open("pocket.gb", "rb").read()
open("gb.dat", "w").write('<?xml version="1.0"?>\n<datafile><header><name>Bench - GB</name></header>\n'
    '<game name="Pocket Demo (Europe)"><rom name="x" size="%d" crc="%08x" sha1="%s"/></game>\n</datafile>\n'
    % (len(d), zlib.crc32(d) & 0xffffffff, hashlib.sha1(d).hexdigest()))
PY
"$cli" --quiet --json out.json --dat gb.dat --simulate gb:demo:mbc1,rom=64 gb save again >out 2>err ||
  fail "the matched save exits 0"
grep -qx 'Verdict: good: matches Pocket Demo (Europe) (Bench - GB)' out || fail "the DAT match's verdict"
grep -q '^Database:' out && fail "a match needs no word on where DATs come from"
same_facts 0 "a DAT match"
python3 -c 'import json; j = json.load(open("out.json")); assert j["verdict"]["database"] == "match" and j["verdict"]["entry"] == "Pocket Demo (Europe) (Bench - GB)"' ||
  fail "the JSON names the entry"

# A MMC3 cartridge saved with the default mapper 1: doubtful, kept aside, and the summary says why.
"$cli" --quiet --json out.json --simulate nes:demo:4 nes save wrong >out 2>err
rc=$?
[ $rc -eq 5 ] || fail "a wrong mapper exits 5, not $rc"
grep -q "^Verdict: doubtful: Board check: the cartridge did not answer mapper 1's bank selection" out ||
  fail "the verdict names the wrong mapper: $(grep Verdict out)"
[ -e wrong.nes ] && fail "the wrong mapper's dump took its name"
same_facts 5 "a wrong mapper"

# A failure: nothing on stdout, the reason on stderr, and the JSON with the status alone.
"$cli" --quiet --json out.json --simulate gb:demo gb save /nonexistent/dir/x >out 2>err
rc=$?
[ $rc -eq 4 ] || fail "a file that cannot be made exits 4, not $rc"
[ -s out ] && fail "a failed quiet run prints nothing on stdout: $(cat out)"
grep -q '/nonexistent/dir/x.gb' err || fail "stderr says which file failed"
python3 -c 'import json; j = json.load(open("out.json")); assert j["exit_status"] == 4 and j["kind"] is None' ||
  fail "the JSON of a failed run"

# A JSON file that cannot be written is bad usage before anything runs.
mkdir adir
"$cli" --json adir --simulate gb:demo gb save y >/dev/null 2>err
[ $? -eq 2 ] || fail "--json naming a folder is bad usage"
[ -e y.gb ] && fail "nothing ran"
"$cli" --json nowhere/x.json --simulate gb:demo gb save y >/dev/null 2>err
[ $? -eq 2 ] || fail "--json in a missing folder is bad usage"
echo "summary: all passed"

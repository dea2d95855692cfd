#!/usr/bin/env bash
# A file that cannot be used says why, in the system's words after a colon: every output of
# every system into a missing folder, a read-only folder, onto a folder and below a plain file,
# every restore from a missing, unreadable or folder "file", a cartridge image and a trace file
# that are not there. Nothing is written in any of these cases.
set -u
exec </dev/null
cli=$(realpath "$1")
fail() { echo "FAIL: $*"; exit 1; }
tmp=$(mktemp -d)
trap 'chmod -R u+rwx "$tmp"; rm -rf "$tmp"' EXIT
export XDG_CONFIG_HOME="$tmp/config" XDG_DATA_HOME="$tmp/data"
cd "$tmp" || exit 1
mkdir ro && chmod 0555 ro  # the program gives up every capability, so root is refused too
touch plain

# The outputs: the preset, the command up to its file, the file's extension.
outputs=(
  "gb:demo|gb save|gb"
  "gb:demo|gb sram-save|grm"
  "snes:demo|snes save|smc"
  "snes:demo|snes sram-save|srm"
  "nes:demo|nes save|nes"
  "nes:demo|nes save-bank prg|bnk"
  "nes:demo:1,wram=8|nes sram-save|sav"
)
faults=(
  "no/such/out|could not be created: No such file or directory"
  "ro/out|could not be created: Permission denied"
  "folder|is a directory, not a file"
  "plain/out|could not be created: Not a directory"
)
for output in "${outputs[@]}"; do
  IFS='|' read -r preset command ext <<<"$output"
  for fault in "${faults[@]}"; do
    IFS='|' read -r name reason <<<"$fault"
    [ "$name" = folder ] && { name=dir.$ext; mkdir -p "$name"; }
    # shellcheck disable=SC2086
    "$cli" --simulate "$preset" $command "$name" >out 2>err
    status=$?
    [ $status -eq 4 ] || fail "$command $name: exit status 4, not $status"
    completed=$name
    [[ $name == *."$ext" ]] || completed=$name.$ext
    grep -qF "\"$completed\" $reason." err || fail "$command $name says why ($reason): $(cat err)"
    grep -q "^Written:" out && fail "$command $name wrote a file"
  done
done

# The restores: missing, unreadable and folder files.
touch locked.grm locked.srm locked.sav && chmod 0000 locked.grm locked.srm locked.sav
inputs=(
  "gb:demo|gb sram-restore|grm"
  "snes:demo|snes sram-restore|srm"
  "nes:demo:1,wram=8|nes sram-restore|sav"
)
faults=(
  "missing|cannot be opened: No such file or directory"
  "locked|cannot be opened: Permission denied"
  "folder|is a directory, not a file"
)
for input in "${inputs[@]}"; do
  IFS='|' read -r preset command ext <<<"$input"
  for fault in "${faults[@]}"; do
    IFS='|' read -r name reason <<<"$fault"
    [ "$name" = folder ] && mkdir -p "dir.$ext" && name=dir
    # shellcheck disable=SC2086
    "$cli" --yes --simulate "$preset" $command "$name" >out 2>err
    status=$?
    [ $status -eq 4 ] || fail "$command $name: exit status 4, not $status"
    grep -qF "\"$name.$ext\" $reason." err || fail "$command $name says why ($reason): $(cat err)"
    grep -q "backed up" out && fail "$command $name touched the battery RAM"
  done
done

# A cartridge image and a trace file.
while IFS='|' read -r args message; do
  # shellcheck disable=SC2086
  "$cli" $args >out 2>err
  grep -qF "ostrel-cli: $message" err || fail "'$args' says why: $(cat err)"
done <<'CASES'
--simulate nes:missing.nes quicktest|--simulate: the NES image missing.nes cannot be opened: No such file or directory
--simulate gb:ro quicktest|--simulate: gb: the Game Boy image ro is a directory, not a file
--simulate test --trace no/such/trace quicktest|the trace file no/such/trace could not be created: No such file or directory
--simulate test --trace /dev/full quicktest|the trace file /dev/full could not be written: No space left on device
CASES
echo "files: ok"

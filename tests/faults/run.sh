#!/usr/bin/env bash
# The fault suite: ostrel-cli (and the desktop program) driven into the faults a
# user's machine has: signals at random points of dumps and static RAM
# operations, full and read-only disks, folders that vanish, little memory,
# special files, numbers out of range. Every run asserts the invariants: the exit
# status, the header line the run ends with and nothing after it, existing files
# byte-identical unless the run finished, the bench's save file either the old or
# a complete new image.
#
#   tests/faults/run.sh CLI [RELEASE_CLI [DESKTOP]]
#
# FAULT_SEED (15) picks the random points, FAULT_SIGNAL_RUNS (24) how many signal
# runs; FAULT_ATOMIC=1 also asserts what needs atomic output files (a stopped or
# failed dump leaves an existing file as it was). Cases that need root (mounts)
# are skipped without it. Prints "tried N, survived S, lost L, skipped K" and exits
# non-zero when a case was lost.
set -uo pipefail
CLI=$(realpath "$1")
RELEASE=${2:+$(realpath "$2")}
DESKTOP=${3:+$(realpath "$3")}
SEED=${FAULT_SEED:-15}
RUNS=${FAULT_SIGNAL_RUNS:-24}
ATOMIC=${FAULT_ATOMIC:-0}
RANDOM=$SEED

WORK=$(mktemp -d)
MOUNTS=()
cleanup() {
  local m
  for m in "${MOUNTS[@]}"; do umount -l "$m" 2>/dev/null; done
  rm -rf "$WORK"
}
trap cleanup EXIT
cd "$WORK"
export XDG_CONFIG_HOME=$WORK/config
export XDG_DATA_HOME=$WORK/data
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export QT_QPA_PLATFORM=offscreen

tried=0 survived=0 lost=0 skipped=0
current="" failed=0
begin() { current=$1; failed=0; tried=$((tried + 1)); }
fail() { echo "LOST  $current: $*"; failed=1; }
end() {
  if [ $failed = 0 ]; then survived=$((survived + 1)); else lost=$((lost + 1)); fi
}
skip() { echo "SKIP  $1: $2"; skipped=$((skipped + 1)); }
is_root() { [ "$(id -u)" = 0 ]; }
# Runs the CLI with a time limit; sets rc, out, err. A hang is status 124.
run() {
  local limit=$1
  shift
  timeout -k 2 "$limit" "$@" >"$WORK/out" 2>"$WORK/err"
  rc=$?
  out=$(tr -d '\r' <"$WORK/out")
  err=$(cat "$WORK/err")
}
expect_rc() {
  local want
  for want in "$@"; do [ "$rc" = "$want" ] && return 0; done
  fail "exit status $rc, wanted $* (stderr: $(head -c 300 <<<"$err"))"
}
expect_err() { grep -qF -- "$1" <<<"$err" || fail "stderr lacks '$1': $(head -c 300 <<<"$err")"; }
expect_clean() {
  grep -qE "runtime error|AddressSanitizer|terminate called|Aborted" <<<"$err" && fail "sanitizer or abort: $(grep -m1 -E 'runtime error|AddressSanitizer|terminate' <<<"$err")"
  [ "$rc" = 134 ] && fail "aborted"
  [ "$rc" = 124 ] && fail "hung"
  true
}
# The last non-blank line of stdout must be the end header the status asks for (a
# finished run's "Written: PATH" line aside).
expect_last_line() {
  local last
  last=$(grep -v '^[[:space:]]*$' <<<"$out" | grep -v '^Written: /' | tail -n 1)
  case "$1" in
    terminated) grep -q -- "terminated at" <<<"$last" || fail "last line is not the terminated line: '$last'"
      if grep -q '^Written: /' <<<"$out"; then fail "a stopped run says it wrote its file"; fi ;;
    finished) grep -q -- "finished at" <<<"$last" || fail "last line is not the finished line: '$last'" ;;
  esac
}
same() { cmp -s "$1" "$2" || fail "$3"; }
pattern() { head -c "$1" /dev/urandom >"$2"; }

# ---- special files --------------------------------------------------------------
# The devices are private nodes in the scratch folder: a program that wrongly
# renamed a file over its save= target (as root) must never hit the system's own
# /dev/zero or /dev/urandom. Without root there are no nodes to make, and those
# cases are skipped.
mkdir adir
mkfifo afifo
truncate -s 3G sparse.bin
special_files=(adir afifo sparse.bin)
devices=()
if is_root && mknod "$WORK/zero" c 1 5 && mknod "$WORK/urandom" c 1 9; then
  special_files+=(zero)
  devices=(urandom)
else
  skip "devices as input files" "needs root to make private device nodes"
fi
reason_for() {
  case "$1" in
    adir) echo "is a directory" ;; afifo) echo "FIFO" ;; zero) echo "character device" ;;
    sparse.bin) echo "larger than" ;;
  esac
}
for kind in nes snes gb; do
  for f in "${special_files[@]}"; do
    begin "special file $f as a $kind cartridge"
    run 20 "$CLI" --simulate "$kind:$f" "$kind" analyze
    expect_clean
    expect_rc 2
    expect_err "$f"
    expect_err "$(reason_for "$f")"
    end
  done
done
for kind in snes gb; do
  for f in "${special_files[@]}" "${devices[@]}"; do
    begin "special file $f as a $kind save= file"
    run 20 "$CLI" --simulate "$kind:demo,save=$f" "$kind" analyze
    expect_clean
    expect_rc 2
    expect_err "$f"
    [ -d adir ] && [ -p afifo ] || fail "a special file was replaced"
    for d in "${devices[@]}" "${special_files[@]}"; do
      case $d in zero | urandom) [ -c "$d" ] || fail "$d is no longer a device" ;; esac
    done
    end
  done
done
# Restore files go through the file-name rule, so they carry the extension.
restore_specials=()
for ext in srm grm; do
  mkdir adir.$ext
  mkfifo afifo.$ext
  [ -c zero ] && ln -s zero zero.$ext
  truncate -s 3G sparse.$ext
done
for kind in snes gb; do
  ext=srm
  [ $kind = gb ] && ext=grm
  restore_specials=(adir.$ext afifo.$ext)
  [ -c zero ] && restore_specials+=(zero.$ext)
  for f in "${restore_specials[@]}"; do
    begin "special file $f as a $kind restore file"
    pattern 8192 keep.$ext
    cp keep.$ext keep0.$ext
    run 20 "$CLI" --simulate "$kind:demo,save=keep.$ext" --yes "$kind" sram-restore "$f"
    expect_clean
    expect_rc 4
    grep -qF -- "\"$f\" is" <<<"$out" || fail "no line names $f and says what it is"
    expect_last_line terminated
    same keep.$ext keep0.$ext "the battery RAM changed"
    end
  done
  begin "a 3 GB sparse file as a $kind restore file is read only as far as the RAM goes"
  if [ -n "$RELEASE" ]; then
    # In 200 MB of address space: nothing reads the 3 GB.
    run 30 bash -c "ulimit -v 200000; exec \"\$0\" \"\$@\"" "$RELEASE" --simulate "$kind:demo" --yes "$kind" sram-restore sparse.$ext
  else
    run 30 "$CLI" --simulate "$kind:demo" --yes "$kind" sram-restore sparse.$ext
  fi
  expect_clean
  expect_rc 0
  end
done

# The settings store: a FIFO or a huge file there must not hang the program.
mkdir -p "$XDG_CONFIG_HOME/Tessaly Software"
store="$XDG_CONFIG_HOME/Tessaly Software/ostrel.conf"
for what in fifo huge; do
  begin "a $what as the settings store"
  rm -f "$store"
  if [ $what = fifo ]; then mkfifo "$store"; else truncate -s 1G "$store"; fi
  run 20 "$CLI" --simulate test quicktest
  expect_clean
  expect_rc 0 5
  expect_err "settings file"
  end
done
rm -f "$store"

# ---- the save= file is the user's ------------------------------------------------
begin "a save= file of the wrong size is refused and left alone"
pattern 32768 big.srm
cp big.srm big0.srm
run 20 "$CLI" --simulate snes:demo,ram=8,save=big.srm snes analyze
expect_clean
expect_rc 2
expect_err "big.srm"
same big.srm big0.srm "big.srm was cut"
end
begin "save= on a cartridge without RAM is an error"
pattern 100 mine.sav
cp mine.sav mine0.sav
run 20 "$CLI" --simulate gb:demo,ram=0,save=mine.sav gb analyze
expect_clean
expect_rc 2
expect_err "no RAM"
same mine.sav mine0.sav "mine.sav was emptied"
end
begin "analyze leaves the save file as it is (same file, same bytes)"
pattern 8192 a.srm
cp a.srm a0.srm
inode=$(stat -c %i a.srm)
run 20 "$CLI" --simulate snes:demo,save=a.srm snes analyze
expect_clean
expect_rc 0
same a.srm a0.srm "a.srm changed"
[ "$(stat -c %i a.srm)" = "$inode" ] || fail "a.srm was replaced"
end
begin "a clock footer stays behind the RAM"
{ head -c 8192 /dev/urandom; printf 'C%.0s' $(seq 48); } >clock.sav
run 20 "$CLI" --simulate gb:demo,ram=8,save=clock.sav --yes gb sram-clear
expect_clean
expect_rc 0
[ "$(stat -c %s clock.sav)" = 8240 ] || fail "clock.sav is $(stat -c %s clock.sav) bytes"
[ "$(tail -c 48 clock.sav)" = "$(printf 'C%.0s' $(seq 48))" ] || fail "the footer changed"
[ "$(head -c 8192 clock.sav | tr -d '\000' | wc -c)" = 0 ] || fail "the RAM was not cleared"
end
if [ "$ATOMIC" = 1 ]; then
  begin "a save= symlink stays a link and its target gets the RAM"
  pattern 8192 target.srm
  ln -sf target.srm link.srm
  run 20 "$CLI" --simulate snes:demo,save=link.srm --yes snes sram-clear
  expect_rc 0
  [ -L link.srm ] || fail "link.srm is no longer a symlink"
  [ "$(tr -d '\0' <target.srm | wc -c)" = 0 ] || fail "the target was not written"
  end
else
  skip "a save= symlink stays a link" "needs atomic output files (FAULT_ATOMIC=1)"
fi

# ---- numbers in range ------------------------------------------------------------
for args in "--prg-banks 2147483647 --prg-bank-kb 32" "--prg-banks 300" "--chr-banks -1" "--prg-banks 1x"; do
  begin "nes save $args"
  printf 'OLD' >num.nes
  run 20 "$CLI" --simulate nes:demo nes save num.nes $args
  expect_clean
  expect_rc 2
  expect_err "takes"
  end
done
begin "255 banks of 32 kB do not fit an iNES 1.0 header (no wrapped byte 4)"
run 60 "$CLI" --simulate nes:demo nes save wrap.nes --prg-banks 255 --prg-bank-kb 32 --chr-banks 4 --chr-bank-kb 8
expect_clean
expect_rc 4
grep -q "more than an iNES 1.0 header holds" <<<"$out" || fail "no line says why"
expect_last_line terminated
end

# ---- the trace file and the write-back ---------------------------------------------
begin "a trace file on a full disk (/dev/full) is a failure"
run 20 "$CLI" --simulate snes:demo --trace /dev/full snes analyze
[ -c /dev/full ] || fail "/dev/full is no longer a device"
expect_clean
expect_rc 4
expect_err "trace file"
end
begin "a trace file that cannot be made is a failure"
run 20 "$CLI" --simulate snes:demo --trace adir/none/trace.txt snes analyze
expect_clean
expect_rc 4
expect_err "trace file"
end
begin "the save folder vanishes while the job runs: the write-back fails loudly"
mkdir gone
pattern 8192 gone/g.srm
"$CLI" --simulate snes:demo,save=gone/g.srm --pulsate-delay 1 --yes snes sram-clear >"$WORK/out" 2>"$WORK/err" &
pid=$!
sleep 1
rm -rf gone
wait $pid
rc=$?
err=$(cat "$WORK/err")
expect_clean
expect_rc 4
expect_err "not written back"
end
if [ "$ATOMIC" = 1 ]; then
  begin "the dump's folder vanishes while it runs: no success"
  mkdir dumpdir
  "$CLI" --simulate snes:demo,rom=4096 snes save dumpdir/v.smc >"$WORK/out" 2>"$WORK/err" &
  pid=$!
  sleep 1
  rm -rf dumpdir
  wait $pid
  rc=$?
  [ "$rc" != 0 ] || fail "exit status 0 for a dump that has nowhere to go"
  end
else
  skip "the dump's folder vanishes" "needs atomic output files (FAULT_ATOMIC=1)"
fi

if is_root; then
  # A small disk, full: the dump fails with a message, the save stays whole.
  mkdir full
  mount -t tmpfs -o size=64k tmpfs full && MOUNTS+=("$WORK/full")
  pattern 8192 full/s.srm
  cp full/s.srm s0.srm
  dd if=/dev/zero of=full/filler bs=4k 2>/dev/null
  begin "full disk: the battery RAM cannot be written back"
  run 30 "$CLI" --simulate snes:demo,save=full/s.srm --yes snes sram-clear
  expect_clean
  expect_rc 4
  expect_err "not written back"
  same full/s.srm s0.srm "the old save is not whole"
  end
  begin "full disk: a dump fails with its box and the terminated line"
  run 60 "$CLI" --simulate snes:demo snes save full/d.smc
  expect_clean
  expect_rc 4
  expect_err '"full/d.smc" could not be written: No space left on device.'
  expect_last_line terminated
  end
  # A read-only folder (a mount: root ignores file modes).
  mkdir ro
  mount -t tmpfs -o size=1m tmpfs ro && MOUNTS+=("$WORK/ro")
  pattern 8192 ro/s.srm
  cp ro/s.srm ro0.srm
  mount -o remount,ro ro
  begin "read-only folder: the battery RAM cannot be written back"
  run 30 "$CLI" --simulate snes:demo,save=ro/s.srm --yes snes sram-clear
  expect_clean
  expect_rc 4
  expect_err "not written back"
  same ro/s.srm ro0.srm "the save changed"
  end
  begin "read-only folder: a dump cannot be made"
  run 30 "$CLI" --simulate gb:demo gb save ro/d.gb
  expect_clean
  expect_rc 4
  [ -e ro/d.gb ] && fail "ro/d.gb exists"
  end
  begin "read-only folder: a trace file cannot be made"
  run 30 "$CLI" --simulate gb:demo --trace ro/t.txt gb analyze
  expect_clean
  expect_rc 4
  expect_err "trace file"
  end
else
  for c in "full disk: write-back" "full disk: dump" "read-only folder: write-back" "read-only folder: dump" \
    "read-only folder: trace"; do
    skip "$c" "needs root for the mounts"
  done
fi

# Reference images: one finished run of each dump.
for r in "nes:demo:1,prg=256 nes save ref.nes" "snes:demo,rom=2048 snes save ref.smc" "gb:demo,rom=512 gb save ref.gb"; do
  set -- $r
  "$CLI" --simulate "$@" >/dev/null 2>&1 || { echo "the reference dump $r failed" >&2; exit 1; }
done

# ---- little memory (the Release build: the sanitizers need more address space) ----
if [ -n "$RELEASE" ]; then
  # Below about 56 MB the shared libraries themselves no longer load (Qt Core's ICU,
  # libcrypto); from there to about 64 MB the program starts but its worker thread
  # gets no stack.
  for limit in 100000 62000 58000; do
    begin "ulimit -v $limit: a dump finishes whole or says why it did not"
    rm -f lowmem.gb
    run 30 bash -c "ulimit -v $limit; exec \"\$0\" \"\$@\"" "$RELEASE" --simulate gb:demo,rom=512 gb save lowmem.gb
    [ "$rc" = 124 ] && fail "hung"
    if [ "$rc" = 0 ]; then
      cmp -s lowmem.gb ref.gb || fail "exit status 0, but the dump is missing or differs from the cartridge"
    else
      [ -n "$err" ] || fail "exit status $rc with no message"
      [ "$rc" = 4 ] || [ "$rc" = 1 ] || fail "exit status $rc (a crash?)"
      [ "$rc" = 4 ] && ! grep -q "could not be started" <<<"$err" && fail "no line says the job did not start"
    fi
    end
  done
  # A DAT that does not fit says so; it is not taken for broken XML, and the dump goes on.
  awk 'BEGIN { print "<datafile><header><name>Big</name></header>";
               for (i = 0; i < 300000; i++)
                 printf "<game name=\"Game %d\"><rom name=\"g%d.gb\" size=\"%d\" crc=\"%08x\" sha1=\"%040d\"/></game>\n", i, i, 32768 + i, i, i;
               print "</datafile>" }' >big.dat
  begin "ulimit -v 150000: a 40 MB DAT that does not fit in memory"
  rm -f lowdat.gb
  run 30 bash -c "ulimit -v 150000; exec \"\$0\" \"\$@\"" "$RELEASE" --simulate gb:demo,rom=32 --dat big.dat gb save lowdat.gb
  [ "$rc" = 0 ] || fail "exit status $rc"
  grep -q "not well-formed" <<<"$out$err" && fail "out of memory reported as broken XML"
  grep -q -e "does not fit in memory" -e "300000 entries" <<<"$out$err" || fail "no line says what became of the DAT"
  end
  rm -f big.dat
else
  skip "low memory" "no Release build given"
fi

# ---- signals at random points ------------------------------------------------------
pattern 8192 restore.srm
pattern 32768 restore.grm
jobs=(
  "dump nes:demo:1,prg=256 nes save out.nes ref.nes"
  "dump snes:demo,rom=2048 snes save out.smc ref.smc"
  "dump gb:demo,rom=512 gb save out.gb ref.gb"
  "sram snes:demo snes sram-clear - -"
  "sram snes:demo snes sram-restore restore.srm -"
  "sram gb:demo,ram=32 gb sram-clear - -"
  "sram gb:demo,ram=32 gb sram-restore restore.grm -"
)
signals=(INT TERM HUP KILL)
for ((i = 0; i < RUNS; i++)); do
  read -r what preset sys op file ref <<<"${jobs[RANDOM % ${#jobs[@]}]}"
  sig=${signals[RANDOM % ${#signals[@]}]}
  ms=$((20 + RANDOM % 700))
  delay=$(printf '0.%03d' $((ms % 1000)))
  [ $ms -ge 1000 ] && delay=1.$(printf '%03d' $((ms - 1000)))
  begin "SIG$sig after ${delay}s of $sys $op"
  args=()
  save=""
  if [ "$what" = dump ]; then
    printf 'an older file of the same name' >"$file"
    cp "$file" old.bin
    args=(--simulate "$preset" --overwrite "$sys" "$op" "$file")
  else
    ext=srm
    [ "$sys" = gb ] && ext=grm
    save=save.$ext
    size=8192
    [ "$sys" = gb ] && size=32768
    pattern $size "$save"
    cp "$save" save0.bin
    delayopt=()
    [ "$sys" = snes ] && delayopt=(--pulsate-delay 1)
    args=(--simulate "$preset,save=$save" "${delayopt[@]}" --yes "$sys" "$op")
    [ "$file" != - ] && args+=("$file")
  fi
  "$CLI" "${args[@]}" >"$WORK/out" 2>"$WORK/err" &
  pid=$!
  sleep "$delay"
  kill -s "$sig" $pid 2>/dev/null
  # A job stopped by a signal must end promptly.
  for ((t = 0; t < 100; t++)); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
  if kill -0 $pid 2>/dev/null; then
    fail "still running 10 s after SIG$sig"
    kill -KILL $pid
  fi
  wait $pid
  rc=$?
  out=$(tr -d '\r' <"$WORK/out")
  err=$(cat "$WORK/err")
  if [ "$sig" = KILL ]; then
    [ "$rc" = 137 ] || [ "$rc" = 0 ] || fail "exit status $rc after SIGKILL"
  else
    expect_clean
    # A signal that comes before the program could set up its handlers (while the
    # loader and the sanitizer start) ends it the default way, before it printed or
    # touched anything; the file checks below still hold for it.
    if [ -z "$out$err" ] && [ "$rc" = $((128 + $(kill -l "$sig"))) ]; then
      echo "  (SIG$sig came before the program began)"
    else
      expect_rc 0 1
    fi
    if grep -q "started at" <<<"$out"; then
      [ "$rc" = 0 ] && expect_last_line finished
      [ "$rc" = 1 ] && expect_last_line terminated
    fi
  fi
  if [ "$what" = dump ]; then
    if [ "$rc" = 0 ]; then
      same "$file" "$ref" "finished, but the file differs from the cartridge"
    elif [ "$ATOMIC" = 1 ]; then
      same "$file" old.bin "a stopped dump changed the existing file"
    fi
  else
    # Old or new, always whole: the RAM's size, each byte the old one or what
    # the job writes, the job's bytes a prefix (the RAM is walked in order).
    [ "$(stat -c %s "$save")" = "$size" ] || fail "the save file is $(stat -c %s "$save") bytes"
    if [ "$sig" = KILL ] && [ "$rc" != 0 ]; then
      # The write-back is all or nothing (a new file renamed into place): the old image,
      # or, where the kill came after the job had finished and written back, the job's
      # whole image.
      new=zero.bin
      head -c $size /dev/zero >zero.bin
      [ "$file" != - ] && new=$file
      cmp -s "$save" save0.bin || cmp -s "$save" "$new" ||
        fail "the save is neither the old image nor the job's whole image after SIGKILL"
    else
      new=zero.bin
      head -c $size /dev/zero >zero.bin
      [ "$file" != - ] && new=$file
      k=$(cmp "$save" "$new" 2>/dev/null | sed -E 's/.* byte ([0-9]+).*/\1/')
      if [ -n "$k" ]; then
        cmp -s <(tail -c +"$k" "$save") <(tail -c +"$k" save0.bin) ||
          fail "the save is neither the old image nor the job's bytes followed by the old ones"
      fi
      [ "$rc" = 0 ] && [ -n "$k" ] && fail "finished, but the save is not the job's image"
    fi
  fi
  end
done

# ---- the desktop program -------------------------------------------------------------
if [ -n "$DESKTOP" ]; then
  for sig in TERM HUP; do
    begin "SIG$sig ends the desktop program cleanly"
    pattern 8192 desk.srm
    cp desk.srm desk0.srm
    "$DESKTOP" --simulate snes:demo,save=desk.srm >"$WORK/out" 2>"$WORK/err" &
    pid=$!
    sleep 3
    kill -s "$sig" $pid
    for ((t = 0; t < 100; t++)); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
    if kill -0 $pid 2>/dev/null; then
      fail "still running 10 s after SIG$sig"
      kill -KILL $pid
    fi
    wait $pid
    rc=$?
    err=$(cat "$WORK/err")
    expect_clean
    expect_rc 1
    same desk.srm desk0.srm "the save changed"
    end
  done
else
  skip "desktop signals" "no desktop program given"
fi

echo "Fault suite: tried $tried, survived $survived, lost $lost, skipped $skipped (seed $SEED)"
[ "$lost" = 0 ]

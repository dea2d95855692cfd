#!/usr/bin/env bash
# The programs given cap_sys_rawio and run by an unprivileged user: once main() has begun,
# no thread holds a capability, with and without --simulate, while a job runs and after it,
# and a Qt plugin picked up through QT_PLUGIN_PATH runs with none. A file capability makes the
# desktop ignore QT_PLUGIN_PATH (secure-env.sh), so the desktop here gets the capability as an
# ambient one, which the kernel does not count as secure: it starts holding the same capability
# and must give it back the same way.
#   capabilities.sh OSTREL_CLI PORT_PROBE [OSTREL CAPS_PROBE_PLUGIN]
set -u
. "$(dirname "$0")/common.sh"
cli=$1 probe=$2 gui=${3:-} plugin=${4:-}
need_root_and_tools
make_scratch
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; rm -rf "$tmp"' EXIT

cp "$cli" "$tmp/ostrel-cli"
cp "$probe" "$tmp/probe"
give_rawio "$tmp/ostrel-cli"
give_rawio "$tmp/probe"
probe_kernel "$tmp/probe"
printf '[Preferences]\nCardAddress=0\nPulsateDelay=100\nWarnings=0\n' >"$tmp/config/Tessaly Software/ostrel.conf"
chown 65534:65534 "$tmp/config/Tessaly Software/ostrel.conf"

# The terminal program on the bench: sampled from outside while the Quick Test runs.
exec_as_nobody "$tmp/ostrel-cli" --simulate test --pulsate-delay 100 quicktest >"$tmp/cli.out" 2>&1 &
pid=$!
pids+=($pid)
for _ in $(seq 1 600); do
  grep -q 'Performing Test 2' "$tmp/cli.out" 2>/dev/null && break
  sleep 0.1
done
grep -q 'Performing Test 2' "$tmp/cli.out" || fail "the Quick Test runs: $(cat "$tmp/cli.out")"
n=$(threads_without_caps $pid) || fail "a thread of ostrel-cli --simulate holds a capability: $n"
[ "$n" -ge 2 ] || fail "the job's worker is among the threads checked ($n)"
kill -INT $pid
wait $pid
[ $? -eq 1 ] || fail "the stopped run exits 1"

# The terminal program without --simulate: the cause of no access, or access gained.
check_card_message "$tmp/ostrel-cli"

if [ -n "$gui" ]; then
  cp "$gui" "$tmp/ostrel"
  mkdir -p "$tmp/plugins/generic"
  cp "$plugin" "$tmp/plugins/generic/"
  # run_gui NAME SCRIPT LAST_MARK ARGS...: the desktop with the probe plugin, until LAST_MARK.
  run_gui() {
    local name=$1 script=$2 last=$3
    shift 3
    mkdir -p "$tmp/$name"
    chown 65534:65534 "$tmp/$name"
    as_ambient=sys_rawio exec_as_nobody QT_QPA_PLATFORM=offscreen QT_PLUGIN_PATH="$tmp/plugins" QT_QPA_GENERIC_PLUGINS=capsprobe \
      OSTREL_CAPSPROBE_DIR="$tmp/$name" OSTREL_CAPSPROBE_SCRIPT="$script" \
      "$tmp/ostrel" "$@" >"$tmp/$name.log" 2>&1 &
    gui_pid=$!
    pids+=($gui_pid)
    for _ in $(seq 1 600); do
      [ -e "$tmp/$name/$last" ] && break
      sleep 0.1
    done
    [ -e "$tmp/$name/$last" ] || fail "$name: the probe plugin got to '$last': $(cat "$tmp/$name.log")"
    n=$(threads_without_caps $gui_pid) || fail "$name: a thread holds a capability: $n"
    kill $gui_pid
    wait $gui_pid 2>/dev/null
    local f
    for f in "$tmp/$name"/*; do
      [[ $f == *.text ]] && continue
      probe_file_clean "$f" || fail "$name: $(basename "$f"): $(cat "$f")"
    done
    grep -q '^self ' "$tmp/$name/loaded" || fail "$name: the plugin wrote down its own thread"
  }
  # On the bench: Debug (1014), Quick Test (1013), Start (1015); sampled while the job runs,
  # then Stop (1015) and once the job has ended.
  run_gui sim "1014,1013,1015,@job,1015,@after" after --simulate test
  [ -e "$tmp/sim/shown" ] || fail "sim: sampled when the first window was shown"
  [ "$(wc -l <"$tmp/sim/job")" -ge 2 ] || fail "sim: the Quick Test's worker was among the threads"
  grep -q 'Quick Test started' "$tmp/sim/job.text" && ! grep -q 'Quick Test terminated' "$tmp/sim/job.text" ||
    fail "sim: sampled while the Quick Test ran: $(cat "$tmp/sim/job.text")"
  grep -q 'Quick Test terminated' "$tmp/sim/after.text" || fail "sim: sampled after the Quick Test"
  # On the real card: the first window is the box that says why the card is out of reach
  # (unless the machine gives access); then the same job, on whatever answers at the ports.
  cause=$(expected_cause)
  if [ "$cause" != access ]; then
    run_gui card "@box,default,1014,1013,1015,@job,1015,@after" after
    grep -qF "$cause" "$tmp/card/box.text" || fail "card: the box names the cause ($cause): $(cat "$tmp/card/box.text")"
    grep -q 'Quick Test started' "$tmp/card/job.text" || fail "card: sampled while the Quick Test ran"
    grep -q 'Quick Test terminated' "$tmp/card/after.text" || fail "card: sampled after the Quick Test"
  fi
fi
echo "1 passed, 0 failed"

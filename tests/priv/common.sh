# Shared by the privilege tests: run as root, they give copies of the programs a file
# capability and run them as the unprivileged user nobody.
fail() { echo "FAIL: $*"; exit 1; }
skip() { echo "SKIP: $*"; exit 77; }

need_root_and_tools() {
  [ "$(id -u)" -eq 0 ] || skip "needs root to give a copy of the programs a file capability"
  local t
  for t in setcap getcap setpriv getent; do
    command -v "$t" >/dev/null 2>&1 || skip "needs $t"
  done
}

# A scratch directory that nobody can read, for the copies.
make_scratch() {
  tmp=$(mktemp -d)
  chmod 0755 "$tmp"
  mkdir -p "$tmp/config/Tessaly Software"
  chown -R 65534:65534 "$tmp/config"
}

# setcap, or skip when the file system keeps no capability xattr.
give_rawio() {
  setcap cap_sys_rawio+ep "$1" 2>"$tmp/setcap.err" ||
    skip "the file system refuses file capabilities: $(cat "$tmp/setcap.err")"
}

# Runs a command as nobody (extra groups in $as_groups, comma separated; a capability in
# $as_ambient, e.g. sys_rawio, is handed down as an ambient one).
as_nobody() { (exec_as_nobody "$@"); }
# The same in place of the calling (sub)shell: `exec_as_nobody PROGRAM &` makes $! the
# program's own pid.
exec_as_nobody() {
  local groups=(--clear-groups) caps=(--inh-caps=-all)
  [ -n "${as_groups:-}" ] && groups=(--groups "$as_groups")
  [ -n "${as_ambient:-}" ] && caps=(--inh-caps="-all,+$as_ambient" --ambient-caps="+$as_ambient")
  exec setpriv --reuid=65534 --regid=65534 "${groups[@]}" "${caps[@]}" \
    env XDG_CONFIG_HOME="$tmp/config" HOME="$tmp" "$@"
}

# The probe run with the capability tells what the kernel grants; skips when the
# capability does not reach the process at all (a nosuid mount, a container without it).
probe_kernel() {
  probe_out=$(as_nobody "$1") || fail "the port probe runs"
  local eff=${probe_out##*eff=}
  (( (16#$eff >> 17) & 1 )) || skip "a file capability does not reach the process here ($probe_out)"
}

# The words the programs' message must contain for what the probe saw.
expected_cause() {
  local io=${probe_out#ioperm=}; io=${io%% *}
  local port=${probe_out#*port=}; port=${port%% *}
  local lockdown
  lockdown=$(sed -n 's/.*\[\(.*\)\].*/\1/p' /sys/kernel/security/lockdown 2>/dev/null || true)
  if [ "$io" = 0 ] || [ "$port" = 0 ]; then
    echo access
  elif [ -n "$lockdown" ] && [ "$lockdown" != none ] && { [ "$io" = EPERM ] || [ "$port" = EPERM ]; }; then
    echo "locked down (lockdown mode \"$lockdown\")"
  elif [ "$port" = EACCES ]; then
    echo "which this user may not open"
  elif [ "$io" = ENOSYS ] && [[ "$port" =~ ^(ENOENT|ENODEV|ENXIO)$ ]]; then
    echo "no I/O port access"
  else
    echo "cannot be reached"
  fi
}

# ostrel-cli without --simulate: with access it gets as far as the trace file (before any
# port is touched); without, exit 3 and the message names the cause the probe found.
check_card_message() {
  local cli=$1 cause status
  cause=$(expected_cause)
  as_nobody "$cli" --trace "$tmp/no/such/dir/trace" quicktest >"$tmp/card.out" 2>"$tmp/card.err"
  status=$?
  if [ "$cause" = access ]; then
    [ $status -eq 2 ] && grep -q "trace file" "$tmp/card.err" ||
      fail "with port access the run gets to the trace file (status $status: $(cat "$tmp/card.err"))"
  else
    [ $status -eq 3 ] || fail "no card access exits 3 (got $status: $(cat "$tmp/card.err"))"
    grep -qF "$cause" "$tmp/card.err" ||
      fail "the message names the cause ($cause; probe: $probe_out): $(cat "$tmp/card.err")"
  fi
}

# Every thread of a running process: CapInh, CapPrm and CapEff all 0. Prints the thread count.
threads_without_caps() {
  local pid=$1 n=0 f v
  for f in /proc/"$pid"/task/*/status; do
    [ -r "$f" ] || continue
    for v in $(awk '/^Cap(Inh|Prm|Eff):/ {print $2}' "$f"); do
      [ "$v" = 0000000000000000 ] || { echo "$f: $(grep ^Cap "$f" | tr '\n' ' ')"; return 1; }
    done
    n=$((n + 1))
  done
  echo "$n"
}

# A file written by the Qt probe plugin: every line's four capability sets 0.
probe_file_clean() {
  [ -s "$1" ] || return 1
  ! awk '{for (i = 2; i <= 5; ++i) if ($i != "0000000000000000") bad = 1} END {exit !bad}' "$1"
}

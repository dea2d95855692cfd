#!/usr/bin/env bash
# The README's real-card set-up, scripts/realcard-setup.sh, on programs in a folder of the
# user nobody's (as a build tree is): it installs root's copies into a folder of root's and
# gives the capability to them alone, also while nobody swaps the programs for links and FIFOs
# as fast as it can; it refuses a folder anyone else could change, a link anywhere, and a
# source that is no program; --remove leaves no file more readable than before; the old
# /dev/port rule goes. A group member then gets as far as the machine allows, an outsider
# cannot run the copies, and a program without the capability names the recipe with its
# real paths.
#   realcard-setup.sh SETUP_SCRIPT OSTREL_CLI PORT_PROBE SOURCE_SWAPPER
set -u
. "$(dirname "$0")/common.sh"
setup=$1 cli=$2 probe=$3 swapper=$4
need_root_and_tools
for t in groupadd cc findmnt cmp timeout; do
  command -v "$t" >/dev/null 2>&1 || skip "needs $t"
done
make_scratch
group="ostrel-t$$"
swap_pid=
cleanup() {
  [ -n "$swap_pid" ] && kill "$swap_pid" 2>/dev/null && wait "$swap_pid" 2>/dev/null
  getent group "$group" >/dev/null && groupdel "$group"
  rm -rf "$tmp"
}
trap cleanup EXIT
findmnt -no OPTIONS -T "$tmp" | grep -qw nosuid && skip "$tmp is on a nosuid mount, where file capabilities do not count"
cp "$probe" "$tmp/captest"
give_rawio "$tmp/captest"
rm "$tmp/captest"

# nobody's folder with the programs, as a build tree; root's files nobody must never get.
user="$tmp/user"
mkdir -p "$user" "$tmp/secret" "$tmp/root"
cp "$cli" "$user/ostrel-cli"
cp "$probe" "$user/probe"
cp "$cli" "$user/.kept"
chown -R 65534:65534 "$user"
chmod 0700 "$tmp/secret"
cp "$probe" "$tmp/secret/ostrel-cli"
printf 'root only\n' >"$tmp/precious"
chmod 0600 "$tmp/precious"
dest="$tmp/root/usr/local/lib/ostrel"

run() {
  timeout 60 sh "$setup" "$@" >"$tmp/out" 2>&1
  status=$?
}
# Every file with a file capability below the scratch folder is one of the given copies, each
# root:GROUP 0750 with one link, and holds what its source held.
only_caps_on() {
  local line f allowed
  while read -r line; do
    f=${line% *}
    allowed=0
    for c in "$@"; do [ "$f" = "$c" ] && allowed=1; done
    [ "$allowed" = 1 ] || fail "$f holds a capability ($line)"
  done < <(getcap -r "$tmp" 2>/dev/null)
  for c in "$@"; do
    [ "$(stat -c '%U:%G %a %h' "$c")" = "root:$group 750 1" ] || fail "$c is root:$group 0750 ($(stat -c '%U:%G %a %h' "$c"))"
    [ "$(getcap "$c")" = "$c cap_sys_rawio=ep" ] || fail "$c holds cap_sys_rawio=ep ($(getcap "$c"))"
  done
}

# The set-up installs the copies, and a second run (an upgrade) replaces them; the copy it
# replaces keeps no capability, though another link to it stays.
for round in 1 2; do
  run --group "$group" --root "$tmp/root" "$user/ostrel-cli" "$user/probe"
  [ $status -eq 0 ] || fail "round $round: the set-up runs: $(cat "$tmp/out")"
  getent group "$group" >/dev/null || fail "round $round: the group is created"
  only_caps_on "$dest/ostrel-cli" "$dest/probe"
  cmp -s "$dest/ostrel-cli" "$cli" && cmp -s "$dest/probe" "$probe" || fail "round $round: the copies hold the programs"
  [ "$(stat -c '%U %a' "$user/ostrel-cli" "$user/probe")" = $'nobody 755\nnobody 755' ] ||
    fail "round $round: the sources are left as they were"
  [ "$(stat -c '%U %a' "$dest")" = "root 755" ] || fail "round $round: the folder is root's, 0755"
  grep -qF "The programs are in $dest" "$tmp/out" || fail "round $round: it says where the programs are: $(cat "$tmp/out")"
  [ "$round" = 1 ] && ln "$dest/ostrel-cli" "$tmp/root/old-link"
done
[ -z "$(getcap "$tmp/root/old-link")" ] || fail "the replaced copy keeps no capability"
[ ! -e "$tmp/root/etc" ] || fail "no udev rule is written"

# A group member: the capability reaches the copy, which gets port access or names the cause
# that stands in the way; anyone else cannot run the copy at all. Where no capability reaches
# a process here, that part is skipped at the end.
as_groups=$(getent group "$group" | cut -d: -f3)
probe_out=$(as_nobody "$dest/probe") || fail "the port probe runs"
eff=${probe_out##*eff=}
if (( (16#$eff >> 17) & 1 )); then
  check_card_message "$dest/ostrel-cli"
  member_skip=
else
  member_skip="a file capability does not reach the process here ($probe_out)"
fi
as_nobody "$dest/ostrel-cli" --simulate test quicktest >/dev/null || fail "a member can use the bench"
as_groups=
as_nobody "$dest/ostrel-cli" --simulate test quicktest >/dev/null 2>&1
[ $? -eq 126 ] || fail "a user outside the group cannot run the copy"

# The race: while the set-up runs, nobody swaps the source for a link to root's file and for
# a FIFO and back, and tries to put a link where the copy goes. A run either installs the
# program or refuses the source; the copy never holds root's file, nothing nobody controls gets
# the capability, and a destination in nobody's folder is refused every time.
(exec_as_nobody "$swapper" "$user" ostrel-cli "$user/.kept" "$tmp/secret/ostrel-cli" "$dest") &
swap_pid=$!
installed=0 refused=0
for i in $(seq 8); do
  run --group "$group" --root "$tmp/root" "$user/ostrel-cli"
  if [ $status -eq 0 ]; then
    installed=$((installed + 1))
  else
    grep -qE "is a symbolic link|is not a regular file" "$tmp/out" || fail "race $i: only the swapped source is refused: $(cat "$tmp/out")"
    refused=$((refused + 1))
  fi
  cmp -s "$dest/ostrel-cli" "$cli" || fail "race $i: the copy holds the program, never what a link points at"
  run --group "$group" --dest "$user/lib" "$user/ostrel-cli"
  [ $status -eq 1 ] && grep -qF "$user belongs to nobody" "$tmp/out" || fail "race $i: nobody's folder is refused: $(cat "$tmp/out")"
  [ ! -e "$user/lib" ] || fail "race $i: nothing is made in nobody's folder"
done
kill "$swap_pid"
wait "$swap_pid" 2>/dev/null
swap_pid=
[ ! -e "$user/breached" ] || fail "nobody put something where the copy goes"
only_caps_on "$dest/ostrel-cli" "$dest/probe"
echo "race: $installed installed, $refused refused a swapped source"
rm -f "$user/ostrel-cli" "$user"/.swap-*
cp "$cli" "$user/ostrel-cli"
chown 65534:65534 "$user/ostrel-cli"

# Destinations: each refused with its reason, nothing installed, no capability given. The
# last row is a folder below a sticky one, as /tmp is: that one is fine. A row: the folder @
# made and prepared, the destination below it, what the refusal says.
mkdir -p "$tmp/d/real"
printf 'root only\n' >"$tmp/d/target"
chmod 0600 "$tmp/d/target"
dests=(
  "nobody|chown 65534 @||@ belongs to nobody"
  "0777|chmod 0777 @||every user may write to @"
  "group|chgrp $group @ && chmod 0775 @||the group $group may write to @"
  "sticky|chmod 1777 @||every user may write to @"
  "above|chown 65534 @ && mkdir @/lib|/lib|@ belongs to nobody"
  "link above|rmdir @ && ln -s real @|/lib|@ is a symbolic link"
  "link|rmdir @ && ln -s real @||@ is a symbolic link"
  "link in it|ln -s $tmp/d/target @/ostrel-cli||@/ostrel-cli is a symbolic link"
  "below sticky|chmod 1777 @|/lib|"
)
for row in "${dests[@]}"; do
  IFS='|' read -r name prepare below says <<<"$row"
  D="$tmp/d/$name"
  mkdir "$D"
  eval "${prepare//@/\"\$D\"}" || fail "[$name] prepared"
  says=${says//@/$D}
  run --group "$group" --dest "$D$below" "$user/ostrel-cli"
  if [ -n "$says" ]; then
    [ $status -eq 1 ] || fail "[$name] refused (status $status): $(cat "$tmp/out")"
    grep -qF -- "$says" "$tmp/out" || fail "[$name] says: $says: $(cat "$tmp/out")"
    [ ! -f "$D$below/ostrel-cli" ] || [ -L "$D$below/ostrel-cli" ] || fail "[$name] nothing is installed"
    [ ! -e "$tmp/d/real/lib" ] && [ -z "$(ls -A "$tmp/d/real")" ] || fail "[$name] nothing is made behind a link"
    only_caps_on "$dest/ostrel-cli" "$dest/probe"
  else
    [ $status -eq 0 ] || fail "[$name] installs: $(cat "$tmp/out")"
    only_caps_on "$dest/ostrel-cli" "$dest/probe" "$D$below/ostrel-cli"
    rm "$D$below/ostrel-cli"
  fi
done
[ "$(stat -c '%a' "$tmp/d/target")" = 600 ] && [ "$(cat "$tmp/d/target")" = "root only" ] ||
  fail "a link's target is left as it was"

# Sources: each refused before anything changes, a good one given with it not installed.
src="$tmp/src"
mkdir -p "$src/dir/ostrel-cli" "$src/other"
ln -s "$cli" "$src/link"
mkfifo "$src/fifo"
echo "not a program" >"$src/text"
cp "$cli" "$src/other/ostrel-cli"
sources=(
  "$src/link|is a symbolic link, and the recipe follows none"
  "$src/fifo|is not a regular file"
  "$src/missing|cannot open $src/missing"
  "$src/dir/ostrel-cli|is not a regular file"
  "$src/text|is not a program"
  "$src/other/ostrel-cli|would both become $tmp/s-dest/ostrel-cli"
)
for row in "${sources[@]}"; do
  IFS='|' read -r bad says <<<"$row"
  run --group "$group" --dest "$tmp/s-dest" "$user/ostrel-cli" "$bad"
  [ $status -eq 1 ] && grep -qF -- "$says" "$tmp/out" || fail "[$bad] refused, saying $says: $(cat "$tmp/out")"
  [ ! -e "$tmp/s-dest" ] || fail "[$bad] nothing is installed"
done
run --group 'bad name' "$user/ostrel-cli"
[ $status -eq 2 ] || fail "a bad group name is refused"

# The old /dev/port rule: removed from a folder of root's (a link there is removed, not its
# target); a rule folder that is a link or nobody's is refused before anything changes.
r="$tmp/r"
mkdir -p "$r/ok/etc/udev/rules.d" "$r/link/etc/udev" "$r/nobody/etc/udev/rules.d" "$r/elsewhere"
old='SUBSYSTEM=="mem", KERNEL=="port", GROUP="ostrel", MODE="0660"'
echo "$old" >"$r/ok/etc/udev/rules.d/60-ostrel-port.rules"
echo "# another rule" >"$r/ok/etc/udev/rules.d/70-other.rules"
echo "$old" >"$r/elsewhere/60-ostrel-port.rules"
ln -s "$r/elsewhere" "$r/link/etc/udev/rules.d"
chown 65534 "$r/nobody/etc/udev/rules.d"
echo "$old" >"$r/nobody/etc/udev/rules.d/60-ostrel-port.rules"
run --group "$group" --root "$r/ok" "$user/ostrel-cli"
[ $status -eq 0 ] && grep -q "removed the old udev rule" "$tmp/out" || fail "the old rule is removed: $(cat "$tmp/out")"
[ "$(ls "$r/ok/etc/udev/rules.d")" = 70-other.rules ] || fail "only the old rule is removed"
for bad in link nobody; do
  run --group "$group" --root "$r/$bad" "$user/ostrel-cli"
  [ $status -eq 1 ] && grep -qF "is not root's alone; nothing was changed" "$tmp/out" ||
    fail "[$bad] a rule folder not root's alone is refused: $(cat "$tmp/out")"
  [ ! -e "$r/$bad/usr" ] || fail "[$bad] nothing is installed"
done
[ -s "$r/elsewhere/60-ostrel-port.rules" ] || fail "a rule behind a link is left"
ln -s "$r/elsewhere/60-ostrel-port.rules" "$r/ok/etc/udev/rules.d/60-ostrel-port.rules"
run --remove --root "$r/ok" "$user/ostrel-cli"
[ $status -eq 0 ] && [ "$(ls "$r/ok/etc/udev/rules.d")" = 70-other.rules ] ||
  fail "--remove removes an old rule that is a link: $(cat "$tmp/out")"
[ -s "$r/elsewhere/60-ostrel-port.rules" ] || fail "--remove leaves a rule link's target"
[ ! -e "$r/ok/usr/local/lib/ostrel/ostrel-cli" ] || fail "--remove removes the copy"

# A program without the capability names the recipe with its own path and its sibling's, where
# the kernel refuses the ports for want of it (not where it has no port access at all, nor
# under lockdown).
plain=$(as_nobody "$user/probe")
lockdown=$(sed -n 's/.*\[\(.*\)\].*/\1/p' /sys/kernel/security/lockdown 2>/dev/null || true)
if [[ "$plain" =~ ioperm=EPERM|port=EPERM|port=EACCES ]] && [[ -z "$lockdown" || "$lockdown" = none ]]; then
  mkdir -p "$tmp/tree/build dir"
  cp "$cli" "$tmp/tree/build dir/ostrel-cli"
  cp "$cli" "$tmp/tree/build dir/ostrel"
  as_nobody "$tmp/tree/build dir/ostrel-cli" quicktest >"$tmp/card.out" 2>"$tmp/card.err"
  status=$?
  [ $status -eq 3 ] && grep -qF "sudo scripts/realcard-setup.sh --group ostrel '$tmp/tree/build dir/ostrel' '$tmp/tree/build dir/ostrel-cli'" "$tmp/card.err" ||
    fail "the message names the recipe with the real paths (status $status): $(cat "$tmp/card.err")"
else
  echo "note: the kernel does not refuse the ports for want of the capability here ($plain), so the recipe's advice is not shown"
fi

# --remove: the copies go (with a link at a copy's name left alone), a program an earlier
# version set up in place loses its capability and keeps its owner and mode, a link given is
# not followed; no file becomes more readable.
mkdir -p "$user/inplace"
cp "$cli" "$user/inplace/ostrel-cli"
chown "root:$group" "$user/inplace/ostrel-cli"
chmod 0750 "$user/inplace/ostrel-cli"
setcap cap_sys_rawio+ep "$user/inplace/ostrel-cli"
ln -s "$tmp/precious" "$user/ostrel"
chown -h 65534:65534 "$user/ostrel" "$user/inplace"
ln -s "$tmp/precious" "$dest/ostrel"
listing() { find "$tmp" -printf '%i %m %U:%G %y %p\n' | sort; }
before=$(listing)
run --remove --root "$tmp/root" "$user/inplace/ostrel-cli" "$user/ostrel" "$user/probe"
[ $status -eq 1 ] && grep -qF "left alone: $dest/ostrel is not a regular file" "$tmp/out" ||
  fail "--remove leaves a link at a copy's name and says so: $(cat "$tmp/out")"
grep -qF "took the capability off $user/inplace/ostrel-cli" "$tmp/out" || fail "--remove names the program set up in place: $(cat "$tmp/out")"
after=$(listing)
gone=$(comm -23 <(echo "$before") <(echo "$after") | awk '{ print $NF }' | sort)
[ "$gone" = "$(printf '%s\n' "$dest/ostrel-cli" "$dest/probe" | sort)" ] || fail "--remove removes the copies and changes no other file: $gone"
[ -z "$(comm -13 <(echo "$before") <(echo "$after"))" ] || fail "--remove makes nothing: $(comm -13 <(echo "$before") <(echo "$after"))"
[ -z "$(getcap -r "$tmp" 2>/dev/null)" ] || fail "no capability is left: $(getcap -r "$tmp")"
[ "$(cat "$tmp/precious")" = "root only" ] || fail "a link's target is left"
rm "$dest/ostrel"
run --remove --root "$tmp/root"
[ $status -eq 0 ] || fail "--remove with nothing left to remove: $(cat "$tmp/out")"

[ -z "$member_skip" ] || skip "$member_skip (everything else passed)"
echo "1 passed, 0 failed"

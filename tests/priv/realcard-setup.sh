#!/usr/bin/env bash
# The README's real-card set-up, applied by scripts/realcard-setup.sh to copies of the
# programs: group, mode, capability and the udev rule (written below a scratch root), then a
# group member gets as far as the machine allows and an outsider cannot run the copy.
#   realcard-setup.sh SETUP_SCRIPT OSTREL_CLI PORT_PROBE
set -u
. "$(dirname "$0")/common.sh"
setup=$1 cli=$2 probe=$3
need_root_and_tools
command -v groupadd >/dev/null 2>&1 || skip "needs groupadd"
make_scratch
group="ostrel-t$$"
trap 'getent group "$group" >/dev/null && groupdel "$group"; rm -rf "$tmp"' EXIT
mkdir -p "$tmp/bin" "$tmp/root"
chmod 0755 "$tmp/bin"
cp "$cli" "$tmp/bin/ostrel-cli"
cp "$probe" "$tmp/bin/probe"
# The file system must keep capabilities at all.
give_rawio "$tmp/bin/probe"
setcap -r "$tmp/bin/probe"

for round in 1 2; do  # a second run changes nothing (upgrades re-apply it)
  sh "$setup" --group "$group" --root "$tmp/root" "$tmp/bin/ostrel-cli" "$tmp/bin/probe" >"$tmp/setup.out" 2>&1 ||
    fail "round $round: the set-up runs: $(cat "$tmp/setup.out")"
  getent group "$group" >/dev/null || fail "round $round: the group is created"
  for b in ostrel-cli probe; do
    [ "$(stat -c '%U:%G %a' "$tmp/bin/$b")" = "root:$group 750" ] ||
      fail "round $round: $b is root:$group 0750 ($(stat -c '%U:%G %a' "$tmp/bin/$b"))"
    [ "$(getcap "$tmp/bin/$b")" = "$tmp/bin/$b cap_sys_rawio=ep" ] ||
      fail "round $round: $b has cap_sys_rawio+ep ($(getcap "$tmp/bin/$b"))"
  done
  printf '%s\n' '# Written by realcard-setup.sh: /dev/port for the group that may use the Ostrel card.' \
    "SUBSYSTEM==\"mem\", KERNEL==\"port\", GROUP=\"$group\", MODE=\"0660\"" >"$tmp/expected.rules"
  cmp -s "$tmp/root/etc/udev/rules.d/60-ostrel-port.rules" "$tmp/expected.rules" ||
    fail "round $round: the udev rule: $(cat "$tmp/root/etc/udev/rules.d/60-ostrel-port.rules" 2>&1)"
done
[ "$(ls "$tmp/root/etc/udev/rules.d")" = 60-ostrel-port.rules ] || fail "one rule file and nothing else"

# A member of the group: the capability reaches the program, which gets port access or names
# the cause that stands in the way.
gid=$(getent group "$group" | cut -d: -f3)
as_groups=$gid
probe_kernel "$tmp/bin/probe"
check_card_message "$tmp/bin/ostrel-cli"
as_nobody "$tmp/bin/ostrel-cli" --simulate test quicktest >/dev/null || fail "a member can use the bench"

# Anyone else cannot run the real-card copy at all.
as_groups=
as_nobody "$tmp/bin/ostrel-cli" --simulate test quicktest >/dev/null 2>&1
[ $? -eq 126 ] || fail "a user outside the group cannot run the copy"

# --remove gives back an ordinary program.
sh "$setup" --remove --group "$group" --root "$tmp/root" "$tmp/bin/ostrel-cli" >/dev/null || fail "--remove runs"
[ "$(stat -c '%U:%G %a' "$tmp/bin/ostrel-cli")" = "root:root 755" ] || fail "--remove: root:root 0755"
[ -z "$(getcap "$tmp/bin/ostrel-cli")" ] || fail "--remove: no capability"
[ ! -e "$tmp/root/etc/udev/rules.d/60-ostrel-port.rules" ] || fail "--remove: no udev rule"
sh "$setup" --group 'bad name' "$tmp/bin/ostrel-cli" 2>/dev/null
[ $? -eq 2 ] || fail "a bad group name is refused"
echo "1 passed, 0 failed"

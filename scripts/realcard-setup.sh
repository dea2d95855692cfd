#!/bin/sh
# Opt-in set-up for the real Ostrel card: lets the members of one group reach the card's ports.
#
#   realcard-setup.sh [--group NAME] [--root DIR] [--remove] PROGRAM...
#
# Each PROGRAM (ostrel, ostrel-cli, or copies of them) becomes root:NAME, mode 0750, with the
# file capability cap_sys_rawio+ep; the programs use it for their first few system calls only
# and give every capability back before they do anything else. A udev rule gives /dev/port to
# the group, for kernels without ioperm where /dev/port is the way to the ports (Debian leaves it
# root:kmem 0640). The group is created when missing. --root writes the rule below DIR instead of
# / (for packaging and tests); only with the real root is udev told to apply it at once.
# --remove undoes all of it: capability gone, root:root 0755, rule removed.
# Users must log in again after `adduser USER NAME` for the group to count.
set -eu

group=ostrel
root=
remove=0
usage() {
  echo "usage: realcard-setup.sh [--group NAME] [--root DIR] [--remove] PROGRAM..." >&2
  exit 2
}
while [ $# -gt 0 ]; do
  case "$1" in
    --group) [ $# -ge 2 ] || usage; group=$2; shift 2 ;;
    --group=*) group=${1#--group=}; shift ;;
    --root) [ $# -ge 2 ] || usage; root=$2; shift 2 ;;
    --root=*) root=${1#--root=}; shift ;;
    --remove) remove=1; shift ;;
    --) shift; break ;;
    -*) usage ;;
    *) break ;;
  esac
done
[ $# -ge 1 ] || usage
case "$group" in
  ''|*[!a-z0-9_-]*) echo "realcard-setup.sh: '$group' is not a usable group name" >&2; exit 2 ;;
esac
for program in "$@"; do
  [ -f "$program" ] || { echo "realcard-setup.sh: $program is not a file" >&2; exit 1; }
done

rule_dir="$root/etc/udev/rules.d"
rule="$rule_dir/60-ostrel-port.rules"

if [ "$remove" -eq 1 ]; then
  for program in "$@"; do
    setcap -r "$program" 2>/dev/null || true
    chown root:root "$program"
    chmod 0755 "$program"
  done
  rm -f "$rule"
else
  if ! getent group "$group" >/dev/null; then
    groupadd --system "$group"
  fi
  for program in "$@"; do
    # chown clears a file capability, so the capability comes last.
    chown "root:$group" "$program"
    chmod 0750 "$program"
    setcap cap_sys_rawio+ep "$program"
  done
  mkdir -p "$rule_dir"
  cat >"$rule.new" <<RULE
# Written by realcard-setup.sh: /dev/port for the group that may use the Ostrel card.
SUBSYSTEM=="mem", KERNEL=="port", GROUP="$group", MODE="0660"
RULE
  mv "$rule.new" "$rule"
fi

if [ -z "$root" ] || [ "$root" = / ]; then
  if command -v udevadm >/dev/null 2>&1 && [ -d /run/udev ]; then
    udevadm control --reload || true
    udevadm trigger --action=change --subsystem-match=mem || true
  fi
fi
if [ "$remove" -eq 0 ]; then
  echo "Done. Members of the group $group can now use the card (after their next log-in);"
  echo "add a user with: adduser USER $group"
fi

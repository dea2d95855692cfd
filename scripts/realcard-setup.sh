#!/bin/sh
# Opt-in set-up for the real Ostrel card: installs copies of the programs that the members of
# one group may run and that hold the one capability the card needs.
#
#   realcard-setup.sh [--group NAME] [--dest DIR] [--root DIR] PROGRAM...
#   realcard-setup.sh --remove [--dest DIR] [--root DIR] [PROGRAM...]
#
# Each PROGRAM (ostrel, ostrel-cli: a regular file, not a link) is copied into DIR (default
# /usr/local/lib/ostrel) as root:NAME, mode 0750, with the file capability cap_sys_rawio+ep;
# the programs use it for their first few system calls only and give every capability back
# before they do anything else. The users run the copies; the files given stay as they are.
# DIR and every folder above it must belong to root and be writable by root alone (a folder
# above it may be sticky, as /tmp is), so that no one else can swap a file there. The copies
# are new files made under temporary names and renamed into place, with the capability set
# last, on the open file (scripts/realcard-install.c, compiled here with the system's C
# compiler and libcap).
#
# The group is created when missing. An earlier version's udev rule that gave /dev/port to the
# group is removed: a /dev/port descriptor reaches every I/O port of the machine, so the rule
# made the group as powerful as root. --root DIR works below DIR instead of / (the default
# DIR and the old rule; for packaging and tests); only with the real root is udev told.
# --remove takes the capability off the copies and removes them (by the names of the PROGRAMs
# given, default ostrel and ostrel-cli), takes it off each PROGRAM given as a path (an
# earlier version set programs up in place) leaving its owner and mode, and removes the old
# rule. No link is followed and no file becomes more readable.
# Users must log in again after `adduser USER NAME` for the group to count.
set -eu

me=realcard-setup.sh
group=ostrel
root=
dest=
remove=0
usage() {
  echo "usage: $me [--group NAME] [--dest DIR] [--root DIR] PROGRAM..." >&2
  echo "       $me --remove [--dest DIR] [--root DIR] [PROGRAM...]" >&2
  exit 2
}
while [ $# -gt 0 ]; do
  case "$1" in
    --group) [ $# -ge 2 ] || usage; group=$2; shift 2 ;;
    --group=*) group=${1#--group=}; shift ;;
    --dest) [ $# -ge 2 ] || usage; dest=$2; shift 2 ;;
    --dest=*) dest=${1#--dest=}; shift ;;
    --root) [ $# -ge 2 ] || usage; root=$2; shift 2 ;;
    --root=*) root=${1#--root=}; shift ;;
    --remove) remove=1; shift ;;
    --) shift; break ;;
    -*) usage ;;
    *) break ;;
  esac
done
[ $# -ge 1 ] || [ "$remove" -eq 1 ] || usage
case "$group" in
  ''|*[!a-z0-9_-]*) echo "$me: '$group' is not a usable group name" >&2; exit 2 ;;
esac
[ "$(id -u)" -eq 0 ] || { echo "$me: must be run as root (sudo $me ...)" >&2; exit 1; }

# Absolute paths (a relative one from the real current folder), without a trailing slash.
absolute() {
  case "$1" in
    /*) p=$1 ;;
    *) p="$(pwd -P)/$1" ;;
  esac
  while [ "${p%/}" != "$p" ] && [ "$p" != / ]; do p=${p%/}; done
  printf '%s\n' "$p"
}
[ -z "$root" ] || root=$(absolute "$root")
[ "$root" = / ] && root=
if [ -n "$dest" ]; then dest=$(absolute "$dest"); else dest="$root/usr/local/lib/ostrel"; fi
rule="$root/etc/udev/rules.d/60-ostrel-port.rules"

# The helper, compiled into a folder of root's own.
here=$(dirname "$0")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
command -v cc >/dev/null 2>&1 ||
  { echo "$me: needs a C compiler (cc) and libcap's headers: apt install build-essential libcap-dev" >&2; exit 1; }
if ! cc -o "$work/realcard-install" "$here/realcard-install.c" -lcap 2>"$work/cc.log"; then
  echo "$me: cannot compile $here/realcard-install.c (needs build-essential and libcap-dev):" >&2
  cat "$work/cc.log" >&2
  exit 1
fi
helper="$work/realcard-install"

udev_reload() {
  if [ -z "$root" ] && command -v udevadm >/dev/null 2>&1 && [ -d /run/udev ]; then
    udevadm control --reload || true
    udevadm trigger --action=change --subsystem-match=mem || true
  fi
}
had_rule=0
{ [ -e "$rule" ] || [ -L "$rule" ]; } && had_rule=1

if [ "$remove" -eq 1 ]; then
  [ $# -ge 1 ] || set -- ostrel ostrel-cli
  status=0
  "$helper" remove --old-rule "$rule" "$dest" "$@" || status=$?
  # The default folder goes when it is empty; rmdir follows no link.
  [ -n "$root" ] || [ "$dest" != /usr/local/lib/ostrel ] || rmdir "$dest" 2>/dev/null || true
  [ "$had_rule" -eq 0 ] || udev_reload
  exit "$status"
fi

# Everything is checked before anything changes, the group included.
"$helper" install --check --old-rule "$rule" "$group" "$dest" "$@" || exit 1
if ! getent group "$group" >/dev/null; then
  groupadd --system "$group"
fi
"$helper" install --old-rule "$rule" "$group" "$dest" "$@" || exit 1
[ "$had_rule" -eq 0 ] || udev_reload
echo "Done. The programs are in $dest; members of the group $group run them from there"
echo "(from their next log-in on), for example $dest/$(basename "$1")."
echo "Add a user with: adduser USER $group"

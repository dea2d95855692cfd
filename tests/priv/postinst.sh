#!/usr/bin/env bash
# The package's postinst and postrm on scratch copies of the programs: the Yes gives the
# capability only under the script's own dpkg-statoverride and says why not under anyone
# else's, the No takes it back, and the /dev/port rule of earlier versions goes. The scripts
# run as they are but for the paths (the confmodule, the programs, the rule, the group),
# pointed at scratch ones; dpkg-statoverride is a small stand-in with its own list.
#   postinst.sh PACKAGING_DEBIAN_DIR ANY_PROGRAM
set -u
. "$(dirname "$0")/common.sh"
debian=$1 program=$2
need_root_and_tools
command -v groupadd >/dev/null 2>&1 || skip "needs groupadd"
make_scratch
group="ostrel-p$$"
trap 'getent group "$group" >/dev/null && groupdel "$group"; rm -rf "$tmp"' EXIT
groupadd --system "$group" || fail "groupadd $group"
mkdir -p "$tmp/usr/bin" "$tmp/rules.d" "$tmp/stubs"
cp "$program" "$tmp/captest"
give_rawio "$tmp/captest"

# The scripts with their system paths pointed at the scratch folder; each must be there once.
point() {
  local script=$1 out=$2 from to
  cp "$debian/$script" "$out"
  while [ $# -gt 2 ]; do
    from=$3 to=$4
    shift 2
    [ "$(grep -cF -- "$from" "$out")" = 1 ] || fail "$script has the line $from once"
    sed -i "s|^$from\$|$to|" "$out"
    grep -qxF -- "$to" "$out" || fail "$script: $from replaced"
  done
}
paths=('PROGRAMS="/usr/bin/ostrel /usr/bin/ostrel-cli"' "PROGRAMS=\"$tmp/usr/bin/ostrel $tmp/usr/bin/ostrel-cli\""
  'OLD_RULE=/etc/udev/rules.d/60-ostrel-port.rules' "OLD_RULE=$tmp/rules.d/60-ostrel-port.rules"
  'GROUP=ostrel' "GROUP=$group")
point postinst "$tmp/postinst" '. /usr/share/debconf/confmodule' ". $tmp/confmodule" "${paths[@]}"
point postrm "$tmp/postrm" "${paths[@]}"

# debconf: the answer is in $tmp/answer.
cat >"$tmp/confmodule" <<EOF
db_get() { RET=\$(cat "$tmp/answer"); }
db_stop() { :; }
db_purge() { :; }
EOF
# dpkg-statoverride: OWNER GROUP MODE PATH lines in $tmp/overrides; --update applies them.
cat >"$tmp/stubs/dpkg-statoverride" <<EOF
#!/bin/sh
db="$tmp/overrides"
touch "\$db"
case "\$1" in
  --list) awk -v p="\$2" '\$4 == p { print; found = 1 } END { exit !found }' "\$db" ;;
  --update)
    [ "\$2" = --add ] || exit 2
    awk -v p="\$6" '\$4 == p { exit 1 }' "\$db" || { echo "an override for \$6 already exists" >&2; exit 2; }
    echo "\$3 \$4 \${5#0} \$6" >>"\$db"
    chown "\$3:\$4" "\$6" && chmod "\$5" "\$6" ;;
  --remove) awk -v p="\$2" '\$4 != p' "\$db" >"\$db.new" && mv "\$db.new" "\$db" ;;
  *) exit 2 ;;
esac
EOF
for tool in addgroup udevadm; do
  printf '#!/bin/sh\necho "%s $*" >>"%s/calls"\n' "$tool" "$tmp" >"$tmp/stubs/$tool"
done
chmod 0755 "$tmp/stubs/"*

cli="$tmp/usr/bin/ostrel-cli"
# What the program has after a script: owner, group, mode, capability, override.
state() {
  printf '%s cap=%s override=%s' "$(stat -c '%U:%G %a' "$cli")" "$(getcap "$cli" | awk '{ print $2 }')" \
    "$(awk -v p="$cli" '$4 == p { print $1 ":" $2 " " $3 }' "$tmp/overrides")"
}

# Each row: the override before (none, ours, or someone else's), the program before
# (owner:group mode, and "cap" when an earlier Yes left the capability), the answer, and
# the state after; a refusal names the override.
rows=(
  "none|root:root 0755|true|root:$group 750 cap=cap_sys_rawio=ep override=root:$group 750|"
  "ours|root:$group 0750|true|root:$group 750 cap=cap_sys_rawio=ep override=root:$group 750|"
  "root root 0755|root:root 0755 cap|true|root:root 755 cap= override=root:root 755|is under a dpkg-statoverride that is not this package's (root root 755 $cli)"
  "root $group 0755|root:$group 0755 cap|true|root:$group 755 cap= override=root:$group 755|dpkg-statoverride --remove $cli"
  "root $group 0770|root:$group 0770|true|root:$group 770 cap= override=root:$group 770|does not get the capability"
  "ours|root:root 0755|true|root:root 755 cap= override=root:$group 750|is root:root 755, not root:$group 0750"
  "ours|root:$group 0750 cap|false|root:root 755 cap= override=|"
  "root root 0755|root:root 0755 cap|false|root:root 755 cap= override=root:root 755|"
)
for row in "${rows[@]}"; do
  IFS='|' read -r before file answer after says <<<"$row"
  rm -f "$tmp/overrides" "$tmp/calls" "$tmp/usr/bin/"*
  cp "$program" "$cli"
  cp "$program" "$tmp/usr/bin/ostrel"
  chown "${file%% *}" "$cli"
  mode=${file#* }
  chmod "${mode%% *}" "$cli"
  [ "${file##* }" = cap ] && setcap cap_sys_rawio+ep "$cli"
  case "$before" in
    none) : >"$tmp/overrides" ;;
    ours) echo "root $group 750 $cli" >"$tmp/overrides" ;;
    *) read -r o g m <<<"$before"; echo "$o $g ${m#0} $cli" >"$tmp/overrides" ;;
  esac
  # An earlier version's rule, once as a file and once as a link (the link's target stays).
  echo 'SUBSYSTEM=="mem", KERNEL=="port", GROUP="ostrel", MODE="0660"' >"$tmp/old.rules"
  if [ "$answer" = true ]; then
    cp "$tmp/old.rules" "$tmp/rules.d/60-ostrel-port.rules"
  else
    ln -s "$tmp/old.rules" "$tmp/rules.d/60-ostrel-port.rules"
  fi
  echo "$answer" >"$tmp/answer"
  PATH="$tmp/stubs:$PATH" sh "$tmp/postinst" configure 1.5 >"$tmp/out" 2>&1 ||
    fail "[$row] postinst configure: $(cat "$tmp/out")"
  [ "$(state)" = "$after" ] || fail "[$row] after the postinst: $(state)"
  if [ -n "$says" ]; then
    grep -qF -- "$says" "$tmp/out" || fail "[$row] the postinst says why: $(cat "$tmp/out")"
  else
    [ ! -s "$tmp/out" ] || fail "[$row] the postinst says nothing: $(cat "$tmp/out")"
  fi
  [ -z "$(ls -A "$tmp/rules.d")" ] || fail "[$row] the old rule is gone and no rule is written: $(ls "$tmp/rules.d")"
  [ -s "$tmp/old.rules" ] || fail "[$row] a rule that was a link: its target is left"
  grep -q addgroup "$tmp/calls" 2>/dev/null && fail "[$row] the group is there: no addgroup"
done

# postrm: the override goes with the programs, and so does an old rule.
echo "root $group 750 $cli" >"$tmp/overrides"
cp "$tmp/old.rules" "$tmp/rules.d/60-ostrel-port.rules"
PATH="$tmp/stubs:$PATH" sh "$tmp/postrm" remove >"$tmp/out" 2>&1 || fail "postrm remove: $(cat "$tmp/out")"
[ ! -s "$tmp/overrides" ] || fail "postrm removes the override: $(cat "$tmp/overrides")"
[ -z "$(ls -A "$tmp/rules.d")" ] || fail "postrm removes the old rule"
echo "$((${#rows[@]} + 1)) passed, 0 failed"

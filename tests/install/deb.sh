#!/usr/bin/env bash
# The Debian package: built with cpack, installed with dpkg -i for every user (menu entry,
# manual pages, completions), the real card's access off until the administrator's debconf
# answer grants it, kept across an upgrade, taken back on No and on removal, refused under an
# override of someone else's; no /dev/port rule, and an old one goes; dpkg -r leaves nothing
# behind. It installs into the system, so it needs root and a machine without another
# copy of the programs; it skips (status 77) otherwise, saying why.
#   deb.sh BUILD_DIR   (a Release build with ostrel, ostrel-cli and ostrel_data built)
set -u
build=$(realpath "$1")
fail() { echo "FAIL: $*"; exit 1; }
skip() { echo "SKIP: $*"; exit 77; }
[ "$(id -u)" -eq 0 ] || skip "the package test installs a package and needs root"
for tool in dpkg dpkg-deb dpkg-statoverride dpkg-shlibdeps cpack debconf-set-selections dpkg-reconfigure runuser; do
  command -v "$tool" >/dev/null 2>&1 || skip "needs $tool (dpkg, dpkg-dev, debconf, util-linux)"
done
if dpkg-query -W -f='${Status}' ostrel 2>/dev/null | grep -q 'ok installed'; then
  skip "an ostrel package is installed on this machine; it is left alone"
fi
for f in /usr/bin/ostrel /usr/bin/ostrel-cli; do
  [ -e "$f" ] && skip "$f exists outside a package; it is left alone"
done
tmp=$(mktemp -d)
chmod 0755 "$tmp"
group_existed=0
getent group ostrel >/dev/null && group_existed=1
cleanup() {
  DEBIAN_FRONTEND=noninteractive dpkg --purge ostrel >/dev/null 2>&1
  [ "$group_existed" -eq 0 ] && getent group ostrel >/dev/null && groupdel ostrel
  rm -rf "$tmp"
}
trap cleanup EXIT
export DEBIAN_FRONTEND=noninteractive

(cd "$build" && rm -f ostrel_*.deb && cpack -G DEB) >"$tmp/cpack.log" 2>&1 || fail "cpack -G DEB: $(cat "$tmp/cpack.log")"
deb=$(find "$build" -maxdepth 1 -name "ostrel_*.deb" | head -1)
[ -f "$deb" ] || fail "cpack made no ostrel_*.deb"

# What the package says and holds.
depends=$(dpkg-deb -f "$deb" Depends)
for dep in libqt6widgets6 libcap2 libssl3 libpugixml1v5 zlib1g qt6-qpa-plugins fonts-liberation libcap2-bin debconf; do
  grep -q "\b$dep\b" <<<"$depends" || fail "the package depends on $dep: $depends"
done
dpkg-deb -c "$deb" >"$tmp/contents"
grep -q '/usr/local' "$tmp/contents" && fail "nothing below /usr/local"
for f in ./usr/bin/ostrel ./usr/bin/ostrel-cli; do
  grep -qE "^-rwxr-xr-x root/root .* $f\$" "$tmp/contents" || fail "$f is root:root 0755 in the package"
done
dpkg-deb -e "$deb" "$tmp/control"
for script in config postinst postrm; do
  [ -x "$tmp/control/$script" ] || fail "the package has its $script script"
done
grep -q 'dpkg-statoverride' "$tmp/control/postinst" || fail "the owner and mode are a dpkg-statoverride"
grep -q '^Default: false$' "$tmp/control/templates" || fail "the real card's access is off by default"

# Whether this file system keeps file capabilities at all (a container may not).
caps=1
cp /bin/true "$tmp/captest" && setcap cap_sys_rawio+ep "$tmp/captest" 2>/dev/null || caps=0

installed_files() { awk '$1 ~ /^-/ { sub(/^\./, "", $6); print $6 }' "$tmp/contents"; }
# The programs' state: owner, group, mode, capability, override, rule.
old_rule=/etc/udev/rules.d/60-ostrel-port.rules
access() {
  local p
  for p in /usr/bin/ostrel /usr/bin/ostrel-cli; do
    printf '%s %s cap=%s override=%s\n' "$p" "$(stat -c '%U:%G %a' "$p")" \
      "$( ((caps)) && getcap "$p" | awk '{ print $2 }')" "$(dpkg-statoverride --list "$p" | awk '{ print $1 ":" $2 " " $3 }')"
  done
  [ -e "$old_rule" ] && echo "rule: $(grep -v '^#' "$old_rule")"
}
closed=$'/usr/bin/ostrel root:root 755 cap= override=\n/usr/bin/ostrel-cli root:root 755 cap= override='
cap=""
((caps)) && cap="cap_sys_rawio=ep"
open="/usr/bin/ostrel root:ostrel 750 cap=$cap override=root:ostrel 750
/usr/bin/ostrel-cli root:ostrel 750 cap=$cap override=root:ostrel 750"
answer() {
  echo "ostrel ostrel/realcard-access boolean $1" | debconf-set-selections || fail "debconf-set-selections"
}

# Installed: everything in place, for every user, and nothing granted.
dpkg -i "$deb" >"$tmp/dpkg.log" 2>&1 || fail "dpkg -i: $(cat "$tmp/dpkg.log")"
while read -r f; do
  [ -e "$f" ] || fail "$f is installed"
done < <(installed_files)
[ "$(access)" = "$closed" ] || fail "nothing is granted by default: $(access)"
for page in ostrel ostrel-cli; do
  man -w "$page" 2>/dev/null | grep -q "^/usr/share/man/man1/$page.1.gz$" || fail "man finds $page(1)"
done
desktop-file-validate /usr/share/applications/org.ostrel.Ostrel.desktop || fail "the installed menu entry"
mkdir -p "$tmp/home"
chown nobody "$tmp/home"
as_nobody() { runuser -u nobody -- env -u DISPLAY -u WAYLAND_DISPLAY HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/home" "$@"; }
as_nobody ostrel-cli --simulate test quicktest >/dev/null || fail "any user runs ostrel-cli"
as_nobody ostrel --version >/dev/null || fail "any user runs ostrel --version without a display"

# The administrator's Yes: owner, mode and capability; an upgrade keeps them. The /dev/port
# rule an earlier version wrote goes.
answer true
rule_dir_existed=0
[ -d /etc/udev/rules.d ] && rule_dir_existed=1
mkdir -p /etc/udev/rules.d
echo 'SUBSYSTEM=="mem", KERNEL=="port", GROUP="ostrel", MODE="0660"' >"$old_rule"
dpkg-reconfigure ostrel >"$tmp/dpkg.log" 2>&1 || fail "dpkg-reconfigure: $(cat "$tmp/dpkg.log")"
[ "$(access)" = "$open" ] || fail "the Yes grants the access: $(access)"
[ "$rule_dir_existed" = 1 ] || rmdir /etc/udev/rules.d /etc/udev 2>/dev/null
as_nobody ostrel-cli --version >/dev/null 2>&1 && fail "an outsider cannot run the programs once they are the group's"
dpkg -i "$deb" >"$tmp/dpkg.log" 2>&1 || fail "dpkg -i over itself (an upgrade): $(cat "$tmp/dpkg.log")"
[ "$(access)" = "$open" ] || fail "an upgrade keeps the access: $(access)"

# Under an override of someone else's, the Yes gives no capability and says why.
dpkg-statoverride --remove /usr/bin/ostrel-cli
dpkg-statoverride --update --add root root 0755 /usr/bin/ostrel-cli
dpkg-reconfigure ostrel >"$tmp/dpkg.log" 2>&1 || fail "dpkg-reconfigure: $(cat "$tmp/dpkg.log")"
[ "$(access | tail -1)" = "/usr/bin/ostrel-cli root:root 755 cap= override=root:root 755" ] ||
  fail "no capability under someone else's override: $(access)"
grep -q "not this package's" "$tmp/dpkg.log" || fail "the postinst says why: $(cat "$tmp/dpkg.log")"
dpkg-statoverride --remove /usr/bin/ostrel-cli
dpkg-reconfigure ostrel >"$tmp/dpkg.log" 2>&1 || fail "dpkg-reconfigure: $(cat "$tmp/dpkg.log")"
[ "$(access)" = "$open" ] || fail "the Yes grants it once that override is gone: $(access)"

# No takes it all back.
answer false
dpkg-reconfigure ostrel >"$tmp/dpkg.log" 2>&1 || fail "dpkg-reconfigure: $(cat "$tmp/dpkg.log")"
[ "$(access)" = "$closed" ] || fail "the No takes the access back: $(access)"

# Removed (granted at the time): no file, override or rule left; purged: no answer left.
answer true
dpkg-reconfigure ostrel >/dev/null 2>&1 || fail "dpkg-reconfigure"
dpkg -r ostrel >"$tmp/dpkg.log" 2>&1 || fail "dpkg -r: $(cat "$tmp/dpkg.log")"
while read -r f; do
  [ -e "$f" ] && fail "$f is left after dpkg -r"
done < <(installed_files)
dpkg-statoverride --list | grep -q '/usr/bin/ostrel' && fail "an override is left after dpkg -r"
[ -e "$old_rule" ] && fail "a rule is left after dpkg -r"
dpkg --purge ostrel >"$tmp/dpkg.log" 2>&1 || fail "dpkg --purge: $(cat "$tmp/dpkg.log")"
dpkg-query -W -f='${Status}' ostrel 2>/dev/null | grep -q 'installed\|config-files' && fail "the package is gone after purge"
debconf-show ostrel 2>/dev/null | grep -q realcard-access && fail "the answer is gone after purge"
echo "deb: ok ($(basename "$deb"), capabilities $( ((caps)) && echo checked || echo "not kept by this file system"))"

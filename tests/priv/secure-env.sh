#!/usr/bin/env bash
# A program that carries a file capability loads no plugin that its environment or its command
# line names. Copies of the programs given cap_sys_rawio+ep, run as nobody with nobody's own
# folder of plugins named in each way Qt knows, start, and neither plugin loads; copies without
# the capability, in the same environment, load them as they always did.
#   secure-env.sh OSTREL_CLI PORT_PROBE [OSTREL GENERIC_PROBE STYLE_PROBE [THEME_PROBE]]
# (the probes: Qt plugins of three kinds that write a file when they are loaded)
set -u
. "$(dirname "$0")/common.sh"
cli=$1 probe=$2 gui=${3:-} generic_probe=${4:-} style_probe=${5:-} theme_probe=${6:-}
need_root_and_tools
make_scratch
pids=()
trap 'for p in "${pids[@]}"; do kill -KILL "$p" 2>/dev/null; done; rm -rf "$tmp"' EXIT

cp "$probe" "$tmp/probe"
give_rawio "$tmp/probe"
probe_kernel "$tmp/probe"
mkdir -p "$tmp/cap" "$tmp/plain"

# The plugins an unprivileged user brings, in a folder of their own.
evil=$tmp/evil
mkdir -p "$evil/generic" "$evil/styles" "$evil/platformthemes"
if [ -n "$gui" ]; then
  cp "$generic_probe" "$evil/generic/"
  cp "$style_probe" "$evil/styles/"
  [ -n "$theme_probe" ] && cp "$theme_probe" "$evil/platformthemes/"
fi
chown -R 65534:65534 "$evil"
every_way=(QT_PLUGIN_PATH="$evil" QT_QPA_PLATFORM_PLUGIN_PATH="$evil" QT_QPA_GENERIC_PLUGINS=capsprobe
  QT_STYLE_OVERRIDE=ostrelprobe QT_QPA_PLATFORMTHEME=capsprobe QT_IM_MODULE=capsprobe
  XDG_CURRENT_DESKTOP=capsprobe LIBGL_DRIVERS_PATH="$evil" __EGL_VENDOR_LIBRARY_DIRS="$evil")

# The terminal program loads no Qt plugin at all; in every one of those environments both
# copies start and work.
cp "$cli" "$tmp/cap/ostrel-cli"
cp "$cli" "$tmp/plain/ostrel-cli"
give_rawio "$tmp/cap/ostrel-cli"
for copy in cap plain; do
  as_nobody "${every_way[@]}" "$tmp/$copy/ostrel-cli" --help >"$tmp/cli.out" 2>&1 ||
    fail "$copy ostrel-cli --help: $(cat "$tmp/cli.out")"
  grep -q '^usage: ostrel-cli' "$tmp/cli.out" || fail "$copy ostrel-cli --help prints the usage"
  as_nobody "${every_way[@]}" "$tmp/$copy/ostrel-cli" --simulate snes snes analyze >"$tmp/cli.out" 2>&1 ||
    fail "$copy ostrel-cli --simulate snes snes analyze: $(cat "$tmp/cli.out")"
  grep -q 'Analyzing finished' "$tmp/cli.out" || fail "$copy ostrel-cli: the analysis ran: $(cat "$tmp/cli.out")"
done

if [ -n "$gui" ]; then
  cp "$gui" "$tmp/cap/ostrel"
  cp "$gui" "$tmp/plain/ostrel"
  give_rawio "$tmp/cap/ostrel"
  runs=0
  # desktop COPY NAME MARKS ENVIRONMENT ARGUMENTS: the desktop on the bench, offscreen, until it
  # has its SIGTERM handler (the application object is made by then, and with it every plugin
  # these rows name), then whether the probes wrote MARKS.
  desktop() {
    local copy=$1 name=$2 mark=$3 env_words=$4 arg_words=$5
    local dir="$tmp/marks/$runs" log="$tmp/desktop.$runs.log" pid status caught=0
    runs=$((runs + 1))
    mkdir -p "$dir"
    chown 65534:65534 "$dir"
    # shellcheck disable=SC2086  # the rows' words, none with a space
    exec_as_nobody QT_QPA_PLATFORM=offscreen OSTREL_CAPSPROBE_DIR="$dir" $env_words \
      "$tmp/$copy/ostrel" --simulate test $arg_words >"$log" 2>&1 &
    pid=$!
    pids+=($pid)
    for _ in $(seq 1 600); do
      kill -0 $pid 2>/dev/null || break
      if [ "$(readlink "/proc/$pid/exe")" = "$tmp/$copy/ostrel" ]; then
        status=$(awk '/^SigCgt:/ {print $2}' "/proc/$pid/status" 2>/dev/null)
        (( (16#${status:-0} >> 14) & 1 )) && { caught=1; break; }
      fi
      sleep 0.1
    done
    [ $caught -eq 1 ] || fail "$copy desktop, $name: it starts: $(cat "$log")"
    if [ "$copy" = cap ]; then
      for m in $mark; do
        [ ! -e "$dir/$m" ] || fail "cap desktop, $name: the probe plugin loaded ($m)"
      done
      ! grep -qF "$evil" "/proc/$pid/maps" || fail "cap desktop, $name: a library of $evil is mapped"
      n=$(threads_without_caps $pid) || fail "cap desktop, $name: a thread holds a capability: $n"
      if [ -n "$arg_words" ]; then
        grep -q "ignored: a program that carries a capability" "$log" ||
          fail "cap desktop, $name: the options left out are named: $(cat "$log")"
      fi
    else
      for m in $mark; do
        [ -e "$dir/$m" ] || fail "plain desktop, $name: the probe plugin loads ($m), as it always did: $(cat "$log")"
      done
    fi
    { kill -KILL $pid; wait $pid; } 2>/dev/null
  }
  # NAME|MARKS|ENVIRONMENT|ARGUMENTS: each way to name nobody's plugin folder and a plugin in it;
  # MARKS are the files the probes write when they are loaded.
  rows=(
    "QT_QPA_GENERIC_PLUGINS|loaded|QT_PLUGIN_PATH=$evil QT_QPA_GENERIC_PLUGINS=capsprobe|"
    "-plugin|loaded|QT_PLUGIN_PATH=$evil|-plugin capsprobe"
    "QT_STYLE_OVERRIDE|style|QT_PLUGIN_PATH=$evil QT_STYLE_OVERRIDE=ostrelprobe|"
    "-style|style|QT_PLUGIN_PATH=$evil|-style=ostrelprobe"
  )
  marks="loaded style"
  if [ -n "$theme_probe" ]; then
    marks+=" theme"
    rows+=(
      "QT_QPA_PLATFORMTHEME|theme|QT_PLUGIN_PATH=$evil QT_QPA_PLATFORMTHEME=capsprobe|"
      "-platformtheme|theme|QT_PLUGIN_PATH=$evil|--platformtheme capsprobe"
      # The platform plugin folder is searched for the theme too.
      "QT_QPA_PLATFORM_PLUGIN_PATH|theme|QT_QPA_PLATFORM_PLUGIN_PATH=$evil/platformthemes QT_QPA_PLATFORMTHEME=capsprobe|"
      "-platformpluginpath|theme||-platformpluginpath $evil/platformthemes -platformtheme capsprobe"
    )
    # The desktop Qt detects picks the theme on X11 (offscreen has a theme of its own).
    if command -v Xvfb >/dev/null 2>&1; then
      exec 3>"$tmp/display"
      Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >"$tmp/xvfb.log" 2>&1 &
      pids+=($!)
      disown $!
      for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.05; done
      exec 3>&-
      [ -s "$tmp/display" ] || fail "Xvfb starts: $(tail -3 "$tmp/xvfb.log")"
      x11="QT_QPA_PLATFORM=xcb DISPLAY=:$(head -1 "$tmp/display")"
      rows+=("XDG_CURRENT_DESKTOP|theme|$x11 QT_PLUGIN_PATH=$evil XDG_CURRENT_DESKTOP=capsprobe|")
    else
      echo "no Xvfb: the row of XDG_CURRENT_DESKTOP is left out"
    fi
  else
    echo "no theme probe (Qt's platform headers, qt6-base-private-dev, are not installed): its rows are left out"
  fi
  for row in "${rows[@]}"; do
    IFS='|' read -r name mark env_words arg_words <<<"$row"
    desktop cap "$name" "$mark" "$env_words" "$arg_words"
    desktop plain "$name" "$mark" "$env_words" "$arg_words"
  done
  # All at once, with the other variables of the scrub.
  desktop cap "every way" "$marks" "${every_way[*]}" "-plugin capsprobe -style ostrelprobe"
fi
echo "1 passed, 0 failed"

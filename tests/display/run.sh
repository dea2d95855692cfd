#!/usr/bin/env bash
# The desktop program on a real X display: Xvfb with the Openbox window manager, real input
# from xdotool, grabs of the screen's frame buffer. What the offscreen dialog tests cannot see: the event
# order of a real double-click, painting, window titles, placement.
#   tests/display/run.sh BUILD_DIR [SHOTS_DIR]
# BUILD_DIR holds ostrel, ostrel-cli and EventOrderProbe. Pictures of every step go to
# SHOTS_DIR (default BUILD_DIR/display-shots), for looking at. Exits 0 when every check passed,
# 1 otherwise, 77 (skipped) only when no X server can be started here.
set -u
build=$(cd "${1:?usage: run.sh BUILD_DIR [SHOTS_DIR]}" && pwd)
shots=${2:-$build/display-shots}
here=$(cd "$(dirname "$0")" && pwd)
app=$build/ostrel
cli=$build/ostrel-cli
probe=$build/EventOrderProbe
screengrab=$build/ScreenGrab
for p in "$app" "$cli" "$probe" "$screengrab"; do
  [ -x "$p" ] || { echo "display: $p is not built" >&2; exit 1; }
done
for t in Xvfb openbox xdotool xwininfo convert; do
  command -v "$t" >/dev/null || { echo "display: SKIP, $t is not installed" >&2; exit 77; }
done

tmp=$(mktemp -d)
mkdir -p "$shots"
rm -f "$shots"/*.png "$shots/ostrel.log"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT

# A display of our own, 1600 x 1000 (the screen the bench placement must work on).
exec 3>"$tmp/display"
mkdir -p "$tmp/fb"
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp -noreset -fbdir "$tmp/fb" >"$tmp/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.05; done
exec 3>&-
[ -s "$tmp/display" ] || { echo "display: SKIP, Xvfb did not start: $(tail -3 "$tmp/xvfb.log")" >&2; exit 77; }
export DISPLAY=":$(head -1 "$tmp/display")"
unset QT_QPA_PLATFORM QT_SCALE_FACTOR WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb
export XDG_CONFIG_HOME="$tmp/config" XDG_RUNTIME_DIR="$tmp/runtime"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
openbox --sm-disable >"$tmp/openbox.log" 2>&1 &
pids+=($!)
sleep 0.5

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
pass() { echo "ok: $*"; }

# --- Windows -------------------------------------------------------------------------------
# The visible window whose title is exactly $1 (empty when none).
win() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1; }
# Waits up to $2 seconds (default 10) for the window titled $1; prints its id.
wait_win() {
  local w i
  for i in $(seq $((${2:-10} * 20))); do
    w=$(win "$1")
    [ -n "$w" ] && { sleep 0.3; echo "$w"; return 0; }
    sleep 0.05
  done
  return 1
}
wait_gone() {
  local i
  for i in $(seq $((${2:-5} * 20))); do
    [ -z "$(win "$1")" ] && return 0
    sleep 0.05
  done
  return 1
}
# "X Y W H" of a window's client area on the screen.
geom() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4}
    /Width:/{w=$2} /Height:/{h=$2} END{print x, y, w, h}'
}
# Dialog units of the templates to pixels (base units 6 x 13), as the program converts them.
px() { echo $((($1 * 6 + 2) / 4)); }
py() { echo $((($1 * 13 + 4) / 8)); }
# Moves the pointer to the middle of the control at dialog units x y w h of window $1.
point() {
  xdotool mousemove --window "$1" $(($(px "$2") + $(px "$4") / 2)) $(($(py "$3") + $(py "$5") / 2))
}
click() { point "$@" && sleep 0.1 && xdotool click 1; }
# Keys go where a user's keys go: to the window that has the focus.
key() { sleep 0.2 && xdotool key "$@"; }
# A double-click as a user makes it: two presses 80 ms apart.
double_click() { point "$@" && sleep 0.1 && xdotool click --repeat 2 --delay 80 1; }

# --- Screen --------------------------------------------------------------------------------
# Grabs the whole screen twice: into $shots/$1.png the X server's frame buffer itself (Xvfb
# keeps it in $tmp/fb as an XWD file), exactly what a monitor shows; into $shots/$1-server.png
# what the server answers a GetImage on the root window (what screenshot tools read). A window
# counts as painted only when both show it. Not `xwd -root`: xwd sees that Qt gives its windows
# a colormap of their own, reads the screen window by window and leaves black any window of
# ours that lies wholly inside another (a warning box or Preferences over the main menu), though
# the frame buffer and the server's own answer hold the painted window; `import -window root`
# also reads every window by itself.
grab() {
  convert "xwd:$tmp/fb/Xvfb_screen0" "$shots/$1.png"
  "$screengrab" "$shots/$1-server.png" 2>>"$shots/ostrel.log" ||
    fail "the server's GetImage of the screen for $1 (see $shots/ostrel.log)"
}
# Mean and spread of the pixels of window $2 in picture $1: a black window has a mean near 0,
# a blank one (nothing drawn but one colour) a spread near 0.
stats() {
  local x y w h
  read -r x y w h < <(geom "$2")
  convert "$shots/$1.png" -crop "${w}x${h}+${x}+${y}" +repage -colorspace Gray \
    -format '%[fx:mean] %[fx:standard_deviation]' info:
}
# Checks that window $2 (titled $3) is painted in both pictures of grab $1.
painted() {
  local mean spread pic
  for pic in "$1" "$1-server"; do
    read -r mean spread < <(stats "$pic" "$2")
    if awk -v m="$mean" -v s="$spread" 'BEGIN { exit !(m > 0.25 && s > 0.04) }'; then
      pass "\"$3\" paints in $pic (mean $mean, spread $spread)"
    else
      fail "\"$3\" is not painted on screen (mean $mean, spread $spread; see $shots/$pic.png)"
    fi
  done
}
# Checks that window $1 is centred over window $2 (within 40 pixels).
centred_over() {
  local ax ay aw ah bx by bw bh
  read -r ax ay aw ah < <(geom "$1")
  read -r bx by bw bh < <(geom "$2")
  local dx=$(((ax + aw / 2) - (bx + bw / 2))) dy=$(((ay + ah / 2) - (by + bh / 2)))
  [ "${dx#-}" -le 40 ] && [ "${dy#-}" -le 40 ]
}
# "MEAN SPREAD RED BLUE" of the control at dialog units x y w h ($3..$6) of window $2 in
# picture $1: its brightness, how much is drawn in it, and its mean red and blue.
control_stats() {
  local x y w h
  read -r x y w h < <(geom "$2")
  local region="$(px "$5")x$(py "$6")+$((x + $(px "$3")))+$((y + $(py "$4")))"
  convert "$shots/$1.png" -crop "$region" +repage \
    -format '%[fx:mean] %[fx:standard_deviation] %[fx:mean.r] %[fx:mean.b]\n' info:
}
# Checks the verdict of window $2 (titled $3) in picture $1 against its empty look in picture
# $4: text drawn on the tone's colour ($5: "blue" for unconfirmed, "amber" for doubtful), and
# the Copy Report button at $6 enabled (its caption darker than while it was disabled).
shows_verdict() {
  local pic=$1 d=$2 caption=$3 before=$4 tone=$5 verdict=$6 copy=$7
  local m s r b m0 s0 r0 b0 cm cs cr cb cm0 cs0 cr0 cb0
  read -r m s r b < <(control_stats "$pic" "$d" $verdict)
  read -r m0 s0 r0 b0 < <(control_stats "$before" "$d" $verdict)
  read -r cm cs cr cb < <(control_stats "$pic" "$d" $copy)
  read -r cm0 cs0 cr0 cb0 < <(control_stats "$before" "$d" $copy)
  if awk -v s="$s" -v s0="$s0" -v r="$r" -v b="$b" -v t="$tone" \
       'BEGIN { hue = (t == "blue") ? b - r : r - b; exit !(s > s0 + 0.05 && hue > 0.02) }'; then
    pass "\"$caption\" shows its verdict in $tone (spread $s0 -> $s, red $r, blue $b)"
  else
    fail "\"$caption\" shows no $tone verdict (spread $s0 -> $s, red $r, blue $b; see $shots/$pic.png)"
  fi
  if awk -v m="$cm" -v m0="$cm0" 'BEGIN { exit !(m < m0 - 0.005) }'; then
    pass "\"$caption\" enables Copy Report (mean $cm0 -> $cm)"
  else
    fail "\"$caption\" did not enable Copy Report (mean $cm0 -> $cm; see $shots/$pic.png)"
  fi
}
# Whether windows $1 and $2 overlap on the screen.
overlap() {
  local ax ay aw ah bx by bw bh
  read -r ax ay aw ah < <(geom "$1")
  read -r bx by bw bh < <(geom "$2")
  [ $((ax < bx + bw && bx < ax + aw && ay < by + bh && by < ay + ah)) -eq 1 ]
}

# --- The program ---------------------------------------------------------------------------
app_pid=""
# Starts ostrel on the bench with preset $1 (more options after it) in directory $tmp/run,
# waits for the main menu (after the splash) and sets $menu and $bench.
start() {
  mkdir -p "$tmp/run"
  echo "== ostrel --simulate $*" >>"$shots/ostrel.log"
  (cd "$tmp/run" && exec "$app" --simulate "$@") >>"$shots/ostrel.log" 2>&1 &
  app_pid=$!
  pids+=("$app_pid")
  menu=$(wait_win "Ostrel" 20) || { fail "the main menu opens (see $shots/ostrel.log)"; return 1; }
  bench=$(win "Simulated Bench")
}
# Closes the main menu with Escape and waits for the program to end.
stop() {
  xdotool windowactivate --sync "$menu" 2>/dev/null
  key Escape
  local i
  for i in $(seq 100); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.05; done
  if kill -0 "$app_pid" 2>/dev/null; then
    fail "the program ends when the main menu closes"
    kill "$app_pid"
  fi
  wait "$app_pid" 2>/dev/null
}

# Main-menu buttons and dialog controls, in dialog units (x y w h) as in the templates.
MENU_NES="7 7 126 30" MENU_SNES="7 41 126 30" MENU_GB="7 75 126 30" MENU_DEBUG="7 113 126 53"
MENU_PREFS="141 113 62 15" MENU_ABOUT="141 132 62 15"
DEBUG_PULSE="102 221 47 14"
PREFS_DELAY="14 56 44 12"
NES_FILE="149 14 116 12" NES_SAVE="7 323 50 14" NES_VERDICT="7 144 237 22" NES_COPY="248 148 52 14"
GB_FILE="149 21 116 12" GB_SAVE="7 315 50 14" GB_VERDICT="7 137 237 22" GB_COPY="248 141 52 14"

# === 1. The event order of a real double-click, against the dialog tests' model ==============
"$probe" >"$tmp/events" 2>"$tmp/probe.log" &
probe_pid=$!
pids+=("$probe_pid")
if w=$(wait_win "Event order probe"); then
  xdotool mousemove --window "$w" 120 60 && sleep 0.1 && xdotool click --repeat 2 --delay 80 1
  wait "$probe_pid" 2>/dev/null
  seen=$(tr '\n' ' ' <"$tmp/events" | sed 's/ $//')
  model=$(tr -d ' \n' <"$here/../gui/DialogDriver.h" |
    sed -n 's/.*RealDoubleClick(){staticconststd::vector<MouseStep>steps={\([^}]*\)}.*/\1/p' |
    sed 's/MouseStep:://g; s/,/ /g')
  if [ -n "$model" ] && [ "$seen" = "$model" ]; then
    pass "a real double-click is \"$seen\", as the dialog tests send it"
  else
    fail "a real double-click is \"$seen\", the dialog tests send \"$model\""
  fi
else
  fail "the event probe opens"
fi

# === 2. Every dialog of the main menu opens, paints, shows its title and closes ==============
# A dialog behind a warning box: button, box caption, dialog caption.
warned_dialog() {
  local button=$1 box_caption=$2 caption=$3 shot=$4 box d
  click "$menu" $button
  if ! box=$(wait_win "$box_caption"); then
    fail "\"$box_caption\" opens"
    return
  fi
  grab "$shot-warning"
  painted "$shot-warning" "$box" "$box_caption"
  centred_over "$box" "$menu" && pass "\"$box_caption\" is centred over the main menu" ||
    fail "\"$box_caption\" is not centred over the main menu ($(geom "$box") / $(geom "$menu"))"
  key Return
  if ! d=$(wait_win "$caption"); then
    fail "\"$caption\" opens after Yes"
    return
  fi
  grab "$shot"
  painted "$shot" "$d" "$caption"
  [ -n "$bench" ] && overlap "$bench" "$d" && fail "the bench window covers \"$caption\""
  key Escape
  wait_gone "$caption" && pass "\"$caption\" closes on Escape" || fail "\"$caption\" closes on Escape"
}
plain_dialog() {
  local button=$1 caption=$2 shot=$3 d
  click "$menu" $button
  if ! d=$(wait_win "$caption"); then
    fail "\"$caption\" opens"
    return
  fi
  grab "$shot"
  painted "$shot" "$d" "$caption"
  key Escape
  wait_gone "$caption" && pass "\"$caption\" closes on Escape" || fail "\"$caption\" closes on Escape"
}

if start test; then
  grab main-menu
  painted main-menu "$menu" "Ostrel"
  if [ -n "$bench" ]; then
    painted main-menu "$bench" "Simulated Bench"
    overlap "$bench" "$menu" && fail "the bench window covers the main menu" ||
      pass "the bench window is beside the main menu"
    read -r bx by bw bh < <(geom "$bench")
    [ "$bx" -ge 0 ] && [ "$by" -ge 0 ] && [ $((bx + bw)) -le 1600 ] && [ $((by + bh)) -le 1000 ] &&
      pass "the bench window lies wholly on the screen" ||
      fail "the bench window reaches past the screen ($bx $by $bw $bh)"
  else
    fail "the bench window opens"
  fi
  warned_dialog "$MENU_NES" "Ostrel NES Warning!" "Ostrel Nintendo Entertainment System" nes
  warned_dialog "$MENU_SNES" "Ostrel SNES Warning!" "Ostrel Super Nintendo Entertainment System" snes
  warned_dialog "$MENU_GB" "Ostrel Gameboy Warning!" "Ostrel Gameboy" gameboy
  warned_dialog "$MENU_DEBUG" "Ostrel Debug Warning!" "Ostrel Debug System" debug
  plain_dialog "$MENU_PREFS" "Ostrel Preferences" preferences
  plain_dialog "$MENU_ABOUT" "About Ostrel..." about
  # F1 on the main menu: the help window at its topic.
  xdotool windowactivate --sync "$menu" 2>/dev/null
  key F1
  if h=$(wait_win "Ostrel Help"); then
    grab help
    painted help "$h" "Ostrel Help"
    xdotool windowactivate --sync "$h" 2>/dev/null
    key alt+F4
    wait_gone "Ostrel Help" && pass "the help window closes" || fail "the help window closes"
  else
    fail "F1 opens the help window"
  fi
  stop
fi

# === 3. Pulse on a double-click pulses, Stop stops ===========================================
lines() { wc -l <"$tmp/trace" 2>/dev/null || echo 0; }
if start test --trace "$tmp/trace"; then
  click "$menu" $MENU_DEBUG
  box=$(wait_win "Ostrel Debug Warning!") && key Return
  if d=$(wait_win "Ostrel Debug System"); then
    opened=$(lines)
    double_click "$d" $DEBUG_PULSE
    sleep 0.5
    a=$(lines)
    sleep 0.5
    b=$(lines)
    grab debug-pulsing
    if [ "$a" -gt "$opened" ] && [ "$b" -gt "$a" ]; then
      pass "a double-click on Pulse pulses ($opened, $a, $b port accesses)"
    else
      fail "a double-click on Pulse does not keep pulsing ($opened, $a, $b port accesses)"
    fi
    click "$d" $DEBUG_PULSE
    sleep 0.3
    a=$(lines)
    sleep 0.5
    b=$(lines)
    [ "$a" -eq "$b" ] && pass "a click on Stop! stops the pulsing" ||
      fail "the pulsing goes on after Stop! ($a, $b port accesses)"
    key Escape
    wait_gone "Ostrel Debug System" || fail "the Debug System closes"
  else
    fail "the Debug System opens"
  fi
  stop
fi

# === 4. Preferences stores a typed delay ======================================================
if start none; then
  click "$menu" $MENU_PREFS
  if p=$(wait_win "Ostrel Preferences"); then
    click "$p" $PREFS_DELAY
    key ctrl+a
    xdotool type --delay 30 "25"
    key Return
    wait_gone "Ostrel Preferences" || fail "Enter accepts Preferences"
    store="$XDG_CONFIG_HOME/Tessaly Software/ostrel.conf"
    grep -qx "PulsateDelay=25" "$store" 2>/dev/null && pass "Preferences stores the typed delay" ||
      fail "Preferences did not store the typed delay ($(cat "$store" 2>/dev/null | tr '\n' ' '))"
  else
    fail "Preferences opens"
  fi
  stop
fi

# === 5. A NES and a Game Boy dump from their dialogs ==========================================
# dump PRESET BUTTON WARNING CAPTION FILE_FIELD SAVE VERDICT COPY NAME FILE CLI_ARGS...
dump() {
  local preset=$1 button=$2 warning=$3 caption=$4 field=$5 save=$6 verdict=$7 copy=$8 name=$9 file=${10}
  shift 10
  rm -rf "$tmp/run" "$tmp/ref"
  mkdir -p "$tmp/ref"
  (cd "$tmp/ref" && "$cli" --simulate "$preset" "$@" ref >/dev/null 2>&1) ||
    { fail "the terminal reference dump of $preset"; return; }
  start "$preset" || return
  click "$menu" $button
  local box d i
  box=$(wait_win "$warning") && key Return
  if ! d=$(wait_win "$caption"); then
    fail "\"$caption\" opens"
    stop
    return
  fi
  click "$d" $field
  xdotool type --delay 30 "$name"
  sleep 0.3
  grab "before-$file"
  click "$d" $save
  for i in $(seq 600); do
    [ -f "$tmp/run/$file" ] && [ "$(stat -c %s "$tmp/run/$file")" -ge "$(stat -c %s "$tmp/ref/ref.${file##*.}")" ] && break
    sleep 0.1
  done
  sleep 0.5
  grab "dump-$file"
  if cmp -s "$tmp/run/$file" "$tmp/ref/ref.${file##*.}"; then
    pass "\"$caption\" saves $file, byte for byte the cartridge"
  else
    fail "\"$caption\" did not save $file as the cartridge holds it"
  fi
  shows_verdict "dump-$file" "$d" "$caption" "before-$file" blue "$verdict" "$copy"
  key Escape
  wait_gone "$caption" || fail "\"$caption\" closes"
  stop
}
dump nes:demo "$MENU_NES" "Ostrel NES Warning!" "Ostrel Nintendo Entertainment System" \
  "$NES_FILE" "$NES_SAVE" "$NES_VERDICT" "$NES_COPY" megaman megaman.nes nes save
dump gb:demo "$MENU_GB" "Ostrel Gameboy Warning!" "Ostrel Gameboy" \
  "$GB_FILE" "$GB_SAVE" "$GB_VERDICT" "$GB_COPY" tetris tetris.gb gb save

# === 6. A doubtful dump asks before it takes its name =========================================
# A Game Boy cartridge with A13 open: the question comes up over the dialog, paints, and Enter
# (its default, No) keeps the dump as NAME.partial.
if start "gb:demo:mbc1,rom=64,aopen=13"; then
  click "$menu" $MENU_GB
  box=$(wait_win "Ostrel Gameboy Warning!") && key Return
  if d=$(wait_win "Ostrel Gameboy"); then
    click "$d" $GB_FILE
    xdotool type --delay 30 "worn"
    sleep 0.3
    grab "doubtful-before"
    click "$d" $GB_SAVE
    if q=$(wait_win "Ostrel: Doubtful Result" 60); then
      sleep 0.3
      grab "doubtful"
      painted "doubtful" "$q" "Ostrel: Doubtful Result"
      key Return
      for i in $(seq 100); do [ -f "$tmp/run/worn.gb.partial" ] && break; sleep 0.1; done
      if [ -f "$tmp/run/worn.gb.partial" ] && [ ! -e "$tmp/run/worn.gb" ]; then
        pass "No to the doubtful question keeps the dump as worn.gb.partial"
      else
        fail "after No the doubtful dump is not worn.gb.partial alone ($(ls "$tmp/run" | tr '\n' ' '))"
      fi
      sleep 0.3
      grab "doubtful-status"
      shows_verdict "doubtful-status" "$d" "Ostrel Gameboy" "doubtful-before" amber "$GB_VERDICT" "$GB_COPY"
    else
      fail "the doubtful question opens"
    fi
    key Escape
    wait_gone "Ostrel Gameboy" || fail "\"Ostrel Gameboy\" closes"
  else
    fail "\"Ostrel Gameboy\" opens"
  fi
  stop
fi

# === 7. The Wiring box lists the mapper's boards ===============================================
# Its list drops down over the dialog on a real click: the pixels under the closed box change.
NES_WIRING="301 105 49 12"
if start "nes:demo:1,sub=2"; then
  click "$menu" $MENU_NES
  box=$(wait_win "Ostrel NES Warning!") && key Return
  if d=$(wait_win "Ostrel Nintendo Entertainment System"); then
    grab "nes-wiring-closed"
    click "$d" $NES_WIRING
    sleep 0.5
    grab "nes-wiring-open"
    read -r x y w h < <(geom "$d")
    region="$(px 301)x$(py 60)+$((x + $(px 301)))+$((y + $(py 118)))"
    closed=$(convert "$shots/nes-wiring-closed.png" -crop "$region" +repage -format '%#' info:)
    open=$(convert "$shots/nes-wiring-open.png" -crop "$region" +repage -format '%#' info:)
    [ "$closed" != "$open" ] && pass "the Wiring box drops its list of boards down" ||
      fail "the Wiring box showed no list (see $shots/nes-wiring-open.png)"
    key Escape
    key Escape
    wait_gone "Ostrel Nintendo Entertainment System" || fail "the NES dialog closes"
  else
    fail "the NES dialog opens"
  fi
  stop
fi

echo "display: pictures in $shots"
if [ "$failures" -gt 0 ]; then
  echo "display: $failures check(s) failed"
  exit 1
fi
echo "display: all checks passed"

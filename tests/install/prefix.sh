#!/usr/bin/env bash
# Installed into a scratch prefix as a packager would: the programs run from there (--help and
# --version without a display), the desktop entry and the metainfo validate, both manual pages
# render and name the real options, the icon is there at every size, and the completions load
# in bash and zsh and complete from the installed program.
#   prefix.sh BUILD_DIR
set -u
build=$1
fail() { echo "FAIL: $*"; exit 1; }
skip() { echo "SKIP: $*"; exit 77; }
for tool in desktop-file-validate appstreamcli man bash zsh; do
  command -v "$tool" >/dev/null 2>&1 || skip "needs $tool (see PACKAGING_PACKAGES in scripts/deps.sh)"
done
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export XDG_CONFIG_HOME="$tmp/config"
cmake --install "$build" --prefix "$tmp/usr" >"$tmp/install.log" 2>&1 || fail "cmake --install: $(cat "$tmp/install.log")"
p=$tmp/usr
cd "$tmp" || exit 1

# The programs: --help and --version on stdout with status 0, no display, no Qt platform asked for.
for prog in ostrel-cli ostrel; do
  [ -x "$p/bin/$prog" ] || fail "$prog is installed in bin"
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$p/bin/$prog" --help >out 2>err ||
    fail "$prog --help exits 0 without a display: $(cat err)"
  head -1 out | grep -q "^usage: $prog " || fail "$prog --help prints its usage"
  [ -s err ] && fail "$prog --help writes nothing to stderr: $(cat err)"
  version=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$p/bin/$prog" --version 2>err) ||
    fail "$prog --version exits 0 without a display: $(cat err)"
  [[ $version =~ ^$prog\ [0-9]+\.[0-9]+\ \(built\ [0-9]{4}-[0-9]{2}-[0-9]{2}\)$ ]] || fail "$prog --version: $version"
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$p/bin/$prog" --bogus >out 2>err
  [ $? -eq 2 ] || fail "$prog: a usage error exits 2"
  [ "$(cat err)" = "$prog: unknown option --bogus"$'\n'"Try '$prog --help' for more information." ] ||
    fail "$prog: the usage error is one line and the pointer to --help: $(cat err)"
done
"$p/bin/ostrel-cli" --simulate test quicktest >/dev/null || fail "the installed ostrel-cli runs the Quick Test"

# The desktop entry, the icon and the metainfo.
desktop=$(ls "$p"/share/applications/*.desktop) || fail "a desktop entry is installed"
desktop-file-validate "$desktop" || fail "desktop-file-validate"
exec_line=$(sed -n 's/^Exec=//p' "$desktop" | head -1)
[ -x "$p/bin/${exec_line%% *}" ] || fail "the desktop entry starts an installed program ($exec_line)"
icon=$(sed -n 's/^Icon=//p' "$desktop")
[ -f "$p/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "the icon $icon as SVG"
for size in 16 22 24 32 48 64 128 256; do
  png="$p/share/icons/hicolor/${size}x${size}/apps/$icon.png"
  file "$png" | grep -q "PNG image data, $size x $size," || fail "the icon at $size px: $(file "$png")"
done
metainfo=$(ls "$p"/share/metainfo/*.metainfo.xml) || fail "metainfo is installed"
appstreamcli validate --no-net "$metainfo" >"$tmp/as.log" 2>&1 || fail "appstreamcli validate: $(cat "$tmp/as.log")"
appstreamcli validate-tree --no-net "$tmp" >"$tmp/as.log" 2>&1 ||
  fail "appstreamcli validate-tree (metainfo, desktop entry and icon together): $(cat "$tmp/as.log")"
grep -q "<launchable type=\"desktop-id\">$(basename "$desktop")</launchable>" "$metainfo" ||
  fail "the metainfo launches the installed desktop entry"

# The manual pages render without a warning and describe the real options.
check_page() {
  local page=$1
  shift
  [ -f "$page" ] || fail "$page is installed"
  MANWIDTH=80 man --warnings -l "$page" >"$tmp/page" 2>"$tmp/page.err" || fail "man -l $page"
  [ -s "$tmp/page.err" ] && fail "man -l $page warns: $(cat "$tmp/page.err")"
  grep -q '^NAME' "$tmp/page" || fail "$page has a NAME section"
  local word
  for word in "$@"; do
    grep -qe "$word" "$tmp/page" || fail "$(basename "$page") names $word"
  done
}
cli_options=$(sed -n '1,/^$/p' <<<"$("$p/bin/ostrel-cli" --help)" | grep -o -- '--[a-z][a-z-]*' | sort -u)
[ "$(wc -l <<<"$cli_options")" -ge 10 ] || fail "ostrel-cli --help names its options: $cli_options"
cli_commands=$("$p/bin/ostrel-cli" --help | sed -n '/^commands:/,/^$/p' | awk '/^  [a-z]/ { print $1 }' | sort -u)
# shellcheck disable=SC2086
check_page "$p/share/man/man1/ostrel-cli.1.gz" $cli_options $cli_commands "EXIT STATUS"
check_page "$p/share/man/man1/ostrel.1.gz" --simulate --trace --help --version "ostrel-cli"

# bash: the installed completion, loaded by itself and by bash-completion's loader, completes
# from the installed program.
export PATH="$p/bin:$PATH"
complete_bash() {
  bash --norc --noprofile -c '. "$1"; COMP_LINE=$2; COMP_POINT=${#COMP_LINE}; _ostrel_cli; echo "${COMPREPLY[*]}"' \
    _ "$p/share/bash-completion/completions/ostrel-cli" "$1"
}
[ "$(complete_bash "ostrel-cli nes sa")" = "save save-bank" ] || fail "bash: nes sa: $(complete_bash "ostrel-cli nes sa")"
[ "$(complete_bash "ostrel-cli ")" = "gb nes quicktest snes" ] || fail "bash: the commands: $(complete_bash "ostrel-cli ")"
[ "$(complete_bash "ostrel-cli --simulate nes:demo nes read ")" = "prg chr" ] || fail "bash: prg or chr"
[ "$(complete_bash "ostrel-cli gb save --verify ")" = "none verify x2" ] || fail "bash: the verify choices"
[ "$(complete_bash "ostrel-cli --simulate sn")" = "snes: snes:demo snes:empty" ] || fail "bash: the preset kinds"
touch mine.nes
[ "$(complete_bash "ostrel-cli --simulate nes:mi")" = "mine.nes" ] || fail "bash: a cartridge image after nes:"
[ "$(complete_bash "ostrel-cli nes save mi")" = "mine.nes" ] || fail "bash: the FILE argument"
if [ -f /usr/share/bash-completion/bash_completion ]; then
  out=$(XDG_DATA_DIRS="$p/share" bash --norc --noprofile -c '
    . /usr/share/bash-completion/bash_completion
    __load_completion ostrel-cli && complete -p ostrel-cli
    COMP_LINE="ostrel-cli nes sa"; COMP_POINT=${#COMP_LINE}; _ostrel_cli; echo "${COMPREPLY[*]}"')
  [ "$out" = $'complete -F _ostrel_cli ostrel-cli\nsave save-bank' ] ||
    fail "bash-completion finds the installed completion on demand: $out"
fi

# zsh: compinit finds the installed function in the prefix's vendor folder; compadd is stood in
# for, as zsh filters by what was typed.
out=$(zsh -f -c '
  fpath=("$1" $fpath)
  autoload -Uz compinit && compinit -u -d "$2/zcompdump" || exit 1
  print -r -- "${_comps[ostrel-cli]}"
  compadd() { local w; for w in "${@[${@[(i)--]}+1,-1]}"; do [[ $w == ${PREFIX}* ]] && print -rn -- "$w "; done; }
  compset() { return 1; }
  _files() { print -rn -- "<files> "; }
  _message() { :; }
  t() { words=(${=1}); [[ $1 == *" " ]] && words+=(""); CURRENT=${#words}; PREFIX=${words[CURRENT]}; _ostrel-cli; print; }
  t "ostrel-cli nes sa"
  t "ostrel-cli --simulate nes:demo nes read "
  t "ostrel-cli gb save "' _ "$p/share/zsh/vendor-completions" "$tmp")
[ "$out" = $'_ostrel-cli\nsave save-bank \nprg chr \n<files> ' ] || fail "zsh: $out"
echo "install: ok"

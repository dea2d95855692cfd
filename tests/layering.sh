#!/usr/bin/env bash
# The include arrows point down only: front ends (app/, cli/) -> windows (gui/, ui/, res/) and
# the shared start-up (startup/) -> logic (diag/ nes/ snes/ gb/) and the bench (sim/) -> the
# job layers (batteryram/ -> checks/ -> worker/ -> digests/ -> files/ -> text/) -> card/ -> core/. Each folder may include only the folders listed for it; logic and the bench
# include no Qt header, and only the start-up and the front ends include the command-line
# parser (CLI11). The build gives each file its library by folder alone, never by file name.
set -uo pipefail
src=$(realpath "${1:-"$(dirname "$0")/../src"}")
root="$src/.."

# The job layers, each over the ones after it.
jobs="batteryram checks worker digests files text"
logic_base="card core $jobs"
declare -A allowed=(
  [card]="card core"
  [text]="text core"
  [files]="files text core"
  [digests]="digests files text core"
  [worker]="worker digests files text card core"
  [checks]="checks worker digests files text card core"
  [batteryram]="batteryram checks worker digests files text card core"
  [core]="core"
  [store]="$logic_base"
  [diag]="$logic_base diag"
  [nes]="$logic_base nes"
  [snes]="$logic_base snes"
  [gb]="$logic_base gb"
  [sim]="$logic_base sim"
  [ui]="$logic_base ui"
  [res]="$logic_base ui res"
  [gui]="$logic_base diag nes snes gb sim store ui res gui"
  [startup]="$logic_base sim startup"
  [app]="$logic_base diag nes snes gb sim store ui res gui startup app"
  [cli]="$logic_base diag nes snes gb sim store startup cli"
)
# Folders that may use Qt (store: QtCore only, for QSettings).
qt_folders=" store ui res gui app "
# Folders that may include the command-line parser: front-end glue.
cli11_folders=" startup app cli "

failures=0
fail() {
  echo "layering: $*" >&2
  failures=$((failures + 1))
}

for dir in "$src"/*/; do
  folder=$(basename "$dir")
  if [[ -z "${allowed[$folder]+set}" ]]; then
    fail "src/$folder/ has no place in the layers (add it to tests/layering.sh and the README)"
    continue
  fi
  while IFS=: read -r file line text; do
    target=$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]+)".*/\1/' <<<"$text")
    [[ "$target" == */* ]] || continue
    top=${target%%/*}
    [[ " ${allowed[$folder]} " == *" $top "* ]] ||
      fail "${file#"$root"/}:$line includes \"$target\": src/$folder/ may include only ${allowed[$folder]}"
  done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$dir")
  if [[ "$qt_folders" != *" $folder "* ]]; then
    while IFS=: read -r file line text; do
      fail "${file#"$root"/}:$line includes a Qt header: src/$folder/ is plain C++"
    done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*<(Q|qt)' "$dir")
  fi
  if [[ "$cli11_folders" != *" $folder "* ]]; then
    while IFS=: read -r file line text; do
      fail "${file#"$root"/}:$line includes the command-line parser, front-end glue: src/$folder/ may not"
    done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]CLI/' "$dir")
  fi
done

# Libraries by folder alone.
if grep -nE 'REGEX|list\(FILTER|list\(REMOVE_ITEM' "$root/CMakeLists.txt" >&2; then
  fail "CMakeLists.txt picks sources by file name; folders alone decide"
fi

if ((failures > 0)); then
  echo "layering: $failures problem(s)" >&2
  exit 1
fi
echo "layering: every include points down"

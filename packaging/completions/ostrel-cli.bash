# bash completion for ostrel-cli
#
# The commands, their operations, words and options come from the installed program's own
# help (`ostrel-cli --help all`), so the completion always fits the program it completes.

# Turns the usage text into lines of words:
#   cmd COMMAND | op COMMAND OP | arg COMMAND OP N WORD | opt COMMAND --OPTION VALUE|-
_ostrel_cli_table() {
  "$1" --simulate none --help all 2>/dev/null | awk '
    # The help of each command names it in its usage line and lists its options.
    /^usage: ostrel-cli \[GLOBAL OPTIONS\] / { optcmd = $5 }
    /^commands:/ { in_commands = 1; next }
    /^options:/ { in_options = 1; next }
    /^$/ { in_commands = 0; in_options = 0 }
    in_options && /^  --/ {
      # The option and its value end where the description begins, after two blanks.
      form = substr($0, 3); cut = index(form, "  "); if (cut) form = substr(form, 1, cut - 1)
      v = split(form, o, " ") > 1 ? o[2] : "-"
      print "opt", optcmd, o[1], v
      next
    }
    !in_commands { next }
    {
      line = $0
      gsub(/[][]/, "", line)
      n = split(line, t, " ")
      # The words of an operation end where its description begins, after two blanks.
      head = substr(line, 3); cut = index(head, "  "); if (cut) head = substr(head, 1, cut - 1)
      m = split(head, h, " ")
      start = 1; in_args = 0
      if ($0 ~ /^  [a-z]/) {
        cmd = t[1]; print "cmd", cmd
        if (m >= 2 && t[2] ~ /^[a-z][a-z0-9-]*$/) { op = t[2]; print "op", cmd, op; argn = 0; in_args = 1; start = 3 }
        else start = 2
      }
      for (i = start; i <= n; i++) {
        w = t[i]
        if (w ~ /^--[a-z0-9][a-z0-9-]*$/) {
          v = t[i + 1]
          if (i == n || v ~ /^--/ || v ~ /^\(/) v = "-"; else i++
          print "opt", cmd, w, v
          in_args = 0
          continue
        }
        if (!in_args || i > m || w == "OPTIONS") continue
        if (w ~ /\|/ || w ~ /^[A-Z][A-Z]*$/) { argn++; print "arg", cmd, op, argn, w }
        else in_args = 0
      }
    }'
}

# The choices of one value pattern ("none|verify|x2", "RD|WR|RAME|POE"), placeholders ("N" of
# "N|??") left out.
_ostrel_cli_choices() {
  local w all out=()
  IFS='|' read -ra all <<<"$1"
  if [[ $1 =~ ^[A-Z|]+$ ]]; then
    out=("${all[@]}")
  else
    for w in "${all[@]}"; do
      [[ $w =~ ^[A-Z]+$ ]] || out+=("$w")
    done
  fi
  printf '%s\n' "${out[@]}"
}

# COMPREPLY from the candidates on stdin, less what readline keeps of the word: the part up to
# its last colon when the colon breaks words, and the option before an equals sign.
_ostrel_cli_reply() {
  local word=$1 option=$2 keep="" c
  [[ $COMP_WORDBREAKS == *:* && $word == *:* ]] && keep=${word%"${word##*:}"}
  COMPREPLY=()
  while IFS= read -r c; do
    [[ -n $c ]] || continue
    c=${c#"$keep"}
    [[ -n $option && $COMP_WORDBREAKS != *=* ]] && c="$option=$c"
    COMPREPLY+=("$c")
  done
}

_ostrel_cli() {
  # The words up to the cursor, split at blanks only (not at readline's word breaks).
  local line=${COMP_LINE:0:COMP_POINT} words=() cword cur prev
  read -ra words <<<"$line"
  [[ ${#words[@]} -eq 0 || $line == *[[:space:]] ]] && words+=("")
  cword=$((${#words[@]} - 1))
  cur=${words[cword]}
  prev=""
  ((cword > 0)) && prev=${words[cword - 1]}
  local program=${words[0]}
  local global_valued=" --simulate --trace --card-address --pulsate-delay --dat "
  local global_flags="--yes --overwrite --no-backup --help --version"

  local table
  table=$(_ostrel_cli_table "$program")
  [[ -n $table ]] || table=$(_ostrel_cli_table ostrel-cli)

  # The command and the words typed after it, options and their values left out.
  local command="" positionals=() i w
  for ((i = 1; i < cword; i++)); do
    w=${words[i]}
    if [[ $global_valued == *" $w "* ]]; then
      ((i++))
      continue
    fi
    if [[ $w == -* ]]; then
      if [[ -n $command && $w != *=* ]] && grep -q -- "^opt $command $w [^-]" <<<"$table"; then
        ((i++))
      fi
      continue
    fi
    if [[ -z $command ]]; then
      command=$w
    else
      positionals+=("$w")
    fi
  done

  # The value of an option: "--option VALUE" or "--option=VALUE".
  local option=$prev value=$cur equals=""
  if [[ $cur == --*=* ]]; then
    option=${cur%%=*}
    value=${cur#*=}
    equals=$option
  fi
  local candidates="" pattern f
  case $option in
  --simulate)
    if [[ $value == *:* ]]; then
      # A cartridge image after the kind: nes:FILE.nes, snes:FILE.smc, gb:FILE.gb.
      local kind=${value%%:*}
      while IFS= read -r f; do
        [[ -d $f ]] && f+=/
        candidates+="$kind:$f"$'\n'
      done < <(compgen -f -- "${value#*:}")
      local empty=empty
      [[ $kind == nes ]] && empty=none
      candidates+=$(compgen -W "$kind:demo $kind:$empty" -- "$value")
    else
      candidates=$(compgen -W "none test nes: nes:demo nes:none snes: snes:demo snes:empty gb: gb:demo gb:empty" \
        -- "$value")
    fi
    compopt -o nospace 2>/dev/null
    _ostrel_cli_reply "$value" "$equals" <<<"$candidates"
    return 0
    ;;
  --trace | --dat)
    _ostrel_cli_reply "$value" "$equals" < <(compgen -f -- "$value")
    compopt -o filenames 2>/dev/null
    return 0
    ;;
  --card-address)
    _ostrel_cli_reply "$value" "$equals" < <(compgen -W "0 1" -- "$value")
    return 0
    ;;
  --pulsate-delay) return 0 ;;
  --*)
    if [[ -n $command ]]; then
      pattern=$(awk -v c="$command" -v o="$option" '$1 == "opt" && $2 == c && $3 == o { print $4; exit }' <<<"$table")
      if [[ -n $pattern && $pattern != - ]]; then
        if [[ $pattern == FILE ]]; then
          _ostrel_cli_reply "$value" "$equals" < <(compgen -f -- "$value")
        else
          _ostrel_cli_reply "$value" "$equals" < <(compgen -W "$(_ostrel_cli_choices "$pattern")" -- "$value")
        fi
        return 0
      fi
    fi
    ;;
  esac

  if [[ $cur == -* ]]; then
    local options="$global_valued $global_flags"
    [[ -n $command ]] && options+=" $(awk -v c="$command" '$1 == "opt" && $2 == c { print $3 }' <<<"$table")"
    _ostrel_cli_reply "$cur" "" < <(compgen -W "$options" -- "$cur")
    return 0
  fi
  if [[ -z $command ]]; then
    _ostrel_cli_reply "$cur" "" < <(compgen -W "$(awk '$1 == "cmd" { print $2 }' <<<"$table" | sort -u)" -- "$cur")
    return 0
  fi
  if [[ ${#positionals[@]} -eq 0 ]]; then
    _ostrel_cli_reply "$cur" "" < <(compgen -W "$(awk -v c="$command" '$1 == "op" && $2 == c { print $3 }' \
      <<<"$table")" -- "$cur")
    return 0
  fi
  # A word of the operation: its choices, or a file where the usage says FILE.
  pattern=$(awk -v c="$command" -v o="${positionals[0]}" -v n="${#positionals[@]}" \
    '$1 == "arg" && $2 == c && $3 == o && $4 == n { print $5; exit }' <<<"$table")
  if [[ $pattern == FILE ]]; then
    _ostrel_cli_reply "$cur" "" < <(compgen -f -- "$cur")
    compopt -o filenames 2>/dev/null
  elif [[ $pattern == *"|"* ]]; then
    _ostrel_cli_reply "$cur" "" < <(compgen -W "$(_ostrel_cli_choices "$pattern")" -- "$cur")
  fi
  return 0
}
complete -F _ostrel_cli ostrel-cli

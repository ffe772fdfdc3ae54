#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The bash completion offers the options of `varnel --help`, the values of
# options, folders after -d, and file names.
#   completion_test.sh PROGRAM COMPLETION_SCRIPT
set -uo pipefail
program=$1
script=$(realpath "$2")
helpers=/usr/share/bash-completion/bash_completion
if [ ! -f "$helpers" ]; then
  echo "FAIL: $helpers is missing (package bash-completion, scripts/deps.sh)" >&2
  exit 1
fi

. "$(dirname "$0")/test_lib.sh"
mkdir -p "$work/bin" "$work/pages"
ln -s "$(realpath "$program")" "$work/bin/varnel"
touch "$work/notes.txt" "$work/notes.html"

# The completions of the last word of a command line, one per line, sorted,
# followed by "(nospace)" when the completion asks bash not to add a space.
complete_line() {
  (
    cd "$work" || exit 1
    PATH="$work/bin:$PATH"
    # shellcheck disable=SC1090
    . "$helpers" && . "$script" || exit 1
    # Outside a real completion compopt fails; here it notes what it was asked.
    nospace=""
    compopt() { [[ " $* " == *" -o nospace "* ]] && nospace="(nospace)"; return 0; }
    COMP_LINE=$1
    COMP_POINT=${#COMP_LINE}
    # Words as bash splits them: "=" (one of COMP_WORDBREAKS) is a word of its own.
    local word
    COMP_WORDS=()
    for word in $COMP_LINE; do
      if [[ $word == ?*=* ]]; then
        COMP_WORDS+=("${word%%=*}" "=")
        [[ -n ${word#*=} ]] && COMP_WORDS+=("${word#*=}")
      else
        COMP_WORDS+=("$word")
      fi
    done
    [[ $COMP_LINE == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    _varnel varnel "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf '%s\n' "${COMPREPLY[@]}" | sort
    [ -n "$nospace" ] && echo "$nospace"
    true
  )
}

expect() {
  local line=$1 expected=$2 got
  got=$(complete_line "$line")
  if [ "$got" != "$expected" ]; then
    fail "'$line<TAB>' offers [$(echo $got)], expected [$(echo $expected)]"
  fi
}

expect "varnel --ver" "--version"
expect "varnel --h" "--help"
expect "varnel notes." "$(printf 'notes.html\nnotes.txt')"
expect "varnel notes.txt notes.h" "notes.html"
expect "varnel pa" "pages"
# auto and every language the catalogue lists.
expect "varnel -l " "$({ echo auto; "$program" --list-languages | awk 'NF == 0 { exit } /^[^ ]/ { print $1 }'; } | sort)"
expect "varnel notes.txt --language c" "css"
# An option written with "=" waits for its value: no space after the sign.
expect "varnel --the" "$(printf -- '--theme=\n(nospace)')"
# Named values, after "=" and as the next word; folders only after -d.
themes=$(printf 'auto\ndark\nlight')
encodings=$(printf 'auto\nutf-16be\nutf-16le\nutf-8\nwindows-1252')
expect "varnel --theme=" "$themes"
expect "varnel --theme=d" "dark"
expect "varnel --theme " "$themes"
expect "varnel notes.txt --encoding=" "$encodings"
expect "varnel -e w" "windows-1252"
expect "varnel -d " "$(printf 'bin\npages')"
expect "varnel --output-dir=p" "pages"
expect "varnel --fragment=" ""
# Every long option --help lists is offered after a dash (with "=" when it
# takes its argument that way).
offered=$(complete_line "varnel -")
options=$("$program" --help | grep -oE '(^|[ ,])--[A-Za-z0-9][-A-Za-z0-9]*' | tr -d ' ,' | sort -u)
for option in $options; do
  if ! grep -qE -- "^$option=?\$" <<<"$offered"; then
    fail "'varnel -<TAB>' does not offer $option"
  fi
done
[ $status -eq 0 ] && echo "The completion offers:" $options
exit $status

#!/usr/bin/env bash
# The bash completion offers the options of `varnel --help` and file names.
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

# The completions of the last word of a command line, one per line, sorted.
complete_line() {
  (
    cd "$work" || exit 1
    PATH="$work/bin:$PATH"
    # shellcheck disable=SC1090
    . "$helpers" && . "$script" || exit 1
    COMP_LINE=$1
    COMP_POINT=${#COMP_LINE}
    read -r -a COMP_WORDS <<<"$COMP_LINE"
    [[ $COMP_LINE == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    _varnel varnel "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf '%s\n' "${COMPREPLY[@]}" | sort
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
expect "varnel -l " "$(printf 'auto\ncss\nhtml\njavascript')"
expect "varnel notes.txt --language c" "css"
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

#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The manual page lists exactly the options that `varnel --help` lists and the
# file name extensions that `varnel --list-languages` gives, names each of its
# languages and the same version, and renders without warnings within 80
# columns. Whoever adds an option to --help, or a language to the catalogue,
# adds it to docs/varnel.1 too, or this fails naming it.
#   manual_page_test.sh PROGRAM MANUAL_PAGE
set -euo pipefail
program=$1
page=$2
. "$(dirname "$0")/test_lib.sh"

# The option words of option synopses, one per line: "-d, --output-dir DIR" and
# "--title=TEXT" give -d, --output-dir and --title; "-" and "--" stand for themselves.
option_words() {
  tr ' ,' '\n\n' | grep -E '^--?([A-Za-z0-9]|$)' | sed -E 's/[=[].*$//' | sort -u
}

# --help: the lines that begin (after blanks) with a dash; the synopsis ends at
# the first run of two blanks, where the explanation begins.
help_options=$("$program" --help | grep -E '^[[:space:]]+-' |
  sed -E 's/^[[:space:]]+//; s/[[:space:]]{2,}.*$//' | option_words || true)

# The page: the tag line after each .TP of the OPTIONS section, without the font
# macros, font changes and quotes, with \- as a dash.
page_options=$(awk '/^\.SH/ { options = ($2 == "OPTIONS") }
                    options && tag { print; tag = 0 }
                    options && /^\.TP/ { tag = 1 }' "$page" |
  sed -E 's/^\.[A-Z]+[[:space:]]*//; s/\\f(\([A-Z]{2}|\[[A-Z]*\]|[A-Z])//g; s/\\-/-/g; s/"//g' | option_words)

for required in --help --version; do
  if ! grep -qx -- "$required" <<<"$help_options"; then
    fail "could not read $required from '$program --help'; has its layout changed?"
  fi
done
missing=$(comm -23 <(echo "$help_options") <(echo "$page_options"))
extra=$(comm -13 <(echo "$help_options") <(echo "$page_options"))
if [ -n "$missing" ]; then
  fail "--help lists options the manual page lacks (add them to OPTIONS in $page):" $missing
fi
if [ -n "$extra" ]; then
  fail "the manual page lists options --help does not:" $extra
fi

# The languages and the extensions that choose one other than the one every
# other file is read as (the first, html, whose line says so), from the
# catalogue through --list-languages.
languages=$(catalogue_languages "$program")
catalogue_names=$(awk '{ print $1 }' <<<"$languages" | sort)
catalogue_extensions=$(tail -n +2 <<<"$languages" | tr ' ' '\n' | grep -E '^\.' | sort -u || true)
[ -n "$catalogue_extensions" ] || fail "could not read extensions from '$program --list-languages'"

# The words the page sets in bold (.B and .BR lines, quoted separators left
# out, a trailing comma or stop dropped) in DESCRIPTION, or in the item of the
# option --language.
page_bold_words() {
  awk -v part="$1" '/^\.SH/ { on = (part == "DESCRIPTION" && $2 == "DESCRIPTION"); tag = 0; next }
                    part == "--language" && /^\.TP/ { on = 0; tag = 1; next }
                    tag { on = /\\-\\-language/; tag = 0 }
                    on' "$page" |
    grep -E '^\.BR? ' | sed -E 's/^\.BR? //; s/"[^"]*"/ /g; s/\\-/-/g' | tr ' ' '\n' | sed -E 's/[,;.)]+$//' | sort -u || true
}
for part in DESCRIPTION --language; do
  named=$(page_bold_words "$part" | grep -E '^\.[A-Za-z0-9_][-A-Za-z0-9_]*$' || true)
  if [ "$named" != "$catalogue_extensions" ]; then
    fail "the manual page's $part names the extensions [" $named "], --list-languages gives [" $catalogue_extensions "]"
  fi
done
# The item of --language names every language, as -l takes it.
unnamed=$(comm -23 <(echo "$catalogue_names") <(page_bold_words --language))
[ -z "$unnamed" ] || fail "the manual page's --language does not name the languages:" $unnamed

version=$("$program" --version)
if ! grep -qE "^\.TH VARNEL 1 [^ ]+ \"$version\"" "$page"; then
  fail "the manual page's .TH line does not name '$version'"
fi

warnings=$(groff -man -ww -z "$page" 2>&1) || fail "groff cannot render the manual page"
warnings+=$(LC_ALL=C.UTF-8 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null) || fail "man cannot render the manual page"
if [ -n "$warnings" ]; then
  fail "the manual page renders with warnings:" "$warnings"
fi
# On an 80-column terminal nothing runs over the edge (examples are not filled).
long=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -E UTF-8 -l "$page" 2>/dev/null | awk 'length > 80')
[ -z "$long" ] || fail "the manual page has lines wider than 80 columns:" "$long"

[ $status -eq 0 ] && echo "The manual page lists the options of --help:" $help_options \
  "and the extensions of --list-languages:" $catalogue_extensions
exit $status

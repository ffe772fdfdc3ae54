#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The user guide's table of languages holds exactly the languages that
# `varnel --list-languages` gives, each with the file names that choose it, and
# the guide's Languages part names no extension that no language claims.
# Whoever adds a language to the catalogue adds its row to the guide, or this
# fails naming it.
#   guide_languages_test.sh PROGRAM GUIDE
set -euo pipefail
program=$1
guide=$2
. "$(dirname "$0")/test_lib.sh"

listed=$(catalogue_languages "$program" | sort)
[ -n "$listed" ] || fail "could not read the languages from '$program --list-languages'"

# The Languages part: from its heading to the next one.
part=$(awk '/<h2>/ { on = /<h2>Languages<\/h2>/ } on' "$guide")
[ -n "$part" ] || fail "the guide has no <h2>Languages</h2>"

# Its table, a row a line: the name -l takes, the first <code> without a dot,
# then every <code>.NAME</code> of the row.
rows=$(awk '/<table id="languages">/ { on = 1 } on && /<td>/ { print } /<\/table>/ { on = 0 }' <<<"$part")
[ -n "$rows" ] || fail "the guide's Languages part has no <table id=\"languages\"> with a row a line"
codes() { grep -oE "<code>$1</code>" | sed -E 's/<\/?code>//g'; }
tabled=$(while IFS= read -r row; do
  echo "$(codes '[^<.]+' <<<"$row" | head -n 1)" $(codes '\.[A-Za-z0-9_][-A-Za-z0-9_]*' <<<"$row" | sort)
done <<<"$rows" | sort)
if [ "$tabled" != "$listed" ]; then
  fail "the guide's table of languages differs from --list-languages (< guide, > --list-languages):" \
    "$(diff <(echo "$tabled") <(echo "$listed") | grep -E '^[<>]')"
fi

# What the part's prose writes as a file name extension must be one.
claimed=$(tr ' ' '\n' <<<"$listed" | grep -E '^\.' | sort -u || true)
unclaimed=$(comm -23 <(codes '\.[A-Za-z0-9_][-A-Za-z0-9_]*' <<<"$part" | sort -u) <(echo "$claimed"))
[ -z "$unclaimed" ] || fail "the guide's Languages part names extensions no language claims:" $unclaimed

[ $status -eq 0 ] && echo "The guide's table of languages agrees with --list-languages:" $listed
exit $status

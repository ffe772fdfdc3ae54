# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the install tests: a temporary folder, removed at exit, and fail,
# which reports a fault and marks the run failed but lets the checks go on.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
fail() {
  echo "FAIL: $*" >&2
  status=1
}

# The languages `varnel --list-languages` gives, a line each: the name, then
# the file names that choose it (extensions and whole names, each with its
# dot), sorted. The list ends at its first blank line.
catalogue_languages() {
  local name names
  # A line that starts with a blank goes on with the line above's extensions.
  "$1" --list-languages | awk 'NF == 0 { exit } /^ / { line = line $0; next }
                               { if (line != "") print line; line = $0 }
                               END { if (line != "") print line }' | sed 's/,.*//' |
    while read -r name names; do
      echo "$name" $(tr ' ' '\n' <<<"$names" | sort)
    done
}

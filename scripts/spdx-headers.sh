#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Gives every source file of Varnel its licence line, once:
#   scripts/spdx-headers.sh           adds the line where it is missing (a second run changes nothing)
#   scripts/spdx-headers.sh --check   lists the files without it and fails if there are any
# Source files are the C++ sources and headers, shell, CMake and Python files,
# the bash completion and debian/rules; test inputs and expected pages are
# data, compared byte for byte, and are left alone.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
licence="SPDX-License-Identifier: GPL-3.0-or-later"

# Tracked and new files alike; outside a git checkout (a source tarball) every file.
list_files() {
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files --cached --others --exclude-standard
  else
    find . -type f -not -path './build*' -not -path './obj-*' | sed 's|^\./||'
  fi
}

source_files() {
  list_files | grep -Ev '^(tests/[^/]+/data|tests/fuzz/(seeds|regressions|corpus)|examples)/' |
    grep -E '(\.(cpp|h|h\.in|sh|cmake|py)|(^|/)CMakeLists\.txt|^data/completion/varnel|^debian/rules)$' |
    while read -r file; do [ -f "$file" ] && echo "$file"; done
}

# The comment mark of a file's kind.
comment() {
  case $1 in
    *.cpp | *.h | *.h.in) echo "//" ;;
    *) echo "#" ;;
  esac
}

has_licence() { head -n 5 "$1" | grep -q "$licence"; }

if [ "${1:-}" = --check ]; then
  missing=0
  while read -r file; do
    if ! has_licence "$file"; then
      echo "no licence line ($licence) in $file; add it with scripts/spdx-headers.sh" >&2
      missing=1
    fi
  done < <(source_files)
  exit $missing
fi

while read -r file; do
  has_licence "$file" && continue
  line="$(comment "$file") $licence"
  # After a #! line, which must stay first; else on top.
  if head -n 1 "$file" | grep -q '^#!'; then
    { head -n 1 "$file"; echo "$line"; tail -n +2 "$file"; } >"$file.spdx"
  else
    { echo "$line"; cat "$file"; } >"$file.spdx"
  fi
  # The file keeps its permissions (scripts stay executable).
  chmod --reference="$file" "$file.spdx"
  mv "$file.spdx" "$file"
done < <(source_files)

#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The project's version (CMakeLists.txt) is the one everything names: the
# program's --version (and the About box, from the same generated header), the
# manual page, the AppStream metadata's newest release and the Debian change
# log's newest entry (upstream part).
#   version_test.sh VERSION PROGRAM MANUAL_PAGE METAINFO DEBIAN_CHANGELOG
set -uo pipefail
version=$1 program=$2 manual=$3 metainfo=$4 changelog=$5
. "$(dirname "$0")/test_lib.sh"

check() {
  local what=$1 named=$2
  [ "$named" = "$version" ] || fail "$what names version '$named', the project $version"
}

said=$("$program" --version)
check "varnel --version" "${said#Varnel }"
check "the manual page" "$(sed -n 's/^\.TH VARNEL 1 [^ ]* "Varnel \([^"]*\)".*/\1/p' "$manual")"
# The first release listed is the newest (AppStream lists them newest first).
check "the AppStream metadata" "$(xmllint --xpath 'string(/component/releases/release[1]/@version)' "$metainfo")"
# "varnel (2.0-1) unstable; ...": the version up to the Debian revision.
debian=$(sed -n '1s/^varnel (\([^)]*\)).*/\1/p' "$changelog")
check "debian/changelog" "${debian%-*}"

[ $status -eq 0 ] && echo "Every place names version $version"
exit $status

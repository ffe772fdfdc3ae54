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

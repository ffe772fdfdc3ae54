#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a command under an X server of its own and exits with the command's status:
#   with_x_server.sh [-s "SERVER ARGUMENTS"] COMMAND [ARGUMENT...]
# The server picks its display number itself (-displayfd) and names it only once
# it accepts clients, so servers started side by side never share a number and
# the command never meets a display that is not there yet. Only the command's
# XAUTHORITY holds the server's cookie.
set -euo pipefail

server_args=(-screen 0 1280x1024x24)
if [ "${1:-}" = -s ]; then
  read -ra server_args <<<"$2"
  shift 2
fi
[ $# -gt 0 ] || { echo "usage: $0 [-s \"SERVER ARGUMENTS\"] COMMAND [ARGUMENT...]" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/varnel-x.XXXXXX")
server=
cleanup() {
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

cookie=$(mcookie)
export XAUTHORITY="$work/Xauthority"
: >"$XAUTHORITY"
# The server reads every cookie in its file, whatever display it names; the
# client looks for its own display's, added once the number is known.
xauth -q add :0 . "$cookie"
mkfifo "$work/display"
Xvfb -displayfd 3 -auth "$XAUTHORITY" -nolisten tcp "${server_args[@]}" 3>"$work/display" 2>"$work/server.log" &
server=$!
number=
read -r number <"$work/display" || true
if [ -z "$number" ]; then
  echo "$0: the X server did not start:" >&2
  cat "$work/server.log" >&2
  exit 1
fi
xauth -q add ":$number" . "$cookie"
export DISPLAY=":$number"
unset WAYLAND_DISPLAY

status=0
"$@" || status=$?
exit $status

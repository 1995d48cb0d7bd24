#!/bin/sh
# Runs a command on a virtual X display of its own:
#   own-display.sh [-s "SERVER ARGS"] COMMAND [ARG...]
# Xvfb chooses the display number itself (-displayfd): it takes the first
# number whose listening socket it can bind, which only one server can, so
# servers started side by side (the X tests of one ctest -j run, or of
# several builds on one machine) never share one. (xvfb-run -a looks for a free number before its server takes
# it, so two runs can both find the same number, and one of them then fails
# with "could not connect to display".) The server never resets (-noreset):
# by default it resets when its last client leaves, and a client connecting
# just then (Qt connects twice as it starts) is dropped with the same message.
# The display takes no connections but those of local clients holding its
# cookie, as with xvfb-run.
# SERVER ARGS default to "-screen 0 1024x768x24". The exit status is the
# command's, or 3 when the server does not start.
set -eu
server_args="-screen 0 1024x768x24"
if [ "${1-}" = -s ]; then
  server_args=$2
  shift 2
fi

dir=$(mktemp -d "${TMPDIR:-/tmp}/own-display.XXXXXX")
server=
stop() {
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
  fi
  rm -rf "$dir"
}
trap stop EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

# The server reads its cookie at start, before its number is known: it takes
# every record of its file, whatever display the record names. The clients'
# file gets the cookie under the display's name once it is known.
cookie=$(mcookie)
: >"$dir/server.auth"
xauth -q -f "$dir/server.auth" add :0 . "$cookie"
# shellcheck disable=SC2086  # the server's arguments are words
Xvfb -displayfd 3 -auth "$dir/server.auth" -nolisten tcp -noreset $server_args \
  3>"$dir/display" 2>"$dir/server.log" &
server=$!

# The server writes its number once it accepts connections.
tries=0
until grep -q '^[0-9][0-9]*$' "$dir/display" 2>/dev/null; do
  if ! kill -0 "$server" 2>/dev/null || [ "$tries" -ge 600 ]; then
    echo "own-display.sh: Xvfb did not start:" >&2
    cat "$dir/server.log" >&2
    exit 3
  fi
  tries=$((tries + 1))
  sleep 0.05
done
display=:$(cat "$dir/display")
export XAUTHORITY="$dir/Xauthority"
: >"$XAUTHORITY"
xauth -q add "$display" . "$cookie"

status=0
DISPLAY=$display "$@" || status=$?
exit "$status"

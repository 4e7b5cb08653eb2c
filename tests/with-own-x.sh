#!/usr/bin/env bash
# with-own-x.sh [Xvfb options...] -- COMMAND [ARGS...]
#
# Runs COMMAND against a virtual X server of its own and returns its status.
# The server picks a free display itself and holds it from the moment it
# names it (-displayfd), so servers started on the machine at the same time,
# by other tests or anything else, never take it from under the command. It
# keeps its state between clients (-noreset): a program that closes its last
# connection and opens a new one finds the same server. Only clients given
# its cookie get in (no TCP, a fresh cookie in a private authority file).
#
# A guard outside this script's process tree owns the server: it stops it
# and removes the private folder as soon as this script ends, whether
# COMMAND returned or the script was killed, so no server outlives the test.
set -uo pipefail

server_args=()
while (($#)) && [ "$1" != -- ]; do server_args+=("$1"); shift; done
if [ "${1:-}" != -- ] || (($# < 2)); then
  echo "usage: with-own-x.sh [Xvfb options...] -- COMMAND [ARGS...]" >&2
  exit 2
fi
shift
for tool in Xvfb xauth mcookie setsid; do
  command -v $tool >/dev/null || { echo "with-own-x.sh: $tool not found (the tests need xvfb, xauth and util-linux)" >&2; exit 2; }
done

dir=$(mktemp -d "${TMPDIR:-/tmp}/own-x.XXXXXX") || exit 2
cookie=$(mcookie)
# The server takes every cookie in its file, whatever display the entry
# names; a client looks its cookie up by display number, known only once
# the server has picked one.
touch "$dir/server-auth" "$dir/Xauthority"
xauth -q -f "$dir/server-auth" add :0 . "$cookie"
mkfifo "$dir/hold" "$dir/done" "$dir/display"

# The guard reads the hold pipe, which only this script writes to: at its
# end of file this script has ended, however it ended. It is started apart
# (no child of this script, in a session of its own), as CTest's timeout
# kills the launcher with all its descendants, and holds only the done pipe,
# which this script reads to its end to know the server gone.
(setsid bash -c '
  dir=$1; shift
  trap "" INT TERM HUP
  Xvfb -displayfd 3 -noreset -nolisten tcp -auth "$dir/server-auth" "$@" \
    3>"$dir/display" </dev/null >"$dir/server.log" 2>&1 &
  server=$!
  read -r _
  kill -TERM $server 2>/dev/null
  for i in $(seq 1 100); do kill -0 $server 2>/dev/null || break; sleep 0.1; done
  kill -KILL $server 2>/dev/null
  wait $server
  rm -rf "$dir"' own-x-guard "$dir" "${server_args[@]}" <"$dir/hold" >"$dir/done" 2>/dev/null &)
exec {hold}>"$dir/hold" {done}<"$dir/done"

# The server writes its display number once it accepts clients; an end of
# file without one means it did not start.
display=
read -r -t 120 display <"$dir/display"
if ! [[ $display =~ ^[0-9]+$ ]]; then
  echo "with-own-x.sh: the X server did not start:" >&2
  tail -n 20 "$dir/server.log" >&2
  exit 2
fi
xauth -q -f "$dir/Xauthority" add ":$display" . "$cookie"

DISPLAY=:$display XAUTHORITY=$dir/Xauthority "$@" {hold}>&- {done}<&-
status=$?
exec {hold}>&-
cat <&$done
exit $status

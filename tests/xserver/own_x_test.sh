#!/usr/bin/env bash
# The tests' X launcher (tests/with-own-x.sh) while other X servers start
# and stop all the while on the displays it could pick, as beside other test
# runs or a game under Xvfb: every run must reach its own server, with no
# reset between its clients; a client without its cookie is refused; the
# command's status comes back, a server that cannot start is an error; and
# the server and its private folder go when the launcher ends, even when it
# is killed.
#   own_x_test.sh LAUNCHER CLIENT   (CLIENT: tests/xserver/x_client.cpp)
set -uo pipefail
LAUNCHER=$1 CLIENT=$2
WORK=$(mktemp -d)
rivals=() stray=()
cleanup() {
  kill -TERM "${rivals[@]}" 2>/dev/null
  kill -KILL "${stray[@]}" 2>/dev/null
  wait
  rm -rf "$WORK"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

# Rival servers: plain ones on the lowest displays (where a server that
# picks its own display looks first) and from :99 (where xvfb-run -a looks
# first), and xvfb-run -a itself. Each loop stops after the turn it is in.
rival() {
  bash -c 'trap "stop=1" TERM; stop=; while [ -z "$stop" ]; do '"$1"'; done' >/dev/null 2>&1 &
  rivals+=($!)
}
for n in 0 1 2 99 100 101; do rival "Xvfb :$n -nolisten tcp & sleep 0.3; kill \$!; wait \$!"; done
for i in 1 2; do rival "xvfb-run -a -s '-screen 0 64x64x8' sleep 0.2"; done

for run in $(seq 1 30); do
  out=$(bash "$LAUNCHER" -screen 0 328x216x24 -- "$CLIENT" 328 216 2>&1) || fail "run $run: $out"
done

bash "$LAUNCHER" -screen 0 328x216x24 -- env XAUTHORITY=/dev/null "$CLIENT" 328 216 >/dev/null 2>&1 &&
  fail "a client without the server's cookie got in"
bash "$LAUNCHER" -- sh -c 'exit 7' >/dev/null 2>&1
[ $? -eq 7 ] || fail "the command's status was not passed on"
out=$(bash "$LAUNCHER" -no-such-option -- true 2>&1) && fail "a server that could not start passed"
grep -q "did not start" <<< "$out" || fail "no clear error for a server that could not start: $out"

# Processes are looked up in /proc: a minimal system may lack procps.
children() {
  local stat line fields
  for stat in /proc/[0-9]*/stat; do
    read -r line 2>/dev/null <"$stat" || continue
    fields=(${line##*) })
    [ "${fields[1]}" = "$1" ] && basename "$(dirname "$stat")"
  done
}
server_of() {  # the X server whose authority file is in the folder
  local cmdline
  for cmdline in /proc/[0-9]*/cmdline; do
    tr '\0' ' ' 2>/dev/null <"$cmdline" | grep -q "^Xvfb .*-auth $1/" &&
      { basename "$(dirname "$cmdline")"; return 0; }
  done
  return 1
}
kill_tree() {
  kill -STOP "$1"
  local child
  for child in $(children "$1"); do kill_tree "$child"; done
  kill -KILL "$1"
}
# How a launcher ends besides returning: SIGTERM, as a user stops it;
# SIGKILL to it alone; or SIGKILL to it and everything below it, each
# stopped before its children are listed, as CTest's timeout does.
stop() { if [ "$1" = tree ]; then kill_tree "$2"; else kill -"$1" "$2"; fi; }
# Ended, even if nobody has collected it yet.
gone() { ! [ -e "/proc/$1" ] || [ "$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null)" = Z ]; }
# The command writes its process, display and authority file, and waits.
for way in TERM KILL tree; do
  info=$WORK/$way
  bash "$LAUNCHER" -- sh -c 'echo "$$ $DISPLAY $XAUTHORITY" > "$0.new" && mv "$0.new" "$0"; exec sleep 600' "$info" &
  launcher=$!
  stray=("$launcher")
  for i in $(seq 1 600); do [ -s "$info" ] && break; sleep 0.1; done
  read -r client display auth < "$info" || fail "$way: the command did not start"
  stray+=("$client")
  private=$(dirname "$auth")
  server=$(server_of "$private") || fail "$way: no server found for $display"
  stray+=("$server")
  { stop "$way" "$launcher"; wait "$launcher"; } 2>/dev/null
  for i in $(seq 1 300); do gone "$server" && ! [ -e "$private" ] && break; sleep 0.1; done
  gone "$server" || fail "$way: the server outlived its launcher"
  [ -e "$private" ] && fail "$way: the private folder outlived its launcher"
  kill -KILL "$client" 2>/dev/null
  stray=()
done
echo "ok"

#!/usr/bin/env bash
# Starts the game under a virtual X server with a fresh user folder, asks it
# to stop with SIGTERM and checks the stop, the log and the "Controls" file;
# then checks that a video driver that does not exist ends it with status 1.
set -uo pipefail
GAME=$1
OWN_X=$(dirname "$0")/../with-own-x.sh
HOME_DIR=$(mktemp -d)
trap 'rm -rf "$HOME_DIR"' EXIT
export XDG_DATA_HOME=$HOME_DIR/data XDG_CACHE_HOME=$HOME_DIR/cache
LOG="$XDG_DATA_HOME/Dromquilex/Logs/Game Log.txt"
fail() { echo "FAIL: $*"; [ -f "$LOG" ] && cat "$LOG"; exit 1; }

bash "$OWN_X" -screen 0 1024x768x24 -- bash -c '
  "$0" --no-update > "$1/stdout" 2>&1 & pid=$!
  for i in $(seq 1 3000); do grep -q "^Nav " "$2" 2>/dev/null && break; sleep 0.1; done
  kill -TERM $pid
  wait $pid' "$GAME" "$HOME_DIR" "$LOG"
status=$?
[ $status -eq 0 ] || { cat "$HOME_DIR/stdout"; fail "exit status $status after SIGTERM"; }
tail -n 4 "$LOG" | diff - <(printf 'Stopping GUI\nStopping view\nStopping audio\nStopped\n') || fail "log ending"
grep -q "^Nav 'login' (login)$" "$LOG" || fail "first page"
grep -qx "[0-9]* 765" "$HOME_DIR/stdout" || fail "pack stamp and count line"
[ "$(wc -l < "$XDG_DATA_HOME/Dromquilex/Controls")" -eq 15 ] || fail "default Controls"
head -n 1 "$XDG_DATA_HOME/Dromquilex/Controls" | grep -qx "key Esc Menu" || fail "Controls content"

out=$(SDL_VIDEODRIVER=bogus "$GAME" 2>&1)
status=$?
[ $status -eq 1 ] || fail "bogus video driver gave status $status"
grep -q "^Could not create window: " <<< "$out" || fail "no window error: $out"
echo "ok"

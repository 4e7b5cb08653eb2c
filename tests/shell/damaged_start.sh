#!/usr/bin/env bash
# Starts the real game under a virtual X server with every file it reads at
# start damaged in one way at a time (cut short by one byte, random bytes,
# empty, 64 MB, a folder), beside temporaries that killed writes left (of
# the player's files and of the program cache): it must reach its first page
# and stop cleanly on SIGTERM, with each damaged file kept as
# "<name>.corrupt", the bindings written whole again, and the temporaries
# gone. Then with a file where a folder should be ("Logs", the user folder
# itself) and with a user folder that cannot be made: it starts all the same,
# the file kept aside and the folder made, or the player told.
set -uo pipefail
GAME=$1
OWN_X=$(dirname "$0")/../with-own-x.sh
ROOT=$(mktemp -d)
trap 'rm -rf "$ROOT"' EXIT
fail() { echo "FAIL ($kind): $*"; [ -f "$LOG" ] && tail -n 40 "$LOG"; exit 1; }

good_files() {
  python3 - "$1" <<'PY'
import struct, sys, os
d = sys.argv[1]
def short(s):
    b = bytes(c ^ 0x5A for c in s.encode())
    return bytes([len(b)]) + b
entries = [("LastLevel", "3"), ("LastObject", "12")]
open(os.path.join(d, "Progress"), "wb").write(
    b"QARDQK\x01" + struct.pack("<H", len(entries)) + b"".join(short(k) + short(v) for k, v in entries))
open(os.path.join(d, "UI State"), "w").write("first 1\nsecond 2\n")
open(os.path.join(d, "Preferences"), "w").write("Alpha=1\nSound=On\n")
open(os.path.join(d, "Controls"), "w").write("key Esc Menu\nkey W None\nkey F1 Up\n")
PY
}

damage() {  # damage KIND FILE
  case $1 in
    cut) truncate -s -1 "$2" ;;
    random) head -c 4096 /dev/urandom > "$2" ;;
    empty) : > "$2" ;;
    huge) rm -f "$2"; truncate -s 64M "$2" ;;
    folder) rm -f "$2"; mkdir -p "$2/inside" ;;
  esac
}

for kind in cut random empty huge folder; do
  HOME_DIR=$ROOT/$kind
  export XDG_DATA_HOME=$HOME_DIR/data XDG_CACHE_HOME=$HOME_DIR/cache
  USER_DIR=$XDG_DATA_HOME/Dromquilex
  LOG="$USER_DIR/Logs/Game Log.txt"
  mkdir -p "$USER_DIR/Levels"
  good_files "$USER_DIR"
  for f in Progress "UI State" Preferences Controls; do damage $kind "$USER_DIR/$f"; done
  echo half > "$USER_DIR/.Progress.Ab12Cd"
  echo half > "$USER_DIR/Levels/.MINE.zz99Yy"
  PROGRAMS=$XDG_CACHE_HOME/Dromquilex/Programs
  mkdir -p "$PROGRAMS"
  echo half > "$PROGRAMS/.00abcdef01234567.Xy12Zw"
  bash "$OWN_X" -screen 0 1024x768x24 -- bash -c '
    "$0" --no-update > "$1/stdout" 2>&1 & pid=$!
    for i in $(seq 1 900); do grep -q "^Nav " "$2" 2>/dev/null && break; kill -0 $pid 2>/dev/null || break; sleep 0.1; done
    kill -TERM $pid
    wait $pid' "$GAME" "$HOME_DIR" "$LOG"
  status=$?
  [ $status -eq 0 ] || { tail -n 20 "$HOME_DIR/stdout"; fail "exit status $status"; }
  grep -q "^Nav " "$LOG" || fail "no first page"
  aside=(Progress "UI State" Preferences Controls)
  # An empty text store is what the game writes for no entries.
  [ $kind = empty ] && aside=(Progress)
  for f in "${aside[@]}"; do
    [ -e "$USER_DIR/$f.corrupt" ] || fail "$f not kept aside"
  done
  if [ $kind != empty ]; then
    [ -f "$USER_DIR/Controls" ] && [ "$(tail -c 1 "$USER_DIR/Controls" | od -An -c | tr -d ' ')" = '\n' ] ||
      fail "Controls not written whole"
  fi
  if [ $kind = cut ]; then
    grep -qx "key W None" "$USER_DIR/Controls" || fail "the unbound key was lost"
  fi
  [ ! -e "$USER_DIR/.Progress.Ab12Cd" ] && [ ! -e "$USER_DIR/Levels/.MINE.zz99Yy" ] || fail "temporaries left"
  [ ! -e "$PROGRAMS/.00abcdef01234567.Xy12Zw" ] || fail "a program cache temporary left"
done

for kind in Logs user blocked; do
  HOME_DIR=$ROOT/folder-$kind
  export XDG_DATA_HOME=$HOME_DIR/data XDG_CACHE_HOME=$HOME_DIR/cache
  USER_DIR=$XDG_DATA_HOME/Dromquilex
  LOG="$USER_DIR/Logs/Game Log.txt"
  mkdir -p "$HOME_DIR"
  case $kind in
    Logs) mkdir -p "$USER_DIR"; echo a file > "$USER_DIR/Logs" ;;
    user) mkdir -p "$XDG_DATA_HOME"; echo a file > "$USER_DIR" ;;
    blocked) echo a file > "$XDG_DATA_HOME" ;;  # nothing can be made below a file
  esac
  # The log goes to standard output too, the only place it can go when blocked.
  OUT=$HOME_DIR/stdout
  bash "$OWN_X" -screen 0 1024x768x24 -- bash -c '
    "$0" --no-update > "$1" 2>&1 & pid=$!
    for i in $(seq 1 900); do grep -q "^Nav " "$1" 2>/dev/null && break; kill -0 $pid 2>/dev/null || break; sleep 0.1; done
    kill -TERM $pid
    wait $pid' "$GAME" "$OUT"
  status=$?
  [ $status -eq 0 ] || { tail -n 20 "$OUT"; fail "exit status $status"; }
  grep -q "^Nav " "$OUT" || fail "no first page"
  case $kind in
    Logs) [ -f "$USER_DIR/Logs.corrupt" ] && [ -d "$USER_DIR/Logs" ] || fail "Logs not kept aside and made" ;;
    user) [ -f "$USER_DIR.corrupt" ] && [ -d "$USER_DIR/Logs" ] || fail "the user folder not kept aside and made" ;;
    blocked) grep -q '^Told the player: The game could not make its folder "Dromquilex"' "$OUT" || fail "the player not told" ;;
  esac
  if [ $kind != blocked ]; then
    grep -q "(a file where a folder should be) kept as" "$LOG" || fail "no log line in the log file"
  fi
done
echo "ok"

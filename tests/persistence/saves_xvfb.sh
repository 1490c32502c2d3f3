#!/usr/bin/env bash
# The real game's saves, under a virtual X server against a server of its own:
#  1. a first start makes the account and the theme catalogue and downloads the server's
#     groups (the built server content);
#  2. a second start, with nothing new, writes the local save at most twice in its first 3 s
#     (the catalogue taken from the server keeps the themes here or on their way marked as
#     loaded, whichever of the list and the groups comes first) and the account save once (the
#     sign-in's new token);
#  3. a tutorial game played to its last turn with the developer shortcuts and killed (-9) right
#     after that turn: the next start finds the game counted as completed, with its score.
#   saves_xvfb.sh TILVO PROBE TILVO_SERVER SERVER_CONTENT OUT
# Exit 77 (skip) only when no X server starts.
set -uo pipefail
tilvo=$1 probe=$2 server=$3 content=$4 out=$5
rm -rf "$out" && mkdir -p "$out"
. "$(dirname "$0")/../render/xvfb.sh"
. "$(dirname "$0")/../../scripts/missing-tool.sh"

server_pid="" game_pid="" watch_pid=""
cleanup() {
  for pid in $game_pid $watch_pid $server_pid; do kill "$pid" 2>/dev/null; done
  StopXvfb
  wait 2>/dev/null
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }
if ! StartXvfb "$out/xvfb.log"; then
  MissingTool "no X server could be started (Xvfb missing or failing; see $out/xvfb.log)"
fi

"$server" --listen 127.0.0.1 --port 0 --db "sqlite:$out/server.db" --content "$content" --access-log off \
  >"$out/server.out" 2>"$out/server.log" &
server_pid=$!
port=""
for _ in $(seq 1 100); do
  port=$(sed -n 's/^PORT \([0-9]*\)$/\1/p' "$out/server.out")
  [ -n "$port" ] && break
  kill -0 "$server_pid" 2>/dev/null || break
  sleep 0.05
done
[ -n "$port" ] || fail "tilvo-server did not start (see $out/server.log)"

data=$out/data saves=$out/data/saves
# Real time (60 frames a second), as a player's start runs.
game() { "$tilvo" --script "$1" --max-fps 60 --window 540x960 --data-dir "$data" --backend "http://127.0.0.1:$port"; }

printf 'wait 3\nsettle\nquit\n' >"$out/first.script"
game "$out/first.script" >"$out/first.log" 2>&1 || fail "the first start failed (see $out/first.log)"
[ -s "$saves/tilvo.local.save" ] && [ -s "$saves/tilvo.remote.save" ] || fail "the first start left no saves"

printf 'wait 4\nquit\n' >"$out/second.script"
"$probe" watch "$saves" 3 >"$out/writes.txt" &
watch_pid=$!
for _ in $(seq 1 100); do grep -q watching "$out/writes.txt" && break; sleep 0.02; done
game "$out/second.script" >"$out/second.log" 2>&1 || fail "the second start failed (see $out/second.log)"
wait "$watch_pid"
watch_pid=""
local_writes=$(sed -n 's/^tilvo.local.save //p' "$out/writes.txt")
remote_writes=$(sed -n 's/^tilvo.remote.save //p' "$out/writes.txt")
echo "second start, first 3 s: local save written $local_writes times, account save $remote_writes"
[ -n "$local_writes" ] && [ "$local_writes" -le 2 ] ||
  fail "the local save was written ${local_writes:-?} times in the first 3 s of a start with nothing new (at most 2)"
[ -n "$remote_writes" ] && [ "$remote_writes" -le 1 ] || fail "the account save was written ${remote_writes:-?} times in the first 3 s of a start with nothing new"

# The tutorial board (three pairs), a random match a turn; the third ends the game. The interface
# dump after the last turn tells this script when to kill; the long wait is never reached.
marker=$out/after-last-turn.json
cat >"$out/game.script" <<SCRIPT
wait 2
key BackQuote
key T
tap-ui OnClickMainMenuPlay
wait 1.0
tap-ui OnClickSelectionUIStart
wait 1.5
key R
wait 1.0
key R
wait 1.0
key R
wait 0.1
dump-ui $marker
wait 60
quit
SCRIPT
game "$out/game.script" >"$out/game.log" 2>&1 &
game_pid=$!
for _ in $(seq 1 600); do [ -s "$marker" ] && break; kill -0 "$game_pid" 2>/dev/null || break; sleep 0.05; done
[ -s "$marker" ] || fail "the game never reached its last turn (see $out/game.log)"
kill -9 "$game_pid"
wait "$game_pid" 2>/dev/null
game_pid=""
grep -q "HandleGameOver" "$out/game.log" && fail "the game over screen came before the kill: not right after the turn"
[ "$(grep -c 'We have a MATCH!' "$out/game.log")" -eq 3 ] || fail "three matches were not played (see $out/game.log)"

"$probe" show "$saves" >"$out/after-kill.txt" || fail "the saves left by the kill cannot be read"
cat "$out/after-kill.txt"
grep -Eq '^stats tilvo\.board\.tutorial_[^ ]+ started 1 completed 1 best [1-9][0-9]*$' "$out/after-kill.txt" ||
  fail "the killed game's last turn is not in the account save"
grep -q '^game .* pieces 0 ' "$out/after-kill.txt" || fail "the finished game would be continued at the next start"
echo "saves: a start with nothing new wrote little; the last turn was on disk when the game was killed"

#!/usr/bin/env bash
# The real game under a virtual X server against a backend that answers every endpoint with the
# worst reply of its kind (render_hostile_backend): start-up (configuration, sign-up, my data, a
# catalogue of 2,200 themes), the selection with its thumbnails, a game to its game over when the
# build has the developer shortcuts, the leaderboard with its avatars and my scores. The game's
# own frame-pacing line gives the longest frame; the kernel's high-water mark of the resident set
# (VmHWM), sampled while it runs, the peak memory. Both are reported against their goals (the
# longest frame under 250 ms, the peak under 250 MB); the run fails when the game does not get
# through every hostile reply or misses a picture it must refuse.
#   hostile.sh TILVO HOSTILE_BACKEND OUT [SHORTCUTS: 1 or 0]
# Without an X server it is a missing tool (scripts/missing-tool.sh: a failure where CI=true).
set -uo pipefail
tilvo=$1 backend_binary=$2 out=$3 shortcuts=${4:-0}
played=0
case $shortcuts in 1 | ON | on | true) played=1 ;; esac
readonly MAX_FRAME_MS=250 MAX_PEAK_MB=250
rm -rf "$out" && mkdir -p "$out"
. "$(dirname "$0")/xvfb.sh"
. "$(dirname "$0")/../../scripts/missing-tool.sh"

backend_pid="" game_pid=""
cleanup() {
  [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null
  [ -n "$backend_pid" ] && kill "$backend_pid" 2>/dev/null
  StopXvfb
  wait 2>/dev/null
}
trap cleanup EXIT
if ! StartXvfb "$out/xvfb.log"; then
  MissingTool "no X server could be started (Xvfb missing or failing; see $out/xvfb.log)"
fi

"$backend_binary" >"$out/backend.out" 2>"$out/backend.log" &
backend_pid=$!
port=""
for _ in $(seq 1 200); do
  port=$(sed -n 's/^PORT \([0-9]*\)$/\1/p' "$out/backend.out")
  [ -n "$port" ] && break
  kill -0 "$backend_pid" 2>/dev/null || break
  sleep 0.05
done
[ -n "$port" ] || { echo "FAIL: the hostile backend did not start (see $out/backend.log)"; exit 1; }

# Waits are game time at the fixed step of a scripted run; the replies arrive in real time meanwhile.
{
  echo "wait 3.0"  # configuration, sign-up, my data, the theme list and its groups
  echo "tap-ui OnClickMainMenuPlay"
  echo "wait 3.0"  # the selection asks for the thumbnails of the themes it lists
  if [ "$played" = 1 ]; then
    echo "tap-ui OnClickSelectionUIStart"
    echo "wait 1.1"
    echo "key BackQuote"
    echo "key Q"
    echo "wait 3.0"  # game over: the result goes to the backend, my data comes back
    echo "tap-ui CloseGameOver"
  else
    echo "key Escape"
  fi
  echo "wait 1.0"
  echo "tap-ui OnClickLeaderboard"
  echo "wait 3.0"  # three leaderboards, the shown one's avatars
  echo "tap-ui OnClickLeaderboardClose"
  echo "wait 0.7"
  echo "tap-ui OnClickMyScores"
  echo "wait 1.0"
  echo "tap-ui CloseMyScores"
  echo "wait 0.7"
  echo "quit"
} >"$out/run.script"

# One run of the game, its log in $out/tilvo.log and its peak in peak_kb.
play() {
  rm -rf "$out/data"
  "$tilvo" --script "$out/run.script" --window 540x960 --max-fps 60 --data-dir "$out/data" --backend "http://127.0.0.1:$port" >"$out/tilvo.log" 2>&1 &
  game_pid=$!
  peak_kb=0
  while kill -0 "$game_pid" 2>/dev/null; do
    hwm=$(sed -n 's/^VmHWM:[[:space:]]*\([0-9]*\) kB$/\1/p' "/proc/$game_pid/status" 2>/dev/null)
    [ -n "$hwm" ] && [ "$hwm" -gt "$peak_kb" ] && peak_kb=$hwm
    sleep 0.02
  done
  wait "$game_pid"
  status=$?
  game_pid=""
  if [ $status -ne 0 ]; then
    echo "FAIL: tilvo exited with $status (last lines of $out/tilvo.log below)"
    tail -40 "$out/tilvo.log"
    exit 1
  fi
  pacing=$(grep -o 'Frame pacing: .*' "$out/tilvo.log" | tail -1)
  longest=$(sed -n 's/.*longest \([0-9.]*\) ms.*/\1/p' <<<"$pacing")
  [ -n "$longest" ] || { echo "FAIL: no frame-pacing line in $out/tilvo.log"; exit 1; }
}
play

peak_mb=$((peak_kb / 1024))
echo "hostile backend: longest frame $longest ms (bound $MAX_FRAME_MS), peak memory $peak_mb MB (bound $MAX_PEAK_MB)"
echo "  $pacing"

fail=0
# What the run met of the backend: the worst replies were taken in or refused, not missed.
# (The leaderboard opens on the theme last played: without a game, on one the hostile catalogue lacks.)
expected=("THEMEMGR The server listed 2200 themes; taking the first 128" "Get MyData SUCCESSFUL!")
[ "$played" = 1 ] && expected+=("User score report SUCCESSFUL!" "LBSCREEN Score LB has 750 entries.")
for line in "${expected[@]}"; do
  grep -qF "$line" "$out/tilvo.log" || { echo "FAIL: the run never got to: $line"; fail=1; }
done
grep -q 'picture of 16000x16000 beyond 2048 pixels' "$out/tilvo.log" || { echo "FAIL: no oversized picture was refused"; fail=1; }
# The frame and memory figures are goals, reported here and never failed on: a shared CI core
# stretches frames (the start-up frame most) whatever the replies are.
awk -v l="$longest" -v m="$MAX_FRAME_MS" 'BEGIN { exit !(l < m) }' || echo "note: the longest frame took $longest ms, over the $MAX_FRAME_MS ms goal"
[ "$peak_mb" -lt "$MAX_PEAK_MB" ] || echo "note: the peak memory was $peak_mb MB, over the $MAX_PEAK_MB MB goal"
exit $fail

#!/usr/bin/env bash
# The game-over effect (the board shakes for 2 s after the last pair, then the game over slides
# in) at every moment of it, on the tutorial board:
#   - the app is closed (quit, or killed) then: offline, the save keeps the finished game's record
#     (counted completed, its result kept for the server, no game left to continue);
#   - the pause button is tapped then: once the game over shows, it is alone on the screen stack
#     (no options screen under or over it), Play Again leads to the selection alone, and in the
#     next game the keys reach the board (arrows and Enter open pieces: a move).
#   game_over_effect.sh TILVO TILVO_SERVER SERVER_CONTENT TILVO_SAVE JOURNEY_QUERY OUT
. "$(dirname "$0")/journey.sh" "$@"
size=540x960
board=tilvo.board.tutorial
pairs=$(board_pairs $board)
moments="0 0.5 1.0 1.5 1.9"  # seconds after the last pair; the shake lasts 2 s
quits="0 1.0 1.9"            # and a kill at about 0.5

# A fresh game on the tutorial board, offline, with every pair found but the last.
to_last_pair() {
  to_main_menu offline
  developer_keys
  open_selection
  tap_board $board
  start_game
  shot playing
  local n
  for ((n = 1; n < pairs; n++)); do
    line "key R"
    line "wait 0.4"
  done
}
# check_record RUN WHEN: the save the run left holds the finished game.
check_record() {
  local data=$out/$1/data what="closed $2 after the last pair (offline)"
  save_dump "$data" remote "$1-remote"
  save_dump "$data" local "$1-local"
  local counted pending left
  counted=$(statistics "$out/$1-remote.json" | awk -v b=$board '$1 == b { print $4 }')
  pending=$("$query" rows "$out/$1-local.json" /Scores boardId score 2>/dev/null | awk -v b=$board '$1 == b' | wc -l)
  left=$("$query" rows "$out/$1-local.json" /Game/pieces pictureIndex 2>/dev/null | wc -l)
  if [ "${counted:-0}" != 1 ]; then
    fail "$what: the save counts ${counted:-0} games completed on $board, not 1 ($(statistics "$out/$1-remote.json" | tr '\n' ' '))"
  elif [ "$pending" != 1 ]; then
    fail "$what: the save keeps $pending results for the server, not 1"
  elif [ "$left" != 0 ]; then
    fail "$what: the save still holds the finished game's $left pieces, to be continued"
  fi
}

# Closed at each moment: the script ends the app there.
for moment in $quits; do
  script "quit-$moment"
  to_last_pair
  line "key R"
  [ "$moment" != 0 ] && line "wait $moment"
  run "$size" "$offline" "$out/quit-$moment/data" && check_record "quit-$moment" "${moment} s"
done

# Killed during the shake: the test ends the app once the run has saved a frame half a second
# into it. A kill that came late, after the shake, would find the record written at the game
# over; it can only let a fault pass, never fail a sound build.
script kill
to_last_pair
line "key R"
line "wait 0.5"
line "screenshot $out/kill-shaking.png"
line "wait 60"
mkdir -p "$out/kill/data"
"$tilvo" --script "$script_file" --window "$size" --backend "$offline" --data-dir "$out/kill/data" >"$out/kill.log" 2>&1 &
game=$!
for _ in $(seq 1 600); do
  grep -q '^\[info\] Screenshot: .*kill-shaking.png' "$out/kill.log" && break
  kill -0 $game 2>/dev/null || break
  sleep 0.01
done
kill -KILL $game 2>/dev/null
wait $game 2>/dev/null
if grep -q 'HandleGameOver' "$out/kill.log"; then
  echo "note: $journey: the kill came after the shake; it checked nothing the quits did not"
fi
grep -q 'kill-shaking.png' "$out/kill.log" && check_record kill "(killed) about 0.5 s" || fail "kill: the run never reached the shake (see $out/kill.log)"

# Paused at each moment: one run, a game for each moment and one more for the keys. The pause
# button is tapped where it shows during the game (from the first closing run's dump), as a
# player's finger would, whether or not it still takes taps.
button=$("$query" rows "$out/quit-0-playing.json" /elements path rect | awk -F'\t' '$1 ~ /\/PauseButton$/ { print $2; exit }' | tr -d '[]')
IFS=, read -r bx by bw bh <<<"${button:-0,0,0,0}"
[ -n "$button" ] || fail "no pause button in the game (see $out/quit-0-playing.json)"
pause_x=$(awk -v a="$bx" -v b="$bw" 'BEGIN { printf "%d", a + b / 2 }')
pause_y=$(awk -v a="$by" -v b="$bh" 'BEGIN { printf "%d", a + b / 2 }')
# Pieces opened by the keys alone: the highlight moved each way, Enter after each. Wherever the
# highlight starts, two of them are different pieces: at least one move.
keys_move() {
  local way
  for way in RightArrow LeftArrow UpArrow DownArrow; do
    line "key $way"
    line "wait 0.05"
    line "key Return"
    line "wait 0.2"
  done
  shot "keys-$1"
}
moved() { [ "$(text_of "$1" AttemptsText | tr -dc 0-9)" -ge 1 ] 2>/dev/null; }
script pause
to_main_menu offline
developer_keys
open_selection
tap_board $board
start_game
keys_move first
for moment in $moments; do
  line "key Q"
  [ "$moment" != 0 ] && line "wait $moment"
  line "tap $pause_x $pause_y"
  line "wait $(awk -v m="$moment" 'BEGIN { print 2.8 - m }')"  # the game over has slid in
  shot "over-$moment"
  play_again
  shot "selection-$moment"
  start_game
  keys_move "$moment"
done
if run "$size" "$offline" "$out/pause/data"; then
  moved "$out/pause-keys-first.json" || fail "the keys opened no two pieces in the first game ($(text_of "$out/pause-keys-first.json" AttemptsText))"
  for moment in $moments; do
    faults=""
    over=$(screens "$out/pause-over-$moment.json") selection=$(screens "$out/pause-selection-$moment.json")
    next=$(screens "$out/pause-keys-$moment.json") moves=$(text_of "$out/pause-keys-$moment.json" AttemptsText)
    [ "$over" = GameOverScreen ] || faults+="; the game over shows with the screen stack $over"
    [ "$selection" = SelectionScreen2 ] || faults+="; Play Again shows $selection"
    [ -z "$next" ] || faults+="; the next game is under $next"
    moved "$out/pause-keys-$moment.json" || faults+="; the keys did not reach the board in the next game (${moves:-no moves shown} after pieces opened by keys)"
    [ -z "$faults" ] || fail "paused ${moment} s after the last pair${faults}"
  done
fi
finish

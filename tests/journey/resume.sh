#!/usr/bin/env bash
# A game survives closing the app, on every board: a player starts a game, makes a move (two
# pieces tapped) and finds a pair, and closes the app; started again, Play continues that game.
# It must show the same moves, matches and score, keep every piece's picture and every pair
# found, and go on from there (one more pair found lands on top of the saved ones, unless the
# saved game has one pair left).
#   resume.sh TILVO TILVO_SERVER SERVER_CONTENT TILVO_SAVE JOURNEY_QUERY OUT
. "$(dirname "$0")/journey.sh" "$@"

start_server server
# board, window, theme picked ("-": the one the selection offers), the two pieces of the move.
# Faces has more pictures than the biggest board has pairs.
rows="tilvo.board.tutorial:540x960:-:000:100
tilvo.board.cube2x2:1280x720:-:000:001
tilvo.board.cube3x3:540x1170:-:000:001
tilvo.board.cube4x4:540x960:Faces:000:001"
survey 540x960 "$backend" "$out/survey" online  # where the themes show, for the row that picks one

hud() { echo "$(text_of "$1" ScoreText) | $(text_of "$1" AttemptsText) | $(text_of "$1" MatchesText)"; }
pieces() { "$query" rows "$1" /Game/pieces pictureIndex | sort; }
found() { "$query" rows "$1" /Game/pieces matched | sed -n 's/\ttrue$//p' | sort; }
game() { echo "$(value "$1" /Game/boardId) $(value "$1" /Game/themeId)"; }
counts() { echo "moves $(value "$1" /Game/moves), matches $(value "$1" /Game/matches), pieces found $(found "$1" | wc -l)"; }

while IFS=: read -r board size name first second; do
  data=$out/$board/data
  script "$board-play"
  to_main_menu online
  open_selection
  tap_board "$board"
  [ "$name" != - ] && pick_theme "$name" picked
  start_game
  line "turn-to $first"
  line "tap-piece $first"
  line "wait 0.3"
  line "turn-to $second"
  line "tap-piece $second"
  line "wait 1.0"  # a pair that does not match turns back
  developer_keys  # after the turns: the board's turning keys are the developer's while they are on
  line "key R"
  line "wait 1.0"
  shot before
  run "$size" "$backend" "$data" || continue
  save_dump "$data" local "$board-before"
  before=$out/$board-before.json
  moves=$(value "$before" /Game/moves) matches=$(value "$before" /Game/matches)
  if [ "$moves" != 2 ] || [ "${matches:-0}" -lt 1 ]; then
    fail "$board: the first run saved no game with a move and a pair found (moves ${moves:-none}, matches ${matches:-none})"
    continue
  fi
  [ "$name" != - ] && expect "$board: the theme of the saved game" "$(value "$before" /Game/themeId)" "$(theme_id "$name")"

  script "$board-again"
  to_main_menu online
  developer_keys
  open_selection
  line "wait 0.5"  # the board grows in
  shot after
  # One more pair, unless it is the last (when the move found one by chance): that would end
  # the game and clear its pieces.
  more=$((matches + 1 < $(board_pairs "$board") ? 1 : 0))
  [ $more = 1 ] && line "key R" && line "wait 1.0" && shot on
  run "$size" "$backend" "$data" || continue
  save_dump "$data" local "$board-after"
  after=$out/$board-after.json
  dropped=$(grep -m1 -e 'SAVEMGR' "$out/$board-again.log" | grep -e 'afresh' -e 'breaks' | sed 's/^\[[a-z]*\] //')
  shown=$(screens "$out/$board-again-after.json")
  closed=$(hud "$out/$board-play-before.json") continued=$(hud "$out/$board-again-after.json")
  lost=$(comm -23 <(found "$before") <(found "$after") | tr '\n' ' ')
  wanted="moves $((moves + more)), matches $((matches + more)), pieces found $(($(found "$before" | wc -l) + 2 * more))"
  if [ -n "$dropped" ]; then
    fail "$board: the saved game was thrown away at the start: $dropped"
  elif [ -n "$shown" ]; then
    fail "$board: Play after the start opened $shown instead of the game in progress"
  elif [ "$continued" != "$closed" ]; then
    fail "$board: the continued game shows $continued, not $closed as when it was closed"
  elif [ "$(game "$after")" != "$(game "$before")" ]; then
    fail "$board: the continued game is $(game "$after"), not $(game "$before")"
  elif [ "$(pieces "$after")" != "$(pieces "$before")" ]; then
    fail "$board: the continued game's pieces show other pictures than the saved ones (see $before, $after)"
  elif [ -n "$lost" ]; then
    fail "$board: pieces found before closing are no longer found: $lost"
  elif [ "$(counts "$after")" != "$wanted" ]; then
    fail "$board: the continued game came to $(counts "$after"), not $wanted"
  fi
done <<<"$rows"
finish

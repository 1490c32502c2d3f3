#!/usr/bin/env bash
# A game finished offline reaches the server once: a player finishes a game with no server to
# reach, and the save keeps its result; started again with the server up, the game sends it, and
# started once more sends nothing again. The server's database holds the result once for that
# player's account, its best counts one game, and the server was sent one result.
#   delivery.sh TILVO TILVO_SERVER SERVER_CONTENT TILVO_SAVE JOURNEY_QUERY OUT
. "$(dirname "$0")/journey.sh" "$@"
board=tilvo.board.tutorial
data=$out/device

script offline
to_main_menu offline
developer_keys
open_selection
tap_board $board
start_game
for ((n = 0; n < $(board_pairs $board); n++)); do
  line "key R"
  line "wait 0.4"  # the server takes a result of at least a quarter second a pair
done
line "wait 2.4"
shot over
run 1280x720 "$offline" "$data" || finish
save_dump "$data" local offline-local
kept=$("$query" rows "$out/offline-local.json" /Scores boardId themeId score scoreAt | tr '\t' ' ')
if [ "$(wc -l <<<"$kept")" != 1 ] || [ "${kept%% *}" != $board ]; then
  fail "the save keeps ${kept:-no result} for the server after a game finished offline, not the one result"
  finish
fi
read -r _ theme score at <<<"$kept"

start_server server
delivered() {  # results of this account on the server, and its best's game count
  local who
  who=$(value "$out/device-remote.json" /User/LocalId)
  "$query" sql "$server_db" "SELECT COUNT(*) FROM scores s JOIN accounts a ON a.id = s.account_id WHERE a.local_id = '$who'
                            AND s.board_id = '$board' AND s.theme_id = '$theme' AND s.score = $score AND s.score_at = $at" | tr '\n' ' '
  "$query" sql "$server_db" "SELECT COALESCE((SELECT b.games FROM bests b JOIN accounts a ON a.id = b.account_id WHERE a.local_id = '$who'
                            AND b.board_id = '$board' AND b.theme_id = '$theme'), 0)" | tr '\n' ' '
  grep -c '"method":"POST","path":"/score"' "$out/server-access.log"
}
for start in online again; do
  script "$start"
  to_main_menu online
  line "wait 1.0"  # signed up, the kept result sent and answered
  shot menu
  run 540x960 "$backend" "$data" || continue
  save_dump "$data" remote device-remote
  save_dump "$data" local "$start-local"
  read -r stored games sent <<<"$(delivered)"
  left=$("$query" rows "$out/$start-local.json" /Scores score | wc -l)
  what="started $([ $start = online ] && echo online || echo online once more) after the game finished offline"
  if [ "$stored $games $sent" != "1 1 1" ]; then
    fail "$what: the server stored the result ${stored:-0} times, counts ${games:-no} games for its best and was sent ${sent:-0} results, not once each"
  elif [ "$left" != 0 ]; then
    fail "$what: the save still keeps $left results for the server"
  fi
done
finish

#!/usr/bin/env bash
# The day's deal is the same for everyone and has its own leaderboard: two new players, each on
# a device (data folder) of their own, one holding the phone upright and one sideways, open the
# daily card, start the day's board and find a pair; both saves hold the same theme and the same
# picture on every piece. Each finishes it; the day's leaderboard, opened from the card, lists
# their results by score with the player's own row, and the card says the board was played.
# Offline, the first player's card still deals the day from the answer kept on the device; that
# game is practice, kept with its day and delivered at the next start online.
#   daily.sh TILVO TILVO_SERVER SERVER_CONTENT TILVO_SAVE JOURNEY_QUERY OUT
. "$(dirname "$0")/journey.sh" "$@"
board=tilvo.board.cube2x2  # the card opens on a new player's last board
start_server server

# dealt DUMP: "piece picture" per line of the daily game in progress, in piece order.
dealt() { "$query" rows "$1" /DailyGame/pieces pictureIndex 2>/dev/null | tr '\t' ' ' | sort; }

for player in upright sideways; do
  size=390x844
  [ $player = sideways ] && size=1280x720
  script "deal-$player"
  to_main_menu online
  developer_keys
  shot menu
  line "tap-ui OnClickMainMenuDaily"
  line "wait 1.1"
  shot game
  line "key R"  # one pair found: a game in progress, kept when the app closes
  line "wait 0.6"
  run $size "$backend" "$out/$player" || finish
  save_dump "$out/$player" local "deal-$player"
  expect "the daily card of $player offers" "$(text_of "$out/deal-$player-menu.json" DailyCard/Face/Board)" "Cube 2x2"
  mode=$(value "$out/deal-$player.json" /DailyGame/mode)
  expect "the mode of the daily game $player started" "$mode" Daily
  expect "the daily board $player started" "$(value "$out/deal-$player.json" /DailyGame/boardId)" $board
  expect "the pieces dealt to $player" "$(dealt "$out/deal-$player.json" | wc -l)" 24
done
theme_upright=$(value "$out/deal-upright.json" /DailyGame/themeId)
theme_sideways=$(value "$out/deal-sideways.json" /DailyGame/themeId)
expect "the daily theme on the second device" "$theme_sideways" "$theme_upright"
if [ "$(dealt "$out/deal-upright.json")" != "$(dealt "$out/deal-sideways.json")" ]; then
  fail "the two devices were dealt different daily boards: $(diff <(dealt "$out/deal-upright.json") <(dealt "$out/deal-sideways.json") | grep -c '^<') pieces differ"
fi
expect "the date the daily game was dealt for" "$(value "$out/deal-upright.json" /Daily/gameDate)" "$(value "$out/deal-upright.json" /Daily/date)"

# Each goes on with the daily game and finishes it; the upright player first.
for player in upright sideways; do
  size=390x844
  [ $player = sideways ] && size=1280x720
  script "finish-$player"
  to_main_menu online
  developer_keys
  line "tap-ui OnClickMainMenuDaily"
  line "wait 1.1"
  for ((n = 1; n < $(board_pairs $board); n++)); do
    line "key R"
    line "wait 0.4"  # the server takes a result of at least a quarter second a pair
  done
  line "wait 2.4"
  line "settle"
  line "wait 0.2"
  shot over
  line "tap-ui CloseGameOver"
  line "wait 0.6"
  shot menu
  line "tap-ui OnClickDailyLeaderboard"
  line "wait 0.6"
  line "settle"
  line "wait 0.2"
  shot ranks
  run $size "$backend" "$out/$player" || finish
  standing=$(text_of "$out/finish-$player-over.json" Daily)
  case "$standing" in
    *"Rank "*" today") ;;
    *) fail "the game over of $player's daily game says \"$standing\", not the day's rank" ;;
  esac
  case "$(text_of "$out/finish-$player-menu.json" DailyCard/Face/Status)" in
    "Played"*) ;;
    *) fail "the daily card after $player's game says \"$(text_of "$out/finish-$player-menu.json" DailyCard/Face/Status)\", not played" ;;
  esac
done

# The day's list as the second player sees it: both players by score, the own row as "YOU".
ranks=$out/finish-sideways-ranks.json
rows=$("$query" rows "$ranks" /elements path text 2>/dev/null | awk -F'\t' '$1 ~ /\/Content\/[0-9]+\/Panel\/(Name|Value)$/ { print $2 }' | paste - -)
expect "the rows of the day's leaderboard" "$(wc -l <<<"$rows")" 2
grep -q '^YOU	' <<<"$rows" || fail "the day's leaderboard does not show the player's own row as YOU: $(tr '\n\t' '; ' <<<"$rows")"
scores=$(cut -f2 <<<"$rows" | tr -d ',')
[ "$scores" = "$(sort -rn <<<"$scores")" ] || fail "the day's leaderboard is not by score: $(tr '\n' ' ' <<<"$scores")"
expect "the type shown on the day's leaderboard" "$(text_of "$ranks" BoardRow/Board)" "Cube 2x2 · Today"

# Offline: the day dealt from the kept answer, played again (practice), its result kept.
script offline-upright
to_main_menu offline
developer_keys
shot menu
line "tap-ui OnClickMainMenuDaily"
line "wait 1.1"
for ((n = 0; n < $(board_pairs $board); n++)); do
  line "key R"
  line "wait 0.4"
done
line "wait 2.4"
shot over
run 390x844 "$offline" "$out/upright" || finish
save_dump "$out/upright" local offline-upright
expect "the daily card offline offers" "$(text_of "$out/offline-upright-menu.json" DailyCard/Face/Theme)" \
  "$(text_of "$out/finish-upright-menu.json" DailyCard/Face/Theme)"
case "$(text_of "$out/offline-upright-over.json" Daily)" in
  *Practice*) ;;
  *) fail "the game over of a second daily game offline says \"$(text_of "$out/offline-upright-over.json" Daily)\", not practice" ;;
esac
kept=$("$query" rows "$out/offline-upright.json" /Scores gameMode dailyDate boardId | tr '\t' ' ')
expect "the result kept offline" "$kept" "Daily $(value "$out/deal-upright.json" /Daily/date) $board"

script deliver-upright
to_main_menu online
line "wait 1.0"  # signed in, the kept result sent and answered
run 390x844 "$backend" "$out/upright" || finish
save_dump "$out/upright" local deliver-upright
expect "the results still kept after a start online" "$("$query" rows "$out/deliver-upright.json" /Scores score | wc -l)" 0
entries=$("$query" sql "$server_db" "SELECT COUNT(*) FROM daily_entries" 2>/dev/null)
expect "the day's entries the server holds (practice is none)" "${entries:-none}" 2
finish

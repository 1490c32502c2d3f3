#!/usr/bin/env bash
# A downloaded theme stays playable offline: with the server running the game downloads the
# groups beyond the ones it comes with; then the server stops, and the game, started again
# offline, plays a theme of each downloaded group from its cache, as picked.
#   offline_cache.sh TILVO TILVO_SERVER SERVER_CONTENT TILVO_SAVE JOURNEY_QUERY OUT
. "$(dirname "$0")/journey.sh" "$@"
size=540x960
data=$out/device

start_server server
# The survey's two runs start the game online: the downloads happen there.
survey "$size" "$backend" "$data" online || finish
downloaded=yes
check_downloads "$data" "$backend" "$size" || downloaded=no
stop_server

# board, theme: one of each downloaded group
rows="tilvo.board.cube2x2:Sports
tilvo.board.tutorial:Market"
script offline
to_main_menu offline
let_groups_load
developer_keys
open_selection
first=yes
while IFS=: read -r board name; do
  [ $first = no ] && end_game_now && play_again
  first=no
  tap_board "$board"
  pick_theme "$name" "picked-$name"
  start_game
  shot "started-$name"
  line "tap-piece 000"
  line "wait 0.5"
  shot "game-$name"
done <<<"$rows"
run "$size" "$offline" "$data"
grep -q '^\[info\] ASSETS Group .* downloaded' "$out/offline.log" && fail "the offline run downloaded a group: was the server still up?"
dealt=$(games_started "$out/offline.log")
while IFS=: read -r board name; do
  id=$(theme_id "$name")
  what="offline, $name ($(theme_group "$name"), downloaded: $downloaded) picked on $board"
  started=$out/offline-started-$name.json
  if [ ! -s "$out/offline-picked-$name.json" ]; then
    fail "$what: the run stopped before the pick"
  elif [ "$(picked_in "$out/offline-picked-$name.json" "$name")" != "$name" ]; then
    fail "$what: the entry tapped shows \"$(picked_in "$out/offline-picked-$name.json" "$name")\""
  elif [ -n "$(screens "$started")" ] || [ "$(value "$started" /dialog)" != null ]; then
    fail "$what: Start showed $(said "$started") instead of the game"
  elif ! grep -qx "$board $id" <<<"$dealt"; then
    fail "$what: the game dealt $(grep "^$board " <<<"$dealt" | cut -d' ' -f2)$(grep -h -m1 "Theme $id cannot deal" "$out/offline.log" | sed 's/^\[[a-z]*\] / (/; s/$/)/')"
  elif ! grep -q "Remote Theme $(theme_group "$name")/$id loaded" "$out/offline.log"; then
    fail "$what: played, but its group was not loaded from the cache"
  fi
done <<<"$rows"
finish
